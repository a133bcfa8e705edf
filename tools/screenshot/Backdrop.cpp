#include "Backdrop.h"

#include <QLinearGradient>
#include <QPainter>

Backdrop::Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint) {}

void Backdrop::setCaret(const QRect& caret) {
    mCaret = caret;
    // Repaints so the text and caret follow the new spot.
    update();
}

void Backdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x5d, 0x7f, 0xa8));
    sky.setColorAt(1, QColor(0x9c, 0xb7, 0xcf));
    p.fillRect(rect(), sky);

    // The editor's page, with the line being typed ending at the caret.
    const QRect page = rect().adjusted(120, 80, -120, -4);
    p.fillRect(page, QColor(0xfa, 0xfa, 0xf7));
    p.setPen(QColor(0x33, 0x33, 0x33));
    QFont font = p.font();
    font.setPixelSize(18);
    p.setFont(font);
    const QString line = QStringLiteral("今天下午我们在公园见面，顺便");
    const int textWidth = p.fontMetrics().horizontalAdvance(line);
    // A default QRect is invalid, so before setCaret only the page shows; after it, the line ends
    // 2 px left of the caret with its baseline 3 px above the caret's bottom.
    if (mCaret.isValid()) {
        p.drawText(QPoint(mCaret.left() - textWidth - 2, mCaret.bottom() - 3), line);
        p.fillRect(mCaret, QColor(0x11, 0x11, 0x11));
    }
}

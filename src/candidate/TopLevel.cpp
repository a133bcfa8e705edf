#include "TopLevel.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <Lumo_Log.h>

#include <climits>

namespace {

// Gap between the spot and the window.
constexpr int kSpotGap = 10;

// The screen that holds `point`; for a point on no screen (a spot reported in a gap of the
// desktop or off it) the nearest one, so the window still lands somewhere visible.
QScreen* screenFor(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen;
    QScreen* nearest = QGuiApplication::primaryScreen();
    int best = INT_MAX;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const int dx = qMax(0, qMax(g.left() - point.x(), point.x() - g.right()));
        const int dy = qMax(0, qMax(g.top() - point.y(), point.y() - g.bottom()));
        const int distance = dx + dy;
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

}  // namespace

TopLevel::TopLevel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                          Qt::X11BypassWindowManagerHint),
      m_layout(new QVBoxLayout(this)) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TopLevel::setCenterWidget(QWidget* w) {
    if (m_widget) {
        m_widget->removeEventFilter(this);
        m_layout->removeWidget(m_widget);
    }
    m_widget = w;
    if (!w)
        return;
    w->installEventFilter(this);
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_layout->addWidget(w);
    m_layout->activate();
}

void TopLevel::setSpotRect(const QRect& rect) {
    m_spotRect = rect;
    updateLocation();
}

void TopLevel::setTopLevelVisible(bool showTips, bool showPreedit, bool showLookupTable) {
    if (!showTips && !showPreedit && !showLookupTable)
        hide();
    else
        show();
}

bool TopLevel::eventFilter(QObject* watched, QEvent* event) {
    if (m_widget && watched == m_widget && event->type() == QEvent::Resize) {
        const QSize hint = m_widget->sizeHint();
        setMinimumSize(hint);
        setMaximumSize(hint);
    }
    return QWidget::eventFilter(watched, event);
}

void TopLevel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setMask(QRegion(rect()));
    updateLocation();
}

void TopLevel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setMask(QRegion(rect()));
    updateLocation();
}

void TopLevel::updateLocation() {
    if (!isVisible())
        return;
    QScreen* screen = screenFor(m_spotRect.topLeft());
    if (!screen) {
        LUMO_WARN("TopLevel::updateLocation | no screen");
        return;
    }
    const QRect s = screen->geometry();
    const int w = width();
    const int h = height();

    int x = qMax(qMin(m_spotRect.x(), s.x() + s.width() - w), s.x());
    const int bottom = m_spotRect.y() + m_spotRect.height();
    int y = bottom + kSpotGap;
    if (s.y() > y)
        y = s.y();
    if (s.y() + s.height() < y)
        y = s.y() + s.height();
    if (y + h > s.y() + s.height()) {
        // No room below: the window's bottom edge ends just above the spot.
        const int gap = m_spotRect.height() != 0 ? m_spotRect.height() + kSpotGap : 2 * kSpotGap;
        y = bottom - (h + gap);
    }
    if (pos() != QPoint(x, y))
        move(x, y);
}

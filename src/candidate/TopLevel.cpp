#include "TopLevel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHideEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <Lumo_Log.h>

#include "DevicePixels.h"

namespace {

// Gap between the spot and the window, in device pixels like the spot itself.
constexpr int kSpotGap = 10;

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
    m_spotKnown = true;
    m_anchor = rect;
    m_anchorAtPointer = false;
    updateLocation();
}

void TopLevel::forgetSpot() {
    m_spotKnown = false;
    // An open window keeps its place; it looks for the pointer when it opens again.
    if (!isVisible())
        m_anchorAtPointer = true;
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

void TopLevel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!m_spotKnown)
        m_anchorAtPointer = true;
}

// The arithmetic runs in device pixels, the units of the spot and of the X server's screens;
// only the final position is turned into the logical coordinates that move() takes.
void TopLevel::updateLocation() {
    if (!isVisible())
        return;
    if (m_anchorAtPointer) {
        // The pointer is where the user looks when no text cursor is known; taken as an empty
        // spot, the window opens just below it. Read once per opening: the window must not
        // follow the pointer while the user types on.
        const QPoint pointer = QCursor::pos();
        const QScreen* at = QGuiApplication::screenAt(pointer);
        m_anchor = QRect(at ? DevicePixels::toDevice(pointer, at) : pointer, QSize(0, 0));
        m_anchorAtPointer = false;
    }
    const QRect& spot = m_anchor;
    QScreen* screen = DevicePixels::screenAt(spot.topLeft());
    if (!screen) {
        LUMO_WARN("TopLevel::updateLocation | no screen");
        return;
    }
    const QRect s = DevicePixels::geometry(screen);
    const QSize size = DevicePixels::toDevice(this->size(), screen);
    const int w = size.width();
    const int h = size.height();

    int x = spot.x();
    const int bottom = spot.y() + spot.height();
    int y = bottom + kSpotGap;
    if (s.y() > y)
        y = s.y();
    if (s.y() + s.height() < y)
        y = s.y() + s.height();
    if (y + h > s.y() + s.height()) {
        // No room below: the window's bottom edge ends just above the spot.
        const int gap = spot.height() != 0 ? spot.height() + kSpotGap : 2 * kSpotGap;
        y = bottom - (h + gap);
    }
    // A spot past the screen's edge (an application dragged partly off it) must not take the
    // window along: keep it on the screen, the top and left edges last, so that a window
    // larger than the screen shows its top-left part, where the first candidates are.
    y = qMax(qMin(y, s.y() + s.height() - h), s.y());
    x = qMax(qMin(x, s.x() + s.width() - w), s.x());

    const QPoint target = DevicePixels::toLogical(QPoint(x, y), screen);
    if (pos() != target)
        move(target);
}

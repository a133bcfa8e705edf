/*
 * Converts between Qt's logical pixels and X11 device pixels per screen, keeping each screen's
 * logical top-left as its device origin and scaling only offsets from it, and finds the screen for
 * a device point. geometry() and the two point conversions agree on that origin, so toLogical
 * undoes toDevice up to rounding.
 */
#include "DevicePixels.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>

namespace DevicePixels {

QRect geometry(const QScreen* screen) {
    const QRect logical = screen->geometry();
    return QRect(logical.topLeft(), toDevice(logical.size(), screen));
}

QSize toDevice(const QSize& size, const QScreen* screen) {
    return size * screen->devicePixelRatio();
}

// Example: origin (1920,0), ratio 2, logical (2020,50): offset (100,50) becomes (200,100), giving
// device (2120,100); toLogical maps it back.
QPoint toDevice(const QPoint& point, const QScreen* screen) {
    const QPoint origin = screen->geometry().topLeft();
    const QPointF scaled = QPointF(point - origin) * screen->devicePixelRatio();
    return origin + scaled.toPoint();
}

QPoint toLogical(const QPoint& point, const QScreen* screen) {
    const QPoint origin = screen->geometry().topLeft();
    const QPointF scaled = QPointF(point - origin) / screen->devicePixelRatio();
    return origin + scaled.toPoint();
}

// Starts from the primary screen, so the result is null only when there is no primary screen and
// the list is empty.
QScreen* screenAt(const QPoint& point) {
    QScreen* nearest = QGuiApplication::primaryScreen();
    int best = INT_MAX;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = geometry(screen);
        if (g.contains(point))
            return screen;
        // Distances in int stay exact: X11 coordinates are 16-bit.
        const int dx = qMax(0, qMax(g.left() - point.x(), point.x() - g.right()));
        const int dy = qMax(0, qMax(g.top() - point.y(), point.y() - g.bottom()));
        // Strictly less, so the first screen in Qt's list wins a tie.
        if (dx + dy < best) {
            best = dx + dy;
            nearest = screen;
        }
    }
    return nearest;
}

}  // namespace DevicePixels

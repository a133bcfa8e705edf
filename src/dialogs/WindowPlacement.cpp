/*
 * Places windows on the desktop, either aligned on the primary screen's available area or moved
 * back inside the screen they mostly cover. fitOnScreen takes that area from availableAreaFor,
 * which falls back to the screen nearest the centre, and shifts the window by fitInto's offset.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace ORVANE {

namespace {

// Squared distance from `point` to the nearest point of `rect`; 0 inside.
qint64 distanceSquared(const QRect& rect, const QPoint& point) {
    // Each axis takes the largest of the gap before the edge, zero and the gap after it; a point
    // at x=5 against a rect from 10 to 20 gives dx=5, and a point inside gives 0.
    const qint64 dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const qint64 dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx * dx + dy * dy;
}

// The screen whose geometry is nearest to `point`; null without screens.
QScreen* nearestScreen(const QPoint& point) {
    QScreen* best = nullptr;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const qint64 d = distanceSquared(screen->geometry(), point);
        if (d < bestDistance) {
            best = screen;
            bestDistance = d;
        }
    }
    return best;
}

// For example, start 900 with length 200 in an area 0..1000 clamps to the upper bound 800, while a
// length of 1200 returns 0 so that the start edge stays visible.
int fitAxis(int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

QRect alignedOnScreen(const QSize& size, Qt::Alignment where) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    return QStyle::alignedRect(Qt::LeftToRight, where, size, screen->availableGeometry());
}

void centreOnScreen(QWidget* window) {
    const QRect centred = alignedOnScreen(window->size(), Qt::AlignCenter);
    if (!centred.isNull())
        window->setGeometry(centred);
}

QRect fitInto(const QRect& rect, const QRect& area) {
    if (area.isEmpty())
        return rect;
    return QRect(QPoint(fitAxis(rect.x(), rect.width(), area.x(), area.width()),
                        fitAxis(rect.y(), rect.height(), area.y(), area.height())),
                 rect.size());
}

QRect availableAreaAt(const QPoint& point) {
    const QScreen* screen = nearestScreen(point);
    return screen ? screen->availableGeometry() : QRect();
}

QRect availableAreaFor(const QRect& rect) {
    const QScreen* best = nullptr;
    qint64 bestOverlap = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry() & rect;
        // The area is computed as qint64 so that a large intersection cannot overflow int. A
        // screen that misses the rectangle scores 0 and never wins.
        const qint64 overlap = qint64(common.width()) * common.height();
        if (overlap > bestOverlap) {
            best = screen;
            bestOverlap = overlap;
        }
    }
    if (best)
        return best->availableGeometry();
    return availableAreaAt(rect.center());
}

void fitOnScreen(QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect fitted = fitInto(frame, availableAreaFor(frame));
    // The window moves only when fitInto changed the frame, and it moves by the same offset the
    // frame took.
    if (fitted != frame)
        window->move(window->pos() + fitted.topLeft() - frame.topLeft());
}

}  // namespace ORVANE

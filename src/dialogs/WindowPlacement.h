#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ORVANE {

// A rectangle of `size` placed by `where` (Qt::AlignCenter, Qt::AlignBottom | Qt::AlignRight,
// ...) on the available area of the default screen (the desktop minus panels); null without a
// screen.
QRect alignedOnScreen(const QSize& size, Qt::Alignment where);

// Centres the window, at its current size, on the available area of the default screen (the
// desktop minus panels).
void centreOnScreen(QWidget* window);

// `rect` moved, at its size, the least distance that puts it inside `area`. A rectangle larger
// than the area keeps its top or left edge on the area's, so that the start of a menu or the
// title of a window stays in reach.
QRect fitInto(const QRect& rect, const QRect& area);

// The available area of the screen under `point`, or of the screen nearest to it when it lies
// between or beyond the screens. Empty without any screen.
QRect availableAreaAt(const QPoint& point);

// The available area of the screen that holds most of `rect`, or of the nearest screen when it
// lies on none. Empty without any screen.
QRect availableAreaFor(const QRect& rect);

// Moves a window that stands out of its screen's available area back inside the area of the
// screen nearest to it.
void fitOnScreen(QWidget* window);

}  // namespace ORVANE

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;

// fcitx reports the text cursor in X11 device pixels, while widgets are placed in Qt's logical
// pixels. The two differ whenever Qt scales for a high-DPI screen (QT_SCALE_FACTOR today; a 2x
// screen on its own under Qt 6). Everything that depends on how this Qt version maps between
// them lives here: Qt 5 keeps each screen's top-left corner where the X server has it and
// divides the screen's extent by its device pixel ratio.
namespace DevicePixels {

// The screen whose area holds the device point `point`; for a point on no screen (a gap in the
// desktop, or off it) the nearest one. Null only when there is no screen at all.
QScreen* screenAt(const QPoint& point);

// The screen's area in device pixels.
QRect geometry(const QScreen* screen);

// A logical size on `screen` in device pixels.
QSize toDevice(const QSize& size, const QScreen* screen);

// A logical (global widget) point on `screen` in device pixels.
QPoint toDevice(const QPoint& point, const QScreen* screen);

// A device point on `screen` in logical (global widget) coordinates.
QPoint toLogical(const QPoint& point, const QScreen* screen);

}  // namespace DevicePixels

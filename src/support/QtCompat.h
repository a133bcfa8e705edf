#pragma once

// The few places where Qt 5.15 and Qt 6 need different calls for the same thing. The tree builds
// against either (LUMO_QT_MAJOR at configure time); everything version-dependent that has no
// common spelling on both lives here, so the classes themselves read the same on both.

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QSettings>
#include <QtGlobal>

#include "XftDpi.h"

namespace QtCompat {

// INI files are UTF-8 on both: Qt 6 always reads and writes them so, Qt 5 needs to be told. A
// settings file written by either build is therefore read alike by the other.
inline void useUtf8(QSettings& settings) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings.setIniCodec("UTF-8");
#else
    Q_UNUSED(settings);
#endif
}

// Where the mouse event happened, in global (screen) logical coordinates.
inline QPoint globalPos(const QMouseEvent* event) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return event->globalPos();
#else
    return event->globalPosition().toPoint();
#endif
}

// Makes the panel follow the desktop's scale: the factor X11 desktops announce through Xft.dpi
// (144 for 1.5x, 192 for 2x), or that QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS give, unrounded,
// so that 1.25x and 1.5x desktops get what they asked for rather than 1x or 2x. Qt 6 does this by
// default. Qt 5 draws at 1x unless told before the application object exists; told, it takes
// the screen's physical resolution where Xft.dpi is not set (a 100 dpi monitor would give
// 1.04x), where Qt 6 stays at 1x, so it is told only where the desktop has set Xft.dpi. Either
// way it draws icons and "@2x" images at the screen's ratio. Call this before the QApplication
// is created.
inline void followDesktopScale() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    if (desktopXftDpi() > 0)
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

}  // namespace QtCompat

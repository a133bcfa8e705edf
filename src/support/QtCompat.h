#pragma once

// The few places where Qt 5.15 and Qt 6 need different calls for the same thing. The tree builds
// against either (LUMO_QT_MAJOR at configure time); everything version-dependent that has no
// common spelling on both lives here, so the classes themselves read the same on both.

#include <QMouseEvent>
#include <QPoint>
#include <QSettings>
#include <QtGlobal>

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

}  // namespace QtCompat

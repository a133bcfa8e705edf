#pragma once

#include <QApplication>
#include <QElapsedTimer>

// Lets the windows lay out, map and paint for `ms` milliseconds before a picture is taken.
inline void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

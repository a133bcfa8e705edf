/*
 * Keeps one window inside the screens by refitting it, one event-loop turn later, whenever any
 * screen appears, disappears or changes its geometry or work area. Screens present at construction
 * are followed at once, and later ones as they are added.
 */
#include "ScreenRefit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "Lumo_Log.h"
#include "WindowPlacement.h"

ScreenRefit::ScreenRefit(QWidget* window) : QObject(window), mWindow(window) {
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    // A new screen is followed from now on and also checked now, since the window may already lie
    // on it.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        follow(screen);
        refitSoon();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenRefit::refitSoon);
}

void ScreenRefit::follow(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &ScreenRefit::refitSoon);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenRefit::refitSoon);
}

void ScreenRefit::refitSoon() {
    // A removed screen is still listed while its signal is delivered: look once the change is
    // complete.
    QTimer::singleShot(0, this, [this] {
        const QPoint before = mWindow->pos();
        ORVANE::fitOnScreen(mWindow);
        // Only an actual move is logged, with the old and new positions.
        if (mWindow->pos() != before)
            LUMO_INFO("ScreenRefit::refitSoon | %s moved from %d,%d to %d,%d",
                      qPrintable(mWindow->objectName()), before.x(), before.y(), mWindow->pos().x(),
                      mWindow->pos().y());
    });
}

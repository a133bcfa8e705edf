/*
 * Re-places the watched menu inside the available area of the screen under the pointer on every
 * show or resize.
 */
#include "MenuScreenFit.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>

#include "WindowPlacement.h"

MenuScreenFit::MenuScreenFit(QWidget* menu) : QObject(menu), mMenu(menu) {
    menu->installEventFilter(this);
}

bool MenuScreenFit::eventFilter(QObject*, QEvent* event) {
    // Resize also arrives before the first show; it is ignored until the menu is visible.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && mMenu->isVisible()) {
        const QRect now = mMenu->geometry();
        const QRect fitted = ORVANE::fitInto(now, ORVANE::availableAreaAt(QCursor::pos()));
        // Only a real change moves the menu, so an unchanged fit causes no extra move.
        if (fitted != now)
            mMenu->move(fitted.topLeft());
    }
    return false;
}

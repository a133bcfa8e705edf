/*
 * Turns left-button drags on the watched widgets into moves of one window. A press records the
 * pointer and the frame's corner, a move past the drag distance sets the dragged flag and places
 * the window, and a release ends the press but keeps the flag. Every placement is clipped to the
 * screen area.
 */
#include "FramelessDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "QtCompat.h"
#include "WindowPlacement.h"

FramelessDrag::FramelessDrag(QWidget* window) : QObject(window), mWindow(window) {
    watch(window);
}

void FramelessDrag::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool FramelessDrag::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                mPressed = true;
                mDragged = false;
                mStartPoint = QtCompat::globalPos(e);
                // The frame's corner is kept, not the client area's, so the offset between pointer
                // and frame stays fixed during the drag.
                mWindowPoint = mWindow->frameGeometry().topLeft();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // A move with no press seen here, or with the left button already up (its release went
            // elsewhere), moves nothing.
            if (!mPressed || !(e->buttons() & Qt::LeftButton))
                break;
            const QPoint at = QtCompat::globalPos(e);
            if (!mDragged &&
                (at - mStartPoint).manhattanLength() >= QApplication::startDragDistance())
                mDragged = true;
            if (mDragged)
                dragTo(at);
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                mPressed = false;
            break;
        default:
            break;
    }
    return false;
}

void FramelessDrag::dragTo(const QPoint& globalPos) {
    // Example: press at 100,100 with the frame at 20,30, pointer now at 150,120, so the wanted
    // corner is 70,50.
    const QRect wanted(mWindowPoint + globalPos - mStartPoint, mWindow->frameGeometry().size());
    // The wanted rectangle is fitted into the area of its own screen, so the window stops at the
    // edge instead of leaving it.
    mWindow->move(ORVANE::fitInto(wanted, ORVANE::availableAreaFor(wanted)).topLeft());
}

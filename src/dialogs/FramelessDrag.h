#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moves a frameless window that the window manager leaves alone (it bypasses it) when the user
// drags it by the window itself or by any widget watched here. A press becomes a drag only once
// the pointer has travelled the platform's drag distance with the left button held, so a click
// that wobbles by a pixel stays a click. The window is kept inside the available area of the
// screen it is over: nothing else would bring it back. Never consumes an event, so the watched
// widgets still see their presses and releases.
class FramelessDrag : public QObject {
    Q_OBJECT

public:
    // Becomes a child of `window` and watches it.
    explicit FramelessDrag(QWidget* window);

    void watch(QWidget* widget);
    // Whether the last left press turned into a drag; kept after the release (so that a
    // release handler can read it whichever filter runs first) until the next press.
    bool dragged() const { return mDragged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragTo(const QPoint& globalPos);

    QWidget* mWindow;
    bool mPressed = false;
    bool mDragged = false;
    QPoint mStartPoint;   // global pointer position at the press
    QPoint mWindowPoint;  // the window frame's top left corner at the press
};

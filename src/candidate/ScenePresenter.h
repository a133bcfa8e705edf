#pragma once

#include <QObject>
#include <QPointer>

class QQuickWidget;
class QWidget;

// Puts the candidate view's new state on screen as soon as the updates that fcitx sends for one
// key have been handled. QQuickWidget batches scene changes behind a timer of a few
// milliseconds before it renders; for a window that changes once per key that timer is pure
// delay between the key and the screen. A request is served when control returns to the event
// loop, after every update already queued, so that a burst of updates is drawn as one frame.
// Needs the software scene graph, which renders a QQuickWidget whenever it is resized. GUI
// thread only.
class ScenePresenter : public QObject {
    Q_OBJECT

public:
    // `view` is shown inside the top-level `window`; neither is owned.
    ScenePresenter(QQuickWidget* view, QWidget* window, QObject* parent = nullptr);

public slots:
    // Asks for a frame once the events already queued are handled.
    void request();

private:
    void present();

    QPointer<QQuickWidget> mView;
    QPointer<QWidget> mWindow;
    bool mPending = false;
};

#include "ScenePresenter.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QSGRendererInterface>
#include <QtMath>

ScenePresenter::ScenePresenter(QQuickWidget* view, QWidget* window, QObject* parent)
    : QObject(parent), mView(view), mWindow(window) {}

void ScenePresenter::request() {
    if (mPending)
        return;
    mPending = true;
    QMetaObject::invokeMethod(this, &ScenePresenter::present, Qt::QueuedConnection);
}

void ScenePresenter::present() {
    mPending = false;
    if (!mView || !mWindow || !mWindow->isVisible())
        return;
    // Another scene graph (a GL one, chosen with QT_QUICK_BACKEND) keeps QQuickWidget's own
    // schedule: only the software one is known to render on a resize.
    const QSGRendererInterface* renderer = mView->quickWindow()->rendererInterface();
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software)
        return;
    // The size the scene asks for is taken first, so that the frame is drawn at its final size
    // rather than clipped to the old one; resizing renders it.
    bool rendered = false;
    if (const QQuickItem* root = mView->rootObject()) {
        const QSize wanted(qCeil(root->width()), qCeil(root->height()));
        if (!wanted.isEmpty() && wanted != mView->size()) {
            mView->resize(wanted);
            rendered = true;
        }
    }
    if (mView->size().isEmpty())
        return;
    if (!rendered) {
        // A resize to the same size renders the scene now without any other effect.
        QResizeEvent same(mView->size(), mView->size());
        QCoreApplication::sendEvent(mView, &same);
    }
    // And the new image goes to the X server now, not on the next pass of the event loop.
    mWindow->repaint();
}

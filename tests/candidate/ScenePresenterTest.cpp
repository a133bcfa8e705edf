#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "QtWait.h"
#include "ScenePresenter.h"

using lumo::test::qtWaitUntil;

namespace {

// A window hosting a view as the panel hosts its scene: the view takes its root item's size.
class ScenePresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString qml = dir.filePath(QStringLiteral("scene.qml"));
        QFile f(qml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick 2.0\nRectangle { width: 60; height: 20; color: \"red\" }\n");
        f.close();
        view = new QQuickWidget(&window);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(view);
        view->setResizeMode(QQuickWidget::SizeViewToRootObject);
        view->setSource(QUrl::fromLocalFile(qml));
        ASSERT_NE(view->rootObject(), nullptr);
        QObject::connect(
            view->quickWindow(), &QQuickWindow::afterRendering, view, [this] { ++frames; },
            Qt::DirectConnection);
        window.show();
        ASSERT_TRUE(qtWaitUntil([&] { return frames > 0 && view->size() == QSize(60, 20); }));
    }

    // Handles what is queued, as the event loop does before it looks at its timers.
    static void handleQueued() { QCoreApplication::sendPostedEvents(); }

    QTemporaryDir dir;
    QWidget window;
    QQuickWidget* view = nullptr;
    int frames = 0;
};

// QQuickWidget renders a changed scene only when a timer of its own fires; a request draws it
// once the updates queued before it are handled, as one frame however many changes came.
TEST_F(ScenePresenterTest, RendersTheChangedSceneWithoutWaitingForATimer) {
    ScenePresenter presenter(view, &window);
    const int before = frames;
    view->rootObject()->setProperty("color", QColor(Qt::blue));
    presenter.request();
    view->rootObject()->setProperty("color", QColor(Qt::green));
    presenter.request();
    handleQueued();
    EXPECT_EQ(frames, before + 1);
    EXPECT_EQ(view->grabFramebuffer().pixelColor(30, 10), QColor(Qt::green));
}

// A scene that grew is drawn at its new size in that frame, and the window follows it.
TEST_F(ScenePresenterTest, DrawsAGrownSceneAtItsNewSize) {
    ScenePresenter presenter(view, &window);
    const int before = frames;
    view->rootObject()->setProperty("width", 90.5);
    presenter.request();
    handleQueued();
    EXPECT_EQ(frames, before + 1);
    EXPECT_EQ(view->size(), QSize(91, 20));
    EXPECT_EQ(view->grabFramebuffer().size(), QSize(91, 20));
}

// Nothing is drawn for a hidden window.
TEST_F(ScenePresenterTest, LeavesAHiddenWindowAlone) {
    ScenePresenter presenter(view, &window);
    window.hide();
    const int before = frames;
    view->rootObject()->setProperty("color", QColor(Qt::blue));
    presenter.request();
    handleQueued();
    EXPECT_EQ(frames, before);
}

}  // namespace

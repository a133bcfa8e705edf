#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSystemTrayIcon>

#include <algorithm>

#include "MainController.h"
#include "MainModel.h"
#include "QtWait.h"
#include "SkinBase.h"
#include "TopLevel.h"
#include "controller_peer.h"

// A freshly built controller (each test runs in its own process) beside a peer that behaves
// as fcitx, with handles on the window, the scene and the published skin.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ctrl = MainController::self();
        model = MainModel::self();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<TopLevel*>(w))
                top = t;
        ASSERT_NE(top, nullptr);
        view = qobject_cast<QQuickWidget*>(top->centerWidget());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->status(), QQuickWidget::Ready);
    }

    void TearDown() override { delete ctrl; }

    QQuickItem* root() const { return view->rootObject(); }
    QQuickItem* item(const char* name) const { return root()->findChild<QQuickItem*>(name); }
    SkinBase* skin() const {
        return qobject_cast<SkinBase*>(
            view->rootContext()->contextProperty(QStringLiteral("mainSkin")).value<QObject*>());
    }
    // Tray icons on show (a deselected panel keeps its icon hidden).
    int trayIcons() const {
        const auto icons = ctrl->findChildren<QSystemTrayIcon*>();
        return int(std::count_if(icons.begin(), icons.end(),
                                 [](QSystemTrayIcon* i) { return i->isVisible(); }));
    }
    QString owner(const char* service) { return peer.owner(QString::fromLatin1(service)); }

    // Serving as the engine switches it on: from another thread, then queued to this one.
    bool serve();

    MainController* ctrl = nullptr;
    MainModel* model = nullptr;
    TopLevel* top = nullptr;
    QQuickWidget* view = nullptr;
    ControllerPeer peer;
};

// The small windows centre themselves on the area a desktop's panel leaves free, on a real X
// server: on the offscreen platform that area is the whole screen, and a window centred on the
// screen instead would look right there.
#include <gtest/gtest.h>

#include <functional>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "SureDialog.h"
#include "TestDisplay.h"
#include "TipWidget.h"
#include "WaitWidget.h"
#include "ZkAboutDialog.h"

namespace {

// A 1280x800 screen whose bottom 40 pixels hold the desktop's panel.
lumo::test::TestDisplay testDisplay("1280x800x24", 0, 40);
const QRect kFreeArea(0, 0, 1280, 760);

// Each window as the panel opens it; the answer is its geometry while it is on screen.
struct Opened {
    const char* window;
    std::function<QRect()> open;
};

}  // namespace

TEST(CentringTest, WindowsCentreOnTheAreaThePanelLeavesFree) {
    ASSERT_TRUE(testDisplay.started) << "no X server";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 800));
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kFreeArea);

    const Opened windows[] = {
        {"SureDialog",
         [] {
             SureDialog box;
             QRect shown;
             // showPos runs the dialog modally until it is answered.
             QTimer::singleShot(0, &box, [&] {
                 shown = box.isVisible() ? box.geometry() : QRect();
                 box.accept();
             });
             box.showPos();
             return shown;
         }},
        {"WaitWidget",
         [] {
             WaitWidget wait;
             wait.showPos();
             return wait.isVisible() ? wait.geometry() : QRect();
         }},
        {"TipWidget",
         [] {
             TipWidget tip;
             tip.showPos();
             return tip.isVisible() ? tip.geometry() : QRect();
         }},
        {"ZkAboutDialog",
         [] {
             ZkAboutDialog about(nullptr, QStringLiteral("/nonexistent/config.ini"));
             about.showPos();
             return about.isVisible() ? about.geometry() : QRect();
         }},
    };
    for (const Opened& w : windows) {
        const QRect shown = w.open();
        ASSERT_TRUE(shown.isValid()) << w.window << " was not shown";
        // Integer halves, as the placement rounds them.
        EXPECT_EQ(shown.x(), (kFreeArea.width() - shown.width()) / 2) << w.window;
        EXPECT_EQ(shown.y(), (kFreeArea.height() - shown.height()) / 2) << w.window;
    }
}

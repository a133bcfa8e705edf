// The status bar and the voice window on a real X server whose resolution drops under them, as
// when a monitor is swapped for a smaller one: both bypass the window manager, so they have to
// come back onto the screen by themselves.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "QtWait.h"
#include "ServerProcess.h"
#include "TestDisplay.h"
#include "ZkVoiceDialog.h"
#include "zkstatusdialog.h"

namespace {

using lumo::test::qtWaitUntil;

// An Xvnc server, whose RandR output changes its mode on request. It has to exist before the
// shared test main creates the QApplication.
struct VncDisplay {
    VncDisplay() {
        if (lumo::test::listingTests())
            return;
        started = server.start({"Xvnc", "-geometry", "1600x1200", "-depth", "24", "-SecurityTypes",
                                "None", "-rfbport", "-1", "-nolisten", "tcp", "-noreset",
                                "-displayfd", "{fd}"});
        if (!started)
            return;
        display = ":" + server.readyLine();
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    lumo::test::ServerProcess server;
    std::string display;
    bool started = false;
};
VncDisplay vnc;

bool setMode(const QString& mode) {
    return QProcess::execute("xrandr", {"--display", QString::fromStdString(vnc.display),
                                        "--output", "VNC-0", "--mode", mode}) == 0;
}

}  // namespace

TEST(ScreenChangeTest, TheBarAndTheVoiceWindowFollowTheShrinkingScreen) {
    ASSERT_TRUE(vnc.started) << "no Xvnc";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    zkstatusdialog bar(nullptr);
    bar.show();
    ZkVoiceDialog* voice = bar.voiceDialog();
    voice->__showVoiceDialogWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 1600, 1200));

    for (const QSize size : {QSize(1024, 768), QSize(800, 600)}) {
        const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        ASSERT_TRUE(setMode(mode)) << qPrintable(mode);
        ASSERT_TRUE(qtWaitUntil([&] { return screen->size() == size; })) << qPrintable(mode);
        const QRect area = screen->availableGeometry();
        EXPECT_TRUE(qtWaitUntil([&] {
            return area.contains(bar.frameGeometry()) && area.contains(voice->frameGeometry());
        })) << qPrintable(mode);
        // Moved no further than needed: both stood out to the right and below.
        EXPECT_EQ(bar.frameGeometry().bottomRight(), area.bottomRight()) << qPrintable(mode);
        EXPECT_EQ(voice->frameGeometry().bottomRight(), area.bottomRight()) << qPrintable(mode);
    }
}

// The tray menu's "Restart" and "Exit" on the real lumoime-revidada program: it serves on a
// real X server (Xvfb) beside a desktop tray's StatusNotifierWatcher, with the engine
// simulator reporting its input method as selected and a peer on the private bus playing
// fcitx. The entries are clicked the way the tray clicks them. This test process makes itself
// the subreaper of its descendants, so the detached panels become its children.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "PanelProcesses.h"
#include "QtWait.h"
#include "TempDir.h"
#include "TestDisplay.h"
#include "TrayHost.h"
#include "controller_peer.h"

using lumo::test::childPanels;
using lumo::test::ChildProcess;
using lumo::test::panelLockPath;
using lumo::test::qtWaitUntil;
using lumo::test::TrayHost;
using lumo::test::TrayMenuEntry;

namespace {

lumo::test::TestDisplay testDisplay("1280x800x24");

const char kPanelService[] = "org.kde.impanel";
const char kControlService[] = "com.fcitx_revidada.hotel";

const char kPanelProgram[] = "lumoime-revidada";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class TrayProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDisplay.started) << "no X server";
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        display_ = testDisplay.server.display();
        ASSERT_FALSE(lumo::test::lockHeld(panelLockPath(display_)));
        ASSERT_TRUE(host_.start());

        // fcitx is running: its name for this display is on the bus.
        fcitxName_ = QStringLiteral("org.fcitx.Fcitx-%1").arg(display_);
        ASSERT_TRUE(peer_.connection().registerService(fcitxName_));

        // The engine service: it records its port under HOME, and after every login reports
        // the panel's input method as selected, so each new panel serves.
        ASSERT_TRUE(engine_.start({LUMO_ENGINE_SIM_PATH, "--quiet"}));
        const std::string portFile =
            std::string(std::getenv("HOME")) + "/.config/orvane/server.ini";
        ASSERT_TRUE(lumo::test::waitUntil([&] { return QFile::exists(portFile.c_str()); }, 10000))
            << engine_.output();

        // The built program under its own name in a directory put first on PATH: a restart
        // finds it there by name, as it finds the installed one.
        programDir_ = lumo::test::makeTempDir("panel-bin");
        ASSERT_EQ(::symlink(LUMO_PANEL_BINARY, programPath().c_str()), 0);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (programDir_ + ":" + oldPath_).c_str(), 1);

        ChildProcess start;
        ASSERT_TRUE(start.start({kPanelProgram}));
        ASSERT_EQ(start.wait(10000), 0) << start.output();
        first_ = waitForServingPanel(0);
        ASSERT_GT(first_, 0) << "the panel does not serve";
    }

    void TearDown() override {
        lumo::test::endPanels({display_});
        setenv("PATH", oldPath_.c_str(), 1);
        peer_.connection().unregisterService(fcitxName_);
        lumo::test::removeTree(programDir_);
    }

    std::string programPath() const { return programDir_ + "/" + kPanelProgram; }
    static std::string panelLog() {
        return std::string(std::getenv("HOME")) + "/.cache/orvane/ime/lumoime-revidada.log";
    }

    pid_t ownerPid(const QString& service) {
        const QDBusReply<uint> pid = peer_.connection().interface()->servicePid(service);
        return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
    }

    // The one tray item, when there is exactly one and `pid` owns it.
    QString trayItemOf(pid_t pid) {
        const QStringList items = host_.items();
        if (items.size() != 1)
            return {};
        const QString item = items.first();
        return ownerPid(item.left(item.indexOf(QLatin1Char('/')))) == pid ? item : QString();
    }

    // A panel other than `previous` that holds the lock, owns the kimpanel and control
    // services and shows the one tray icon; its pid, or 0.
    pid_t waitForServingPanel(pid_t previous) {
        const pid_t pid = lumo::test::waitForLockOwner(display_, previous, 15000);
        if (pid <= 0)
            return 0;
        const bool serving = qtWaitUntil(
            [&] {
                return ownerPid(QLatin1String(kPanelService)) == pid &&
                       ownerPid(QLatin1String(kControlService)) == pid &&
                       !trayItemOf(pid).isEmpty();
            },
            15000);
        return serving ? pid : 0;
    }

    // Exactly one panel runs, it is `pid`, and the lock file of the display names it.
    void expectOnlyPanel(pid_t pid) {
        EXPECT_EQ(childPanels(), std::vector<pid_t>{pid});
        EXPECT_EQ(lumo::test::readWholeFile(panelLockPath(display_)), std::to_string(pid) + "\n");
        EXPECT_TRUE(lumo::test::lockHeld(panelLockPath(display_)));
    }

    // The old panel and, after a restart, the new one's own detaching step: all end with 0.
    static void expectAllEndedWithZero(const std::multiset<int>& statuses) {
        EXPECT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.count(0), statuses.size());
    }

    void clickTrayEntry(pid_t panel, const QString& label) {
        const QString item = trayItemOf(panel);
        ASSERT_FALSE(item.isEmpty());
        const TrayMenuEntry root = host_.open(item);
        const TrayMenuEntry* entry = root.find(label);
        ASSERT_NE(entry, nullptr) << qPrintable(root.labels().join(QLatin1Char('|')));
        // The panel may be gone before it answers the click.
        host_.click(item, entry->id);
    }

    int display_ = 0;
    TrayHost host_;
    ControllerPeer peer_;
    QString fcitxName_;
    ChildProcess engine_;
    std::string oldPath_;
    std::string programDir_;
    pid_t first_ = 0;
};

// Restarting, from the tray and through the control service, always leaves exactly one panel
// serving, on the same lock file; the old one ends with status 0 after telling fcitx.
TEST_F(TrayProcessTest, RestartLeavesExactlyOnePanelServing) {
    clickTrayEntry(first_, QStringLiteral("Restart"));
    ASSERT_TRUE(qtWaitUntil([&] { return peer_.count(QStringLiteral("Restart")) == 1; }));
    const pid_t second = waitForServingPanel(first_);
    ASSERT_GT(second, 0) << "no panel serves after the restart";
    expectAllEndedWithZero(lumo::test::waitPanelsEnded({second}, 10000));
    expectOnlyPanel(second);

    // The controller's restart method, as the engine service calls it.
    peer_.call(QLatin1String(kControlService), QStringLiteral("/"), QLatin1String(kControlService),
               QStringLiteral("qtDbusSot_restartRevidada"));
    const pid_t third = waitForServingPanel(second);
    ASSERT_GT(third, 0) << "no panel serves after the second restart";
    expectAllEndedWithZero(lumo::test::waitPanelsEnded({third}, 10000));
    expectOnlyPanel(third);
    // The method restarts the panel alone; fcitx is told of tray restarts only.
    EXPECT_EQ(peer_.count(QStringLiteral("Restart")), 1);
}

// Without a new panel the old one goes on serving, and fcitx, which would restart towards a
// panel that never comes, is not told.
TEST_F(TrayProcessTest, ARestartWhoseNewPanelCannotStartKeepsTheOldOne) {
    ASSERT_EQ(::unlink(programPath().c_str()), 0);
    clickTrayEntry(first_, QStringLiteral("Restart"));
    const std::string reason = "cannot start lumoime-revidada: No such file or directory";
    ASSERT_TRUE(
        qtWaitUntil([&] { return readFile(panelLog()).find(reason) != std::string::npos; }, 15000))
        << readFile(panelLog());
    EXPECT_EQ(peer_.count(QStringLiteral("Restart")), 0);
    // The process forked for the new panel, whose exec failed, is all that ended.
    EXPECT_EQ(lumo::test::waitPanelsEnded({first_}, 10000), std::multiset<int>{127});
    EXPECT_EQ(waitForServingPanel(0), first_);
    expectOnlyPanel(first_);
}

TEST_F(TrayProcessTest, ExitTellsFcitxAndEndsThePanelWithStatusZero) {
    clickTrayEntry(first_, QStringLiteral("Exit"));
    ASSERT_TRUE(qtWaitUntil([&] { return peer_.count(QStringLiteral("Exit")) == 1; }));
    expectAllEndedWithZero(lumo::test::waitPanelsEnded({}, 10000));
    EXPECT_FALSE(lumo::test::lockHeld(panelLockPath(display_)));
    EXPECT_TRUE(qtWaitUntil([&] {
        return ownerPid(QLatin1String(kPanelService)) == 0 &&
               ownerPid(QLatin1String(kControlService)) == 0 && host_.items().isEmpty();
    }));
    EXPECT_EQ(peer_.count(QStringLiteral("Restart")), 0);
}

// The real lumoime-revidada program: it detaches, takes the per-display lock and waits for
// fcitx on the test's private bus. The test process makes itself the subreaper of its
// descendants, so the detached panels become its children and their exit statuses are seen
// exactly as the system would see them, with nothing in the program changed for the test.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDBusConnection>

#include "ChildProcess.h"
#include "DetachedLaunch.h"
#include "PanelProcesses.h"
#include "TempDir.h"
#include "lumo_config.h"

using lumo::test::childPanels;
using lumo::test::ChildProcess;
using lumo::test::lockHeld;
using lumo::test::panelLockPath;
using lumo::test::processAlive;
using lumo::test::readWholeFile;
using lumo::test::waitForLockOwner;
using lumo::test::waitPanelsEnded;
using lumo::test::waitUntil;

namespace {

const char* kProgram = LUMO_PANEL_BINARY;

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

class StartupProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // Two display numbers of our own, far above any a desktop uses, free of other tests.
        display_ = 9000 + (::getpid() % 450) * 2;
        while (lockHeld(panelLockPath(display_)) || lockHeld(panelLockPath(display_ + 1)))
            display_ += 2;
        dir_ = lumo::test::makeTempDir("startup");
    }

    void TearDown() override {
        lumo::test::endPanels({display_, display_ + 1});
        for (const QString& name : owned_)
            QDBusConnection::sessionBus().unregisterService(name);
        lumo::test::removeTree(dir_);
    }

    // Starts the program on `display`; the command returns as soon as it has detached.
    void start(ChildProcess& cmd, int display, std::map<std::string, std::string> env = {},
               std::vector<std::string> argv = {}) {
        env["DISPLAY"] = ":" + std::to_string(display);
        argv.push_back(kProgram);
        ASSERT_TRUE(cmd.start(argv, env));
        ASSERT_EQ(cmd.wait(10000), 0) << cmd.output();
    }

    // Plays fcitx: owns its bus name for `display` on the private bus.
    void ownFcitxName(int display) {
        const QString name = QString("org.fcitx.Fcitx-%1").arg(display);
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(name));
        owned_.push_back(name);
    }

    // A refused start ends at once with status 1 and goes no further. Its status reaches us
    // only when fcitx's intermediate process of the detaching ended first: that process
    // ignores SIGCHLD, so a child ending before it leaves no status at all. Any status we do
    // see must be 1 (the intermediate process ends with 0).
    static void expectRefused(const std::multiset<int>& ended, const ChildProcess& cmd) {
        EXPECT_EQ(ended.size(), ended.count(0) + ended.count(1)) << cmd.output();
        EXPECT_LE(ended.count(1), 1u);
        EXPECT_EQ(cmd.output().find("reply.value():"), std::string::npos) << cmd.output();
    }

    int display_ = 0;
    std::string dir_;
    std::vector<QString> owned_;
};

TEST_F(StartupProcessTest, SecondStartOnTheSameDisplayIsRefusedUntilTheFirstEnds) {
    ownFcitxName(display_);
    ChildProcess first;
    start(first, display_);
    const pid_t firstPid = waitForLockOwner(display_);
    ASSERT_GT(firstPid, 0) << first.output();
    EXPECT_EQ(readWholeFile(panelLockPath(display_)), std::to_string(firstPid) + "\n");
    ASSERT_TRUE(waitUntil(
        [&] { return first.output().find("fcitxIsNotRunning(): 0") != std::string::npos; }, 10000))
        << first.output();
    struct stat st {};
    ASSERT_EQ(::stat(panelLockPath(display_).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    ChildProcess second;
    start(second, display_);
    expectRefused(waitPanelsEnded({firstPid}, 10000), second);
    EXPECT_NE(second.output().find("Can not lock " + panelLockPath(display_) + ": "),
              std::string::npos)
        << second.output();
    EXPECT_EQ(readWholeFile(panelLockPath(display_)), std::to_string(firstPid) + "\n");
    EXPECT_TRUE(processAlive(firstPid));

    // The pid file stays behind, but the lock went with the process.
    ::kill(firstPid, SIGKILL);
    waitPanelsEnded({}, 5000);
    ChildProcess third;
    start(third, display_);
    const pid_t thirdPid = waitForLockOwner(display_, firstPid);
    ASSERT_GT(thirdPid, 0) << third.output();
    EXPECT_EQ(readWholeFile(panelLockPath(display_)), std::to_string(thirdPid) + "\n");
}

// A panel that restarts itself names itself to its replacement, which may meet the lock still
// held for a moment: it waits for exactly that process to let go, and for no other.
TEST_F(StartupProcessTest, ARestartedPanelWaitsForItsPredecessorToReleaseTheLock) {
    ownFcitxName(display_);
    // This test process plays the old panel that still holds the lock.
    const int held = ::open(panelLockPath(display_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);

    struct Case {
        const char* name;
        std::string restartedFrom;
        bool waits;
    };
    const Case cases[] = {
        {"named by another process", "1", false},
        {"garbage", "12ab", false},
        {"named by the holder", std::to_string(::getpid()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess panel;
        start(panel, display_, {{kRestartedFromEnv, c.restartedFrom}});
        if (!c.waits) {
            expectRefused(waitPanelsEnded({}, 10000), panel);
            EXPECT_NE(panel.output().find("Can not lock " + panelLockPath(display_) + ": "),
                      std::string::npos)
                << panel.output();
            continue;
        }
        // Still waiting a while later, without a word about the lock.
        ::usleep(700 * 1000);
        EXPECT_EQ(panel.output().find("Can not lock"), std::string::npos) << panel.output();
        EXPECT_FALSE(childPanels().empty());
        ::close(held);  // the old panel ends
        const pid_t pid = waitForLockOwner(display_, ::getpid());
        ASSERT_GT(pid, 0) << panel.output();
        EXPECT_EQ(readWholeFile(panelLockPath(display_)), std::to_string(pid) + "\n");
        ASSERT_TRUE(waitUntil(
            [&] { return panel.output().find("fcitxIsNotRunning(): 0") != std::string::npos; },
            10000))
            << panel.output();
    }
}

TEST_F(StartupProcessTest, TwoDisplaysRunSideBySide) {
    ownFcitxName(display_);
    ownFcitxName(display_ + 1);
    ChildProcess a, b;
    start(a, display_);
    start(b, display_ + 1);
    const pid_t pidA = waitForLockOwner(display_);
    const pid_t pidB = waitForLockOwner(display_ + 1);
    ASSERT_GT(pidA, 0) << a.output();
    ASSERT_GT(pidB, 0) << b.output();
    EXPECT_NE(pidA, pidB);
    for (ChildProcess* p : {&a, &b}) {
        EXPECT_TRUE(waitUntil(
            [&] { return p->output().find("fcitxIsNotRunning(): 0") != std::string::npos; }, 10000))
            << p->output();
    }
    EXPECT_TRUE(processAlive(pidA));
    EXPECT_TRUE(processAlive(pidB));
}

TEST_F(StartupProcessTest, FcitxAppearingAtTheFourthCheckLetsStartUpGoOn) {
    ChildProcess panel;
    start(panel, display_);
    ASSERT_TRUE(
        waitUntil([&] { return countOf(panel.output(), "Fcitx not running.") >= 3; }, 10000))
        << panel.output();
    ownFcitxName(display_);
    ASSERT_TRUE(waitUntil(
        [&] { return panel.output().find("fcitxIsNotRunning(): 0") != std::string::npos; }, 5000))
        << panel.output();
    EXPECT_EQ(countOf(panel.output(), "Fcitx not running."), 3) << panel.output();
    const pid_t pid = waitForLockOwner(display_);
    ASSERT_GT(pid, 0);
    // It now runs its event loop instead of ending.
    ::usleep(300 * 1000);
    EXPECT_TRUE(processAlive(pid));
}

TEST_F(StartupProcessTest, FcitxNeverAppearingEndsWith255AfterTenChecks) {
    ChildProcess panel;
    start(panel, display_);
    const std::multiset<int> ended = waitPanelsEnded({}, 20000);
    EXPECT_EQ(ended.count(255), 1u) << panel.output();
    EXPECT_EQ(countOf(panel.output(), "Fcitx not running."), 10) << panel.output();
    EXPECT_NE(panel.output().find("fcitxIsNotRunning(): 1"), std::string::npos);
}

TEST_F(StartupProcessTest, WithoutHomeTheLiteralLogPathIsUsed) {
    ChildProcess panel;
    // Run from a scratch directory: relative log paths land there.
    start(panel, display_, {{"HOME", ""}}, {"/usr/bin/env", "-C", dir_});
    EXPECT_NE(panel.output().find("lumoime-revidada | cfg_file:~/.cache/orvane/ime/"
                                  "lumoime-revidada.ini, log_file:~/.cache/orvane/ime/"
                                  "lumoime-revidada.log\n"),
              std::string::npos)
        << panel.output();
    EXPECT_EQ(countOf(panel.output(), "lumoime-revidada | cfg_file:"), 1) << panel.output();
    EXPECT_GT(waitForLockOwner(display_), 0) << panel.output();
    // No tilde expansion: the log lands under a directory literally named "~".
    EXPECT_NE(readWholeFile(dir_ + "/~/.cache/orvane/ime/lumoime-revidada.log")
                  .find("lumoime-revidada | pHOME:NULL, cfg_file:~/.cache/orvane/ime/"),
              std::string::npos);
}

TEST_F(StartupProcessTest, LogGoesUnderHome) {
    ChildProcess panel;
    start(panel, display_);
    const std::string home = std::getenv("HOME");
    const std::string dir = home + "/.cache/orvane/ime/";
    EXPECT_NE(
        panel.output().find("lumoime-revidada | cfg_file:" + dir +
                            "lumoime-revidada.ini, log_file:" + dir + "lumoime-revidada.log\n"),
        std::string::npos)
        << panel.output();
    EXPECT_TRUE(waitUntil(
        [&] {
            return readWholeFile(dir + "lumoime-revidada.log").find("[WAN]") != std::string::npos;
        },
        5000));
    EXPECT_NE(readWholeFile(dir + "lumoime-revidada.log")
                  .find("lumoime-revidada | pHOME:" + home + ", cfg_file:" + dir +
                        "lumoime-revidada.ini, log_file:" + dir + "lumoime-revidada.log"),
              std::string::npos)
        << readWholeFile(dir + "lumoime-revidada.log");
}

TEST_F(StartupProcessTest, LogIsReadableByItsOwnerOnly) {
    ChildProcess panel;
    start(panel, display_, {}, {"/bin/sh", "-c", "umask 022 && exec \"$0\""});
    const std::string home = std::getenv("HOME");
    const std::string log = home + "/.cache/orvane/ime/lumoime-revidada.log";
    ASSERT_TRUE(
        waitUntil([&] { return readWholeFile(log).find("[WAN]") != std::string::npos; }, 5000))
        << panel.output();
    struct stat st {};
    for (const std::string dir : {"/.cache", "/.cache/orvane", "/.cache/orvane/ime"}) {
        ASSERT_EQ(::stat((home + dir).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Every log line also goes to standard output, which the panel inherits from whoever started
// it: a launcher's pipe may lose its reader, or there may be none at all.
TEST_F(StartupProcessTest, StandardOutputLosingItsReaderLeavesThePanelRunningAndLogging) {
    ownFcitxName(display_);
    ChildProcess panel;
    // head takes the first line and goes; the panel keeps the pipe.
    start(panel, display_, {}, {"/bin/sh", "-c", "\"$0\" | head -c1 >/dev/null"});
    const std::string log =
        std::string(std::getenv("HOME")) + "/.cache/orvane/ime/lumoime-revidada.log";
    const pid_t pid = waitForLockOwner(display_);
    ASSERT_GT(pid, 0) << panel.output();
    // The engine link logs every connect attempt; each of those lines is written to the pipe
    // too, with no reader left.
    const size_t size = readWholeFile(log).size();
    ASSERT_TRUE(waitUntil([&] { return readWholeFile(log).size() > size + 200; }, 10000))
        << readWholeFile(log);
    ::usleep(1500 * 1000);
    EXPECT_TRUE(processAlive(pid)) << panel.output();
    const size_t later = readWholeFile(log).size();
    EXPECT_TRUE(waitUntil([&] { return readWholeFile(log).size() > later; }, 5000))
        << "the file log goes on";
}

TEST_F(StartupProcessTest, ClosedStandardOutputLeavesTheLogFileAlone) {
    ownFcitxName(display_);
    ChildProcess panel;
    start(panel, display_, {}, {"/bin/sh", "-c", "exec \"$0\" >&-"});
    const pid_t pid = waitForLockOwner(display_);
    ASSERT_GT(pid, 0) << panel.output();
    const std::string log =
        std::string(std::getenv("HOME")) + "/.cache/orvane/ime/lumoime-revidada.log";
    ASSERT_TRUE(
        waitUntil([&] { return readWholeFile(log).find("pHOME:") != std::string::npos; }, 5000));
    ::usleep(1000 * 1000);
    EXPECT_TRUE(processAlive(pid));
    // Had the log file taken the free descriptor 1, every console line would land in it too.
    EXPECT_EQ(countOf(readWholeFile(log), "lumoime-revidada | pHOME:"), 1) << readWholeFile(log);
}

struct Planted {
    const char* what;
    const char* reason;  // text after the path in the refusal
};

void PrintTo(const Planted& p, std::ostream* os) {
    *os << p.what;
}

class StartupLockFileTest : public StartupProcessTest,
                            public ::testing::WithParamInterface<Planted> {};

// Someone else placed something at the lock path: the panel must not write into it.
TEST_P(StartupLockFileTest, PlantedLockFileIsRefused) {
    const Planted& p = GetParam();
    const std::string lock = panelLockPath(display_);
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "precious\n";
    const std::string what = p.what;
    if (what == "symlink") {
        ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
    } else if (what == "dangling symlink") {
        ASSERT_EQ(::symlink((dir_ + "/new").c_str(), lock.c_str()), 0);
    } else if (what == "fifo") {
        ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
    } else if (what == "hard link") {
        if (::link(victim.c_str(), lock.c_str()) != 0)
            GTEST_SKIP() << "no hard link to /tmp";
    }

    ChildProcess panel;
    start(panel, display_);
    expectRefused(waitPanelsEnded({}, 10000), panel);
    EXPECT_NE(panel.output().find("Can not open " + lock + ": " + p.reason + ".\n"),
              std::string::npos)
        << panel.output();
    EXPECT_EQ(readWholeFile(victim), "precious\n");
    EXPECT_NE(::access((dir_ + "/new").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Planted, StartupLockFileTest,
                         ::testing::Values(Planted{"symlink", "Too many levels of symbolic links"},
                                           Planted{"dangling symlink",
                                                   "Too many levels of symbolic links"},
                                           Planted{"fifo", "not a regular file"},
                                           Planted{"hard link", "not a regular file"}),
                         [](const ::testing::TestParamInfo<Planted>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

struct Locale {
    const char* lang;
    bool loads;
};

void PrintTo(const Locale& l, std::ostream* os) {
    *os << l.lang;
}

class StartupTranslationTest : public StartupProcessTest,
                               public ::testing::WithParamInterface<Locale> {};

TEST_P(StartupTranslationTest, ChineseTranslationIsLoadedOnlyForZhCN) {
    const std::string qm = std::string(LUMO_SHARE_DIR) + "zh_CN.qm";
    if (::access(qm.c_str(), F_OK) == 0)
        GTEST_SKIP() << qm << " is installed here";
    ChildProcess panel;
    start(panel, display_,
          {{"LANG", GetParam().lang}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}});
    ASSERT_TRUE(waitUntil(
        [&] { return panel.output().find("reply.value():") != std::string::npos; }, 10000))
        << panel.output();
    const std::string out = panel.output();
    EXPECT_EQ(out.find(qm + "\n") != std::string::npos, GetParam().loads) << out;
    EXPECT_EQ(out.find("load qm error.") != std::string::npos, GetParam().loads) << out;
}

// The translation as built, seen by the real program where it is installed: in a mount namespace
// of its own the panel finds the share directory overlaid with a scratch layer holding the
// built file, so nothing is written to the real directory. Needs the right to mount.
TEST_F(StartupProcessTest, BuiltTranslationIsLoadedUnderZhCN) {
    const std::string share = LUMO_SHARE_DIR;
    const std::string qm = share + "zh_CN.qm";
    const std::string layer = dir_ + "/layer";
    ASSERT_EQ(::mkdir(layer.c_str(), 0700), 0);
    const std::string script =
        "set -e\n"
        "d=\"$1\"; while [ ! -d \"$d\" ]; do d=$(dirname \"$d\"); done\n"
        "mount -t tmpfs lumo-layer \"$2\"\n"
        "mkdir \"$2/upper\" \"$2/work\"\n"
        "mount -t overlay lumo-share -o \"lowerdir=$d,upperdir=$2/upper,workdir=$2/work\" \"$d\"\n"
        "mkdir -p \"$1\"\n"
        "cp \"$3\" \"$1/zh_CN.qm\"\n"
        "echo layered\n"
        "shift 3\n"
        "exec \"$@\"\n";
    ChildProcess probe;
    ASSERT_TRUE(probe.start({"unshare", "-m", "mount", "-t", "tmpfs", "lumo-probe", layer}));
    if (probe.wait(10000) != 0)
        GTEST_SKIP() << "no right to mount in a namespace of our own: " << probe.output();

    ChildProcess panel;
    start(panel, display_,
          {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}},
          {"unshare", "-m", "sh", "-c", script, "sh", share, layer, LUMO_ZH_CN_QM});
    ASSERT_NE(panel.output().find("layered"), std::string::npos) << panel.output();
    ASSERT_TRUE(waitUntil(
        [&] { return panel.output().find("reply.value():") != std::string::npos; }, 10000))
        << panel.output();
    const std::string out = panel.output();
    EXPECT_NE(out.find(qm + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("load qm error."), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Locales, StartupTranslationTest,
                         ::testing::Values(Locale{"zh_CN.UTF-8", true}, Locale{"C", false},
                                           Locale{"en_US.UTF-8", false}),
                         [](const ::testing::TestParamInfo<Locale>& info) {
                             std::string name = info.param.lang;
                             for (char& c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace

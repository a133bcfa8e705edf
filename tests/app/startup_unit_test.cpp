// The start-up helpers inside the test process: installed paths, path joining, and the fcitx
// check against the test's private bus.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDBusConnection>

#include "DeraraRad_Util.h"
#include "Lumo_Log.h"
#include "Startup.h"
#include "TempDir.h"
#include "lumo_config.h"

namespace {

TEST(StartupPathsTest, InstalledPathsShareOneBufferAndAreEchoed) {
    testing::internal::CaptureStdout();
    char* share = getRevidadaSharePath("zh_CN.qm");
    EXPECT_EQ(std::string(share), std::string(LUMO_SHARE_DIR) + "zh_CN.qm");
    char* bin = getRevidadaBinPath("gucharmap");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(share, bin);  // the next call overwrites the previous text
    EXPECT_EQ(std::string(bin), std::string(LUMO_BIN_DIR) + "gucharmap");
    EXPECT_EQ(out, std::string(LUMO_SHARE_DIR) + "zh_CN.qm\n" + LUMO_BIN_DIR + "gucharmap\n");
}

TEST(StartupPathsTest, LogPathsJoinWithExactlyOneSlash) {
    struct Case {
        std::string first, second, joined;
    };
    const Case cases[] = {
        {"/home/u", ".cache/orvane/ime", "/home/u/.cache/orvane/ime"},
        {"/home/u/", ".cache/orvane/ime", "/home/u/.cache/orvane/ime"},
        {"/home/u/", "/x.ini", "/home/u/x.ini"},
        {"/home/u", "/x.ini", "/home/u/x.ini"},
        {"", "x.ini", "/x.ini"},
        {"/", ".cache", "/.cache"},
        {std::string(250, 'a'), "x", std::string(250, 'a') + "/x"},
        {std::string(259, 'a'), "x", ""},  // beyond the path limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinLogPath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

TEST(StartupFcitxTest, FollowsTheOwnerOfFcitxsBusName) {
    const int display = 9000 + (getpid() % 900);
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    const QString name = QString("org.fcitx.Fcitx-%1").arg(display);
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_EQ(fcitxIsNotRunning(), 1);
    ASSERT_TRUE(bus.registerService(name));
    EXPECT_EQ(fcitxIsNotRunning(), 0);
    ASSERT_TRUE(bus.unregisterService(name));
    EXPECT_EQ(fcitxIsNotRunning(), 1);
    // Another display's fcitx does not count.
    setenv("DISPLAY", (":" + std::to_string(display + 1)).c_str(), 1);
    ASSERT_TRUE(bus.registerService(name));
    EXPECT_EQ(fcitxIsNotRunning(), 1);
}

// fcitx5 with its fcitx 4 front end disabled owns only its own name.
TEST(StartupFcitxTest, Fcitx5sOwnNameCountsToo) {
    const int display = 9000 + (getpid() % 900);
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_EQ(fcitxIsNotRunning(), 1);
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.fcitx.Fcitx5")));
    EXPECT_EQ(fcitxIsNotRunning(), 0);
    // Both at once, as fcitx5 with that front end has them.
    ASSERT_TRUE(bus.registerService(QString("org.fcitx.Fcitx-%1").arg(display)));
    EXPECT_EQ(fcitxIsNotRunning(), 0);
    ASSERT_TRUE(bus.unregisterService(QString("org.fcitx.Fcitx-%1").arg(display)));
    ASSERT_TRUE(bus.unregisterService(QStringLiteral("org.fcitx.Fcitx5")));
    EXPECT_EQ(fcitxIsNotRunning(), 1);
}

TEST(StartupFcitxTest, NoSessionBusCountsAsMinusOne) {
    // This process has not used the session bus yet: point it at nothing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumo-test-bus", 1);
    setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(fcitxIsNotRunning(), -1);
}

// logInit opens the one process logger: each of these needs a process of its own, as CTest
// gives every test.
bool loggerAlreadyOpen() {
    return DeraraRad_Singleton::logger() != nullptr;
}

void makeDirs(const std::string& path) {
    for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos)
        mkdir(path.substr(0, pos).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct LogSettings {
    const char* what;
    const char* file;  // content of the logger's configuration file; null: no file
    bool flush;
    int maxCount;
};

void PrintTo(const LogSettings& s, std::ostream* os) {
    *os << s.what;
}

class StartupLogSettings : public ::testing::TestWithParam<LogSettings> {};

TEST_P(StartupLogSettings, ConfigurationFileOverridesOnlyTheKeysItHas) {
    if (loggerAlreadyOpen())
        GTEST_SKIP() << "the process logger is open already";
    const LogSettings& c = GetParam();
    const std::string dir = std::string(std::getenv("HOME")) + "/.cache/orvane/ime";
    if (c.file) {
        makeDirs(dir);
        std::ofstream(dir + "/lumoime-revidada.ini") << c.file;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(logInit(), 0);
    testing::internal::GetCapturedStdout();
    DeraraRad* log = DeraraRad_Singleton::logger();
    ASSERT_NE(log, nullptr);
    const DeraraRad_Cfg_T cfg = log->config();
    EXPECT_EQ(cfg.flush_always(), c.flush);
    EXPECT_EQ(cfg.max_count(), c.maxCount);
    EXPECT_EQ(cfg.max_size(), 10485760u);
    EXPECT_EQ(cfg.output(), LUMO_DERARARAD::lgo_file | LUMO_DERARARAD::lgo_console);
    EXPECT_EQ(cfg.level(), LUMO_DERARARAD::lgl_all);
    EXPECT_EQ(cfg.file_name(), dir + "/lumoime-revidada.log");
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupLogSettings,
    ::testing::Values(LogSettings{"none", nullptr, true, 10},
                      LogSettings{"other_keys", "[logger]\nlevel=all\n", true, 10},
                      LogSettings{"flush_and_count", "[logger]\nflush=0\nmaxcount=3\n", false, 3}),
    [](const ::testing::TestParamInfo<LogSettings>& info) { return std::string(info.param.what); });

TEST(StartupLogTest, WithoutHomeTheLogStaysInTheStartDirectoryAfterDetaching) {
    if (loggerAlreadyOpen())
        GTEST_SKIP() << "the process logger is open already";
    const std::string start = lumo::test::makeTempDir("startup-log");
    const std::string dir = start + "/~/.cache/orvane/ime";
    makeDirs(dir);
    // The smallest file size, so that a few lines rotate it; no console.
    std::ofstream(dir + "/lumoime-revidada.ini") << "[logger]\nmaxsize=20480\noutput=1\n";
    const std::string home = std::getenv("HOME");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    unsetenv("HOME");
    ASSERT_EQ(chdir(start.c_str()), 0);

    testing::internal::CaptureStdout();
    logInit();
    const std::string out = testing::internal::GetCapturedStdout();
    // The detached process works from "/".
    ASSERT_EQ(chdir("/"), 0);
    const std::string filler(1000, 'f');
    for (int i = 0; i < 30; ++i)
        LUMO_WARN("filler %d %s", i, filler.c_str());
    LUMO_WARN("last line");
    const DeraraRad_Cfg_T cfg = DeraraRad_Singleton::logger()->config();

    ASSERT_EQ(chdir(cwd), 0);
    setenv("HOME", home.c_str(), 1);
    // The text shown stays the literal one.
    EXPECT_NE(out.find("lumoime-revidada | cfg_file:~/.cache/orvane/ime/lumoime-revidada.ini, "
                       "log_file:~/.cache/orvane/ime/lumoime-revidada.log\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(cfg.file_name(), dir + "/lumoime-revidada.log");
    EXPECT_EQ(cfg.cfg_file(), dir + "/lumoime-revidada.ini");
    std::vector<std::string> backups;
    LUMO_DERARARAD::find_files(dir, "lumoime-revidada_*.derararad", backups);
    ASSERT_GE(backups.size(), 1u);
    EXPECT_NE(readFile(backups.front())
                  .find("lumoime-revidada | pHOME:NULL, "
                        "cfg_file:~/.cache/orvane/ime/lumoime-revidada.ini"),
              std::string::npos);
    EXPECT_NE(readFile(dir + "/lumoime-revidada.log").find("last line"), std::string::npos)
        << "logging goes on in the same place after a rotation";
    lumo::test::removeTree(start);
}

}  // namespace

// The log file cannot be made (HOME names a plain file): the panel runs on with its console
// log, and says there why the file is missing instead of leaving the user to look for it.
TEST(StartupLogTest, LogFileThatCannotBeMadeIsToldOnTheConsole) {
    if (loggerAlreadyOpen())
        GTEST_SKIP() << "the process logger is open already";
    const std::string dir = lumo::test::makeTempDir("startup-nolog");
    const std::string fakeHome = dir + "/home-file";
    std::ofstream(fakeHome) << "not a directory";
    const std::string home = std::getenv("HOME");
    setenv("HOME", fakeHome.c_str(), 1);

    testing::internal::CaptureStdout();
    EXPECT_EQ(logInit(), 0);
    LUMO_WARN("still logging");
    const std::string out = testing::internal::GetCapturedStdout();
    setenv("HOME", home.c_str(), 1);

    EXPECT_NE(out.find("lumoime-revidada | log file " + fakeHome +
                       "/.cache/orvane/ime/lumoime-revidada.log cannot be written: Not a "
                       "directory; the log goes to standard output only"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("still logging"), std::string::npos) << out;
    lumo::test::removeTree(dir);
}

// Qt's own warnings (an X display that cannot be reached, a skin image QML cannot decode) went
// to standard error only, which a desktop's autostart throws away: they reach the log too, and
// standard error still gets them.
TEST(StartupLogTest, QtWarningsReachTheLogAndStandardError) {
    if (loggerAlreadyOpen())
        GTEST_SKIP() << "the process logger is open already";
    const std::string dir = lumo::test::makeTempDir("startup-qtlog");
    const std::string log = dir + "/panel.log";
    std::ofstream(dir + "/log.conf") << "[logger]\nlevel=all\noutput=1\nflush=1\nfile=" << log
                                     << "\n";
    ASSERT_GE(DeraraRad_Singleton::open((dir + "/log.conf").c_str(), "logger"), 0);

    logQtMessages();
    testing::internal::CaptureStderr();
    qWarning("probe warning %d", 1);
    qCritical("probe critical");
    qDebug("probe debug");
    const std::string err = testing::internal::GetCapturedStderr();
    qInstallMessageHandler(nullptr);

    const std::string text = readFile(log);
    EXPECT_NE(text.find("[WAN]"), std::string::npos) << text;
    EXPECT_NE(text.find("Qt | probe warning 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Qt | probe critical"), std::string::npos) << text;
    EXPECT_EQ(text.find("probe debug"), std::string::npos) << "debug output stays out of the log";
    for (const char* line : {"probe warning 1", "probe critical", "probe debug"})
        EXPECT_NE(err.find(line), std::string::npos) << err;
    lumo::test::removeTree(dir);
}

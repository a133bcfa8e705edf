// The start-up helpers inside the test process: installed paths, path joining, and the fcitx
// check against the test's private bus.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QDBusConnection>

#include "Startup.h"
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

TEST(StartupFcitxTest, NoSessionBusCountsAsMinusOne) {
    // This process has not used the session bus yet: point it at nothing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumo-test-bus", 1);
    setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(fcitxIsNotRunning(), -1);
}

}  // namespace

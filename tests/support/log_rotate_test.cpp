// Rotation by size into timestamped backups, bounded count, overwrite mode, and opening.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "DeraraRad_Util.h"
#include "Lumo_Singleton.h"
#include "log_fixture.h"

using namespace LUMO_DERARARAD;
using lumo::test::LogDir;
using lumo::test::messageLines;

namespace {

// Logs 1000-byte lines until the log file has been rotated once (or gives up).
void fillUntilRotated(DeraraRad& log, const LogDir& dir) {
    // Each line written is the 1000-character chunk plus its prefix and tag.
    std::string chunk(1000, 'r');
    std::vector<std::string> before = dir.backups();
    // Whole backup lists are compared, not counts: with maxcount reached, a rotation swaps one
    // name for another and leaves the count unchanged. The loop stops after 100 lines (about 100
    // KB) if no rotation happens.
    for (int i = 0; i < 100 && dir.backups() == before; ++i) {
        log.derararad_error("line %d %s", i, chunk.c_str());
    }
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(LogRotate, BackupAtMaxSize) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=100")), 0);  // raised to 20480
    fillUntilRotated(log, dir);
    log.derararad_error("after rotation");
    log.close();

    // The backup name carries the date and time of rotation: lumo_YYYY-MM-DD_HH-MM-SS.derararad.
    std::vector<std::string> backups = dir.backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(std::regex_match(backups[0],
                                 std::regex(R"(lumo_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.derararad)")))
        << backups[0];
    std::string old = dir.read(backups[0]);
    // The limit holds for the lines; the closing trailer comes on top.
    EXPECT_LE(old.size(), 20480u + 200u);
    // More than 18000 bytes shows the file ran close to the raised limit before it was rotated.
    EXPECT_GT(old.size(), 18000u);
    // The backup keeps the original header and gets a "Continue-Time" trailer; the new file opens
    // with a rule and a "Continued-Time" header, and it receives the line logged after rotation
    // plus the End-Time trailer from close.
    EXPECT_TRUE(contains(old, "Created-Time"));
    EXPECT_TRUE(contains(old, "\tTest Log Continue-Time: "));
    EXPECT_FALSE(contains(old, "after rotation"));

    std::string fresh = dir.read("lumo.log");
    EXPECT_EQ(fresh.rfind(std::string(61, '='), 0), 0u);
    EXPECT_TRUE(contains(fresh, "\tContinued-Time :    "));
    EXPECT_TRUE(contains(fresh, "after rotation"));
    EXPECT_TRUE(contains(fresh, "End-Time"));
}

// Three backups already exist, plus a file with another prefix that does not count toward
// maxcount. On each rotation the oldest backup survives and the next-oldest is removed: first
// existing[1] goes, then existing[2]. The other file is untouched.
TEST(LogRotate, MaxCountKeepsTheOldestBackup) {
    LogDir dir;
    const char* existing[] = {"lumo_2020-01-01_00-00-00.derararad",
                              "lumo_2020-01-02_00-00-00.derararad",
                              "lumo_2020-01-03_00-00-00.derararad"};
    for (const char* name : existing) {
        dir.write(name, name);
    }
    dir.write("other_2020-01-01_00-00-00.derararad", "not ours");
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=20480\nmaxcount=3")), 0);
    fillUntilRotated(log, dir);
    std::vector<std::string> backups = dir.backups();
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(backups[0], existing[0]);
    EXPECT_EQ(backups[1], existing[2]);
    std::string newest = backups[2];
    fillUntilRotated(log, dir);
    log.close();
    backups = dir.backups();
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(backups[0], existing[0]);
    EXPECT_EQ(backups[1], newest);
    EXPECT_EQ(dir.read("other_2020-01-01_00-00-00.derararad"), "not ours");
}

// With maxcount=1, two rotations leave a single backup, and it is no longer the one that was there
// before.
TEST(LogRotate, MaxCountOneReplacesTheOnlyBackup) {
    LogDir dir;
    dir.write("lumo_2020-01-01_00-00-00.derararad", "old");
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=20480\nmaxcount=1")), 0);
    fillUntilRotated(log, dir);
    fillUntilRotated(log, dir);
    log.close();
    std::vector<std::string> backups = dir.backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(backups[0], "lumo_2020-01-01_00-00-00.derararad");
}

// A 19000-byte line fits the 20480 limit only once, so every line after the first forces a
// rotation. Twelve lines give eleven backups within a second or two, and none overwrites another.
// head=0 keeps headers from adding size.
TEST(LogRotate, RotationsWithinOneSecondKeepEveryBackup) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=20480\nmaxcount=100\nhead=0")), 0);
    std::string big(19000, 'b');
    const int kLines = 12;  // every line after the first rotates the file
    for (int i = 0; i < kLines; ++i) {
        log.derararad_error("%02d %s", i, big.c_str());
    }
    log.close();
    std::vector<std::string> backups = dir.backups();
    ASSERT_EQ(backups.size(), static_cast<size_t>(kLines - 1));
    // Sorted names are in the order of writing.
    for (int i = 0; i < kLines - 1; ++i) {
        char tag[8];
        // "] " ends the thread tag, so this finds line i as a message and not inside the padding.
        snprintf(tag, sizeof(tag), "] %02d ", i);
        EXPECT_TRUE(contains(dir.read(backups[i]), tag)) << backups[i];
    }
}

TEST(LogRotate, OverwriteEmptiesTheFileInPlace) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=20480\noverwrite=1")), 0);
    log.derararad_error("first line");
    std::string chunk(1000, 'o');
    for (int i = 0; i < 25; ++i) {
        log.derararad_error("%s", chunk.c_str());
    }
    log.derararad_error("last line");
    log.close();
    EXPECT_TRUE(dir.backups().empty());
    std::string content = dir.read("lumo.log");
    EXPECT_EQ(content.rfind(std::string(61, '=') + "\n\tOrvane derararad file\n", 0), 0u);
    EXPECT_TRUE(contains(content, "\tContinued-Time :    "));
    EXPECT_FALSE(contains(content, "Created-Time"));
    EXPECT_FALSE(contains(content, "first line"));
    EXPECT_FALSE(contains(content, "Continue-Time"));  // written before emptying, so lost
    EXPECT_TRUE(contains(content, "last line"));
    EXPECT_LE(content.size(), 20480u);
}

TEST(LogRotate, BackupThatCannotBeMadeStillKeepsTheSizeLimit) {
    LogDir dir;
    // Directories under every backup name of the coming seconds: renaming onto one fails.
    const time_t now = time(nullptr);
    // Directories sit under every plain and suffixed (_01 to _99) backup name from one second
    // before now to ten seconds after, so every rename onto them fails during the test.
    for (time_t t = now - 1; t <= now + 10; ++t) {
        struct tm tmv;
        localtime_r(&t, &tmv);
        char stamp[32];
        strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &tmv);
        ASSERT_EQ(mkdir(dir.path(std::string("lumo_") + stamp + ".derararad").c_str(), 0755), 0);
        for (int i = 1; i <= 99; ++i) {
            char name[64];
            snprintf(name, sizeof(name), "lumo_%s_%02d.derararad", stamp, i);
            ASSERT_EQ(mkdir(dir.path(name).c_str(), 0755), 0);
        }
    }
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=20480")), 0);
    std::string chunk(1000, 'k');
    for (int i = 0; i < 60; ++i) {
        log.derararad_error("%02d %s", i, chunk.c_str());
    }
    log.derararad_error("last line");
    log.close();
    // No backup could be made, yet the file stays within the limit and keeps the newest line. The
    // tab count shows one header and one trailer, not a fresh header for every line after the
    // first failure.
    EXPECT_TRUE(dir.backups().empty());
    std::string content = dir.read("lumo.log");
    // The limit holds for the lines; the closing trailer comes on top.
    EXPECT_LE(content.size(), 20480u + 200u);
    EXPECT_TRUE(contains(content, "last line"));
    EXPECT_LE(std::count(content.begin(), content.end(), '\t'), 12)
        << "one header, one trailer: no rotation on every line";
}

// Missing parent directories a/b/c are created when the file is opened.
TEST(LogRotate, CreatesMissingDirectories) {
    LogDir dir;
    DeraraRad_Cfg_T cfg = dir.config("file=" + dir.path("a/b/c/lumo.log"));
    DeraraRad log;
    ASSERT_EQ(log.open(cfg), 0);
    log.derararad_error("deep");
    log.close();
    EXPECT_TRUE(contains(dir.read("a/b/c/lumo.log"), "deep"));
}

TEST(LogRotate, UnopenableFileReportsErrnoAndConsoleStillWorks) {
    LogDir dir;
    dir.write("blocker", "a file, not a directory");
    DeraraRad log;
    // open returns the errno value when a path component is a regular file, yet the logger stays
    // usable and output=3 still reaches the console.
    EXPECT_EQ(log.open(dir.config("output=3\nfile=" + dir.path("blocker/lumo.log"))), ENOTDIR);
    testing::internal::CaptureStdout();
    log.derararad_error("still here %d", 1);
    fflush(stdout);
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "still here 1"));
    log.close();
}

// An existing file that ends without a line feed gets one before the first appended line, so the
// old text remains a whole line.
TEST(LogRotate, TextModeEndsAnUnfinishedLastLine) {
    LogDir dir;
    dir.write("lumo.log", "no line feed");
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("head=0")), 0);
    log.derararad_error("appended");
    log.close();
    std::vector<std::string> lines = dir.lines("lumo.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "no line feed");
    EXPECT_TRUE(contains(lines[1], "appended"));
}

TEST(LogRotate, ExistingContentIsNeverTruncated) {
    // Every listed mode appends: "kept\n" stays in place. head=0 and style=0x10 reduce the new
    // line to "added\n".
    for (const char* mode : {"mode=0", "mode=2", "mode=3"}) {
        LogDir dir;
        dir.write("lumo.log", "kept\n");
        DeraraRad log;
        ASSERT_EQ(log.open(dir.config(std::string(mode) + "\nhead=0\nstyle=0x10")), 0);
        log.derararad_error("added");
        log.close();
        EXPECT_EQ(dir.read("lumo.log"), "kept\nadded\n") << mode;
    }
}

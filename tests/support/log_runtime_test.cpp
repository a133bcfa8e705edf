// The running logger: configuration changes, the process-wide instance, the call-site macros
// and several threads at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <chrono>
#include <thread>

#include "Lumo_Log.h"
#include "log_fixture.h"

using namespace LUMO_DERARARAD;
using lumo::test::LogDir;
using lumo::test::messageLines;

namespace {

// A steady clock the test moves by hand.
struct FakeClock {
    // The value is atomic because logging threads read it while the test thread advances it.
    std::atomic<long> now{1000};
    DeraraRad::Clock clock() {
        // The lambda captures this, so the FakeClock must outlive every use of the logger it is
        // given to.
        return [this] { return now.load(); };
    }
};

// Counts lines that contain part; each match adds the bool as 0 or 1.
size_t count(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : lines) {
        n += line.find(part) != std::string::npos;
    }
    return n;
}

}  // namespace

// A logger whose configuration check runs on a clock the test moves by hand.
class LogRuntimeClocked : public ::testing::Test {
protected:
    // The clock is installed before any test calls open.
    void SetUp() override { log.cfg_clock(clock.clock()); }

    // Members are destroyed in reverse order, so log goes before clock and never calls a dead
    // clock.
    LogDir dir;
    FakeClock clock;
    DeraraRad log;
};

TEST_F(LogRuntimeClocked, LevelChangeTakesEffectAfterTheInterval) {
    ASSERT_EQ(log.open(dir.config("level=warning")), 0);
    // touch sets the modification time seconds from now, so the change is noticed. maxsize and
    // file here are read but do not apply while running.
    dir.write("log.conf", "[logger]\nlevel=info\nstyle=0x1c\nmaxsize=100\nfile=elsewhere\n");
    dir.touch("log.conf", 5);

    clock.now += DERARARAD_CFGCHECK_TIME;  // not more than the interval yet
    log.derararad_info("early info");
    EXPECT_FALSE(log.derararad_enable(lgl_info));

    // One second past the interval, the check runs inside derararad_info itself, so "late info" is
    // already formatted under level=info.
    clock.now += 1;
    log.derararad_info("late info");  // the check comes before the decision to format
    EXPECT_TRUE(log.derararad_enable(lgl_info));
    EXPECT_FALSE(log.derararad_enable(lgl_debug));
    DeraraRad_Cfg_T live = log.config();
    EXPECT_EQ(live.level(), 15);
    EXPECT_EQ(live.console_level(), 15);
    EXPECT_EQ(live.style(), 0x1c);
    // Only output, level, flush and style follow the file while running.
    EXPECT_EQ(live.max_size(), DERARARAD_MAXSIZE);
    EXPECT_EQ(live.file_name(), dir.path("lumo.log"));
    log.close();

    std::vector<std::string> lines = dir.lines("lumo.log");
    EXPECT_EQ(count(lines, "early info"), 0u);
    // Exactly one line has "[INF]" followed directly by the thread tag: style 0x1c drops the
    // process tag, and only the late info line was written under it.
    EXPECT_EQ(count(lines, "[INF][Tx"), 1u);
    EXPECT_EQ(count(lines, "late info"), 1u);
}

TEST_F(LogRuntimeClocked, UnchangedFileIsNotReadAgain) {
    ASSERT_EQ(log.open(dir.config("level=warning")), 0);
    // New content under the old modification time is not noticed.
    struct stat st;
    // The old modification time is recorded so it can be restored after the content changes.
    stat(dir.path("log.conf").c_str(), &st);
    dir.write("log.conf", "[logger]\nlevel=all\n");
    // The offset from now puts the file's time back to the old value.
    dir.touch("log.conf", static_cast<int>(st.st_mtime - time(nullptr)));
    clock.now += 60;
    log.derararad_error("check");
    EXPECT_FALSE(log.derararad_enable(lgl_info));
    // Looked at again only once the next interval has passed.
    dir.touch("log.conf", 3);
    // The interval is counted from the previous check, not from the file change, so 5 seconds is
    // too soon and 11 in total is enough.
    clock.now += 5;
    log.derararad_error("too soon");
    EXPECT_FALSE(log.derararad_enable(lgl_info));
    clock.now += 6;
    log.derararad_error("now");
    EXPECT_TRUE(log.derararad_enable(lgl_info));
    log.close();
}

TEST(LogRuntime, DisabledCallSitesAlsoNoticeARaisedLevel) {
    LogDir dir;
    dir.write("log.conf", "[logger]\nlevel=warning\nflush=1\nfile=" + dir.path("lumo.log") + "\n");
    // The singleton reads section "logger" of log.conf; the fake clock is installed afterwards,
    // starting from the real time.
    ASSERT_EQ(DeraraRad_Singleton::open(dir.path("log.conf").c_str(), "logger"), 0);
    std::atomic<long> now{time(nullptr)};
    DeraraRad_Singleton::logger()->cfg_clock([&now] { return now.load(); });
    // The new content drops flush=1, so the explicit flush below is needed before reading.
    dir.write("log.conf", "[logger]\nlevel=debug\nfile=" + dir.path("lumo.log") + "\n");
    dir.touch("log.conf", 5);
    LUMO_DEBUG("Test::debug | %s", "too early");
    now += DERARARAD_CFGCHECK_TIME + 1;
    // Even while debug is disabled, the macro's enable test runs the check, raises the level and
    // then writes this line.
    LUMO_DEBUG("Test::debug | %s", "after the interval");
    DeraraRad_Singleton::logger()->flush();
    std::vector<std::string> lines = messageLines(dir.lines("lumo.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[DBG]"), std::string::npos);
    EXPECT_NE(lines[0].find("after the interval"), std::string::npos);
}

TEST_F(LogRuntimeClocked, ClockGoingBackwardsChecksAtOnce) {
    ASSERT_EQ(log.open(dir.config("level=warning")), 0);
    dir.write("log.conf", "[logger]\nlevel=all\n");
    dir.touch("log.conf", 5);
    // A clock that moves back an hour triggers a check at once; derararad_enable alone is enough
    // to apply level=all.
    clock.now -= 3600;
    EXPECT_TRUE(log.derararad_enable(lgl_trace));
    log.close();
}

TEST_F(LogRuntimeClocked, ConfigurationChangesWhileThreadsLog) {
    ASSERT_EQ(log.open(dir.config("level=all\nmaxsize=20480\nmaxcount=3")), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([this, &stop, t] {
            for (int i = 0; !stop.load(); ++i) {
                if (log.derararad_enable(lgl_info)) {
                    log.derararad_info("T%d | %d", t, i);
                }
                log.derararad_error("T%d | error %d", t, i);
            }
        });
    }
    const char* levels[] = {"warning", "all", "none", "debug"};
    for (int round = 0; round < 20; ++round) {
        dir.write("log.conf", std::string("[logger]\nstyle=") + (round % 2 ? "short" : "full") +
                                  "\nlevel=" + levels[round % 4] + "\n");
        dir.touch("log.conf", round + 1);
        // Each round passes the interval, and the sleep gives the threads time to run a check
        // against the new file.
        clock.now += DERARARAD_CFGCHECK_TIME + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread& th : threads) {
        th.join();
    }
    clock.now += DERARARAD_CFGCHECK_TIME + 1;
    // An explicit check applies the last round, which may have been written after the threads'
    // last calls. Round 19 has an odd number (short) and levels[3] (debug).
    log.check_config();
    EXPECT_EQ(log.config().level(), lgl_detail);
    EXPECT_EQ(log.config().style(), lgs_short);
    log.close();
    EXPECT_LE(dir.backups().size(), 3u);
}

TEST(LogRuntime, ProcessWideInstanceOpensOnce) {
    LogDir dir;
    // No process-wide logger exists until open succeeds.
    EXPECT_EQ(DeraraRad_Singleton::logger(), nullptr);
    dir.write("log.conf", "[logger]\nlevel=warning\nfile=" + dir.path("lumo.log") + "\n");
    EXPECT_EQ(DeraraRad_Singleton::open(dir.path("log.conf").c_str(), "logger"), 0);
    ASSERT_NE(DeraraRad_Singleton::logger(), nullptr);
    DeraraRad* first = DeraraRad_Singleton::logger();
    DeraraRad_Cfg_T other("other.log", "Other", 0);
    // A second open returns -1 and keeps the first instance and its settings.
    EXPECT_EQ(DeraraRad_Singleton::open(nullptr, nullptr, &other), -1);
    EXPECT_EQ(DeraraRad_Singleton::logger(), first);
    // The title defaults to "Running Information", and level=warning reads back as lgl_low.
    EXPECT_EQ(first->config().title(), "Running Information");
    EXPECT_EQ(first->config().level(), lgl_low);
    EXPECT_TRUE(Lumo_Singleton_T<DeraraRad>::instance().owned());
}

TEST(LogRuntime, RelativeFileNamesAreInTheWorkingDirectory) {
    LogDir dir;
    // The relative name "sub/rel.log" is resolved against the working directory at open, and the
    // missing "sub" is created.
    ASSERT_EQ(chdir(dir.dir().c_str()), 0);
    DeraraRad_Cfg_T cfg("sub/rel.log", "Rel", 0);
    EXPECT_EQ(DeraraRad_Singleton::open(nullptr, nullptr, &cfg), 0);
    LUMO_ERROR("Test::relative | %s", "here");
    DeraraRad_Singleton::logger()->flush();
    EXPECT_NE(dir.read("sub/rel.log").find("Test::relative | here"), std::string::npos);
    // The working directory is moved out of the test directory once the check is done.
    ASSERT_EQ(chdir("/"), 0);
}

// With no logger, the macros skip their argument expressions entirely, and the tracer writes
// nothing.
TEST(LogRuntime, MacrosDoNothingWithoutALogger) {
    int evaluated = 0;
    LUMO_ERROR("%d", ++evaluated);
    LUMO_INFO("%d", ++evaluated);
    LUMO_TRACE("%d", ++evaluated);
    { LUMO_FUNC_TRACER("Test::scope"); }
    EXPECT_FALSE(LUMO_LOG_ENABLED(lgl_error));
    EXPECT_EQ(evaluated, 0);
}

TEST(LogRuntime, MacrosFormatOnlyEnabledLevels) {
    LogDir dir;
    dir.write("log.conf", "[logger]\nlevel=warning\nflush=1\nfile=" + dir.path("lumo.log") + "\n");
    ASSERT_EQ(DeraraRad_Singleton::open(dir.path("log.conf").c_str(), "logger"), 0);
    int evaluated = 0;
    // Disabled levels never evaluate their arguments; the enabled LUMO_WARN evaluates its argument
    // exactly once, leaving evaluated at 1.
    LUMO_INFO("Test::info | %d", ++evaluated);
    LUMO_DEBUG("Test::debug | %d", ++evaluated);
    { LUMO_FUNC_TRACER("Test::quiet"); }
    EXPECT_EQ(evaluated, 0);
    EXPECT_FALSE(LUMO_LOG_ENABLED(lgl_info));
    EXPECT_TRUE(LUMO_LOG_ENABLED(lgl_warning));
    LUMO_WARN("Test::warn | %d", ++evaluated);
    // "100%" is passed as a %s argument, so its percent sign is never read as a format directive.
    LUMO_ERROR("Test::error | %s", "100%");
    EXPECT_EQ(evaluated, 1);
    std::vector<std::string> lines = messageLines(dir.lines("lumo.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[WAN]"), std::string::npos);
    EXPECT_NE(lines[0].find("] Test::warn | 1"), std::string::npos);
    EXPECT_NE(lines[1].find("] Test::error | 100%"), std::string::npos);
}

TEST(LogRuntime, FunctionTracerAtTraceLevel) {
    LogDir dir;
    // level=0xff lets trace lines through; flush=1 makes each line visible without a flush call.
    dir.write("log.conf", "[logger]\nlevel=0xff\nflush=1\nfile=" + dir.path("lumo.log") + "\n");
    ASSERT_EQ(DeraraRad_Singleton::open(dir.path("log.conf").c_str(), "logger"), 0);
    {
        // The tracer writes "enter." when constructed and "leave." when its scope ends, around the
        // line logged inside it.
        LUMO_FUNC_TRACER("Test::scope");
        LUMO_TRACE("Test::scope | inside");
    }
    std::vector<std::string> lines = messageLines(dir.lines("lumo.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(\[TRC\].* Test::scope \| enter\.$)")));
    EXPECT_NE(lines[1].find("Test::scope | inside"), std::string::npos);
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"(\[TRC\].* Test::scope \| leave\.$)")));
}

TEST(LogRuntime, ThreadsNeverInterleaveLinesAcrossRotations) {
    LogDir dir;
    DeraraRad log;
    // maxcount=1000 keeps every backup, so all lines written across the rotations can still be
    // read back.
    ASSERT_EQ(log.open(dir.config("maxsize=20480\nmaxcount=1000\nlevel=all")), 0);
    const int kThreads = 4;
    const int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            // Each thread uses its own letter ('a' to 'd') and pad length (100, 137, 174, 211) so
            // a mixed line would stand out.
            std::string pad(100 + 37 * t, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                log.derararad_info("T%d | %04d %s", t, i, pad.c_str());
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    log.close();
    std::vector<std::string> files = dir.backups();
    files.push_back("lumo.log");
    // Each whole line must match: a bracketed time, INF, the process and thread tags, the thread
    // number, a four-digit count and a pad of letters a to d.
    std::regex line(R"(\[[^\]]+\]\[INF\]\[Px[0-9a-f]+\]\[Tx[0-9a-f]+\] T(\d) \| \d{4} ([a-d])+)");
    size_t total = 0;
    for (const std::string& file : files) {
        for (const std::string& l : messageLines(dir.lines(file))) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            // m[2] holds the last letter of the pad, which must be thread t's letter 'a'+t.
            EXPECT_EQ(m[2].str()[0], 'a' + (m[1].str()[0] - '0'));
            ++total;
        }
    }
    // 4 threads × 400 lines = 1600 lines across all files means no line was lost at any rotation.
    EXPECT_EQ(total, static_cast<size_t>(kThreads * kLines));
    EXPECT_GT(files.size(), 5u);
}

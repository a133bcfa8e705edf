// Line format, levels, filters, header and trailer of one logger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>

#include "DeraraRad_Util.h"
#include "Lumo_Singleton.h"
#include "log_fixture.h"

using namespace LUMO_DERARARAD;
using lumo::test::LogDir;
using lumo::test::messageLines;

namespace {

// Formats v as lowercase hex with at least four digits, so 0x1a gives "001a" while 0x12345 keeps
// all five digits; this matches the width of the Px and Tx tags in a line.
std::string hex4(unsigned long v) {
    char buf[32];
    snprintf(buf, sizeof(buf), "%04lx", v);
    return buf;
}

// Regex for a bracketed long timestamp: three two-digit date fields joined by '/', a dash,
// hh:mm:ss, a space and three more digits.
const char kLongTime[] = R"(\[\d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d\d\d\])";

}  // namespace

// With an empty config body, a line is: the long time, the level tag, "Px" plus the hex process
// id, "Tx" plus the hex thread id, a space, then the text. The '|' in the pattern is escaped
// because it is a regex metacharacter.
TEST(LogFormat, DefaultLine) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("")), 0);
    log.derararad_error("Foo::bar | rc:%d name:%s", -5, "x");
    log.close();
    std::string content = dir.read("lumo.log");
    std::string expected = std::string(kLongTime) + R"(\[ERR\]\[Px)" + hex4(::getpid()) +
                           R"(\]\[Tx)" + hex4(thr_self()) + R"(\] Foo::bar \| rc:-5 name:x\n)";
    EXPECT_TRUE(std::regex_search(content, std::regex(expected))) << content;
    // The thread tag is built from thr_self(), so this ties it to the kernel thread id that
    // gettid() returns.
    EXPECT_EQ(thr_self(), static_cast<unsigned long>(gettid()));
}

// One table row: the style bits passed to derararad_msg_i, an optional subject, the message text,
// and a pattern for the whole file content written with placeholder letters.
struct StyleCase {
    int style;
    const char* subject;
    const char* text;
    const char* pattern;  // whole line, "T" standing for the long time
};

class LogStyles : public ::testing::TestWithParam<StyleCase> {};

// head=0 keeps the header out, so regex_match can require that the file holds exactly the one line
// written at warning level.
TEST_P(LogStyles, Line) {
    const StyleCase& c = GetParam();
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("head=0")), 0);
    log.derararad_msg_i(c.subject, lgl_warning, c.style, c.text);
    log.close();
    std::string pattern =
        std::regex_replace(std::string(c.pattern), std::regex("T"), std::string(kLongTime));
    pattern = std::regex_replace(pattern, std::regex("H"), R"(\[\d\d:\d\d:\d\d \d\d\d\])");
    pattern = std::regex_replace(pattern, std::regex("P"), R"(\[Px[0-9a-f]{4,}\])");
    pattern = std::regex_replace(pattern, std::regex("I"), R"(\[Tx[0-9a-f]{4,}\])");
    std::string content = dir.read("lumo.log");
    EXPECT_TRUE(std::regex_match(content, std::regex(pattern))) << c.style << ": " << content;
}

// Rows that omit lgs_crlf get no line feed ("bare", "no feed"). lgs_short uses the short time H,
// drops the process tag and pads the subject to eight characters ("Engine" plus two spaces).
// lgs_long cuts "LongSubjectName" to "LongSubj". A null subject prints nothing, even with
// lgs_subject set. Empty text still gives one line feed.
INSTANTIATE_TEST_SUITE_P(
    Table, LogStyles,
    ::testing::Values(StyleCase{lgs_default, nullptr, "text", R"(T\[WAN\]PI text\n)"},
                      StyleCase{lgs_all, nullptr, "text", R"(T\[WAN\]PI text\n)"},
                      StyleCase{lgs_short, "Engine", "text", R"(H\[WAN\]I\[Engine  \] text\n)"},
                      StyleCase{lgs_long, "LongSubjectName", "text",
                                R"(T\[WAN\]PI\[LongSubj\] text\n)"},
                      StyleCase{lgs_time | lgs_time_hms | lgs_crlf, nullptr, "t", R"(T t\n)"},
                      StyleCase{lgs_level | lgs_crlf, nullptr, "text", R"(\[WAN\] text\n)"},
                      StyleCase{lgs_subject | lgs_crlf, nullptr, "no subject", R"(no subject\n)"},
                      StyleCase{lgs_crlf, nullptr, "text", R"(text\n)"},
                      // A line feed or carriage return already there is not doubled.
                      StyleCase{lgs_crlf, nullptr, "text\n", R"(text\n)"},
                      StyleCase{lgs_crlf, nullptr, "text\r", R"(text\r)"},
                      StyleCase{lgs_crlf, nullptr, "", R"(\n)"},
                      StyleCase{lgs_none, nullptr, "bare", R"(bare)"},
                      StyleCase{lgs_level, nullptr, "no feed", R"(\[WAN\] no feed)"}));

// level_str needs no open file. Every named level maps to its three-letter tag; the value 3 gives
// "WAN", and 512 and lgl_all both fall through to "UNK".
TEST(LogFormat, LevelTags) {
    DeraraRad log;
    const std::pair<int, const char*> cases[] = {
        {lgl_crit, "CRT"},    {lgl_error, "ERR"}, {lgl_warning, "WAN"}, {lgl_info, "INF"},
        {lgl_verbose, "VBS"}, {lgl_debug, "DBG"}, {lgl_perf, "PRF"},    {lgl_trace, "TRC"},
        {lgl_spec, "SPK"},    {3, "WAN"},         {512, "UNK"},         {lgl_all, "UNK"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(log.level_str(c.first), c.second) << c.first;
    }
}

// level=warning lets warning and the more severe crit through but not info; derararad_enable
// answers the same question without writing.
TEST(LogFormat, LevelFiltering) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("level=warning")), 0);
    EXPECT_FALSE(log.derararad_enable(lgl_info));
    EXPECT_TRUE(log.derararad_enable(lgl_warning));
    EXPECT_TRUE(log.derararad_enable(lgl_crit));
    log.derararad_info("info %d", 1);
    log.derararad_debug("debug %d", 2);
    log.derararad_trace("trace %d", 3);
    log.derararad_warn("warn %d", 4);
    log.derararad_msg_i(lgl_crit, "crit");
    log.close();
    std::vector<std::string> lines = messageLines(dir.lines("lumo.log"));
    // Only the warning and the crit line remain, in the order they were called; info, debug and
    // trace leave nothing behind.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[WAN]"), std::string::npos);
    EXPECT_NE(lines[0].find("warn 4"), std::string::npos);
    EXPECT_NE(lines[1].find("[CRT]"), std::string::npos);
}

// output=0 overrides level=all: even error is disabled. The file stays empty, so no header is
// written either.
TEST(LogFormat, NoOutputDisablesEverything) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("output=0\nlevel=all")), 0);
    EXPECT_FALSE(log.derararad_enable(lgl_error));
    log.derararad_error("never");
    log.close();
    EXPECT_EQ(dir.read("lumo.log"), "");
}

// A 30000-character argument is cut. The first line plus its line feed comes to exactly
// DERARARAD_MAXMSGLEN bytes, so the cut leaves room for the feed. The second line shows the next
// message still starts on its own line.
TEST(LogFormat, LongMessagesAreCutAndStillEndTheLine) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("head=0")), 0);
    std::string huge(30000, 'x');
    log.derararad_error("%s", huge.c_str());
    log.derararad_error("next");
    log.close();
    std::vector<std::string> lines = dir.lines("lumo.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size() + 1, DERARARAD_MAXMSGLEN);
    EXPECT_NE(lines[1].find("next"), std::string::npos);
}

struct FilterCase {
    const char* config;
    const char* text;
    bool written;
};

class LogFilters : public ::testing::TestWithParam<FilterCase> {};

// The message text is matched against the include and exclude words as substrings ("Engine::up"
// contains "Engine"). Row three shows exclude winning over include. Words are split on ';', ','
// and spaces, so "Cx" matches "xCxx". Case counts. A list made only of separators acts as if no
// include list were given.
TEST_P(LogFilters, IncludeExclude) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config(GetParam().config)), 0);
    log.derararad_error("%s", GetParam().text);
    log.close();
    EXPECT_EQ(messageLines(dir.lines("lumo.log")).size(), GetParam().written ? 1u : 0u)
        << GetParam().config << " / " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogFilters,
    ::testing::Values(FilterCase{"include=Engine\nexclude=secret", "Engine::up | ok", true},
                      FilterCase{"include=Engine\nexclude=secret", "Skin::load | ok", false},
                      FilterCase{"include=Engine\nexclude=secret", "Engine | a secret", false},
                      FilterCase{"exclude=noisy", "a noisy line", false},
                      FilterCase{"exclude=noisy", "a quiet line", true},
                      FilterCase{"include=A; B , Cx", "xCxx", true},
                      FilterCase{"include=engine", "Engine", false},  // case counts
                      FilterCase{"include=;,", "anything", true}));

// Filter words are checked against the subject too. "Net" passes include though its text lacks
// "Net"; "Disk" is excluded though its text contains "Net"; "Other" matches neither and is
// dropped. lgs_crlf alone makes each line its text plus a line feed.
TEST(LogFormat, SubjectFilterWords) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("include=Net\nexclude=Disk")), 0);
    log.derararad_msg_i("Net", lgl_error, lgs_crlf, "by subject");
    log.derararad_msg_i("Disk", lgl_error, lgs_crlf, "Net excluded by subject");
    log.derararad_msg_i("Other", lgl_error, lgs_crlf, "dropped");
    log.close();
    std::string content = dir.read("lumo.log");
    EXPECT_NE(content.find("by subject\n"), std::string::npos);
    EXPECT_EQ(content.find("excluded"), std::string::npos);
    EXPECT_EQ(content.find("dropped"), std::string::npos);
}

// The whole file must match. A rule of 61 '=' opens the header; the title goes into Subject; the
// time has the long shape without brackets; Application, Module and Version are empty; the PID
// appears in decimal and hex. The trailer repeats the title with End-Time. ".*" does not cross a
// line feed, so it only covers the message line's prefix.
TEST(LogFormat, HeaderAndTrailer) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("title=Panel Run")), 0);
    log.derararad_error("between");
    log.close();
    std::string rule(61, '=');
    std::string pid = std::to_string(::getpid());
    std::string t = R"(\d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d\d\d)";
    std::string expected = rule + "\n\tOrvane derararad file\n\tSubject :    Panel Run\n" +
                           "\tCreated-Time :    " + t + "\n\tApplication:   \n\tModule:        \n" +
                           "\tPID: " + pid + R"( \(0x)" + hex4(::getpid()) + R"(\) Version: )" +
                           "\n" + rule + "\n" + ".*between\n" + rule +
                           "\n\tPanel Run End-Time: " + t + "\n\tPID: " + pid + R"( \(0x)" +
                           hex4(::getpid()) + R"(\))" + "\n" + rule + "\n";
    std::string content = dir.read("lumo.log");
    EXPECT_TRUE(std::regex_match(content, std::regex(expected))) << content;
}

// Either head=0 or style=none suppresses the header and trailer. This is checked by the absence of
// any '=' from their rules; the message "only" has none of its own.
TEST(LogFormat, NoHeaderWithoutHeadOrDecoration) {
    for (const char* body : {"head=0", "style=none"}) {
        LogDir dir;
        DeraraRad log;
        ASSERT_EQ(log.open(dir.config(body)), 0);
        log.derararad_error("only");
        log.close();
        EXPECT_EQ(dir.read("lumo.log").find('='), std::string::npos) << body;
    }
}

// output=3 writes to both file and console. console_level=2 lets the error through to stdout but
// not the info, while the file's level=debug keeps both. fflush pushes anything still buffered in
// stdout into the capture before it is read.
TEST(LogFormat, ConsoleHasItsOwnLevel) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("output=3\nlevel=debug\nconsole_level=2\nhead=0")), 0);
    testing::internal::CaptureStdout();
    log.derararad_error("to both");
    log.derararad_info("file only");
    fflush(stdout);
    std::string console = testing::internal::GetCapturedStdout();
    log.close();
    EXPECT_NE(console.find("] to both\n"), std::string::npos);
    EXPECT_EQ(console.find("file only"), std::string::npos);
    EXPECT_EQ(messageLines(dir.lines("lumo.log")).size(), 2u);
}

// output=2 sends lines to the console only, and the file is not even created.
TEST(LogFormat, ConsoleOnlyWritesNoFile) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("output=2")), 0);
    testing::internal::CaptureStdout();
    log.derararad_error("console");
    fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("console"), std::string::npos);
    log.close();
    EXPECT_FALSE(std::ifstream(dir.path("lumo.log")).good());
}

// Each byte of the file is XORed with 0x5a to recover the plain text. style=0x10 with head=0
// leaves just the text and a line feed, followed by one NUL byte, for 8 bytes in all.
TEST(LogFormat, ScrambledLines) {
    LogDir dir;
    DeraraRad_Cfg_T cfg = dir.config("head=0\nstyle=0x10");
    cfg.encrypt(0x15a);
    DeraraRad log;
    ASSERT_EQ(log.open(cfg), 0);
    log.derararad_error("secret");
    log.close();
    std::string content = dir.read("lumo.log");
    for (char& c : content) {
        c = static_cast<char>(c ^ 0x5a);
    }
    EXPECT_EQ(content, std::string("secret\n\0", 8));
}

// Without a flush setting, an info line stays buffered and the file reads empty. A warning writes
// out everything buffered so far, the earlier info included, giving 2 lines. A debug line waits
// again until flush() is called.
TEST(LogFormat, FlushOnErrorAndWarningOnly) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("level=all\nhead=0")), 0);
    log.derararad_info("buffered");
    EXPECT_EQ(dir.read("lumo.log"), "");
    log.derararad_warn("flushed");
    EXPECT_EQ(messageLines(dir.lines("lumo.log")).size(), 2u);
    log.derararad_debug("buffered again");
    EXPECT_EQ(messageLines(dir.lines("lumo.log")).size(), 2u);
    log.flush();
    EXPECT_EQ(messageLines(dir.lines("lumo.log")).size(), 3u);
    log.close();
}

// flush=1 writes every line at once, whatever its level.
TEST(LogFormat, FlushAlwaysWritesEveryLine) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("level=all\nhead=0\nflush=1")), 0);
    log.derararad_info("at once");
    EXPECT_EQ(messageLines(dir.lines("lumo.log")).size(), 1u);
    log.close();
}

// subject(0x1f) right-aligns the lowercase hex number in eight characters. With subjects=0x5,
// indices 0 and 2 are on, 1 and 31 are off, and 32 and 40 report on; a string subject always
// reports on. write_bound writes 80 of the given character and a line feed; write copies bytes
// unformatted. head=0 keeps the file to exactly these.
TEST(LogFormat, SubjectsBoundsAndRawWrites) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("subjects=0x5\nhead=0")), 0);
    char buf[16];
    EXPECT_STREQ(log.subject(0x1f, buf, sizeof(buf)), "      1f");
    const std::pair<int, bool> outputs[] = {{0, true},   {1, false}, {2, true},
                                            {31, false}, {32, true}, {40, true}};
    for (const auto& o : outputs) {
        EXPECT_EQ(log.sub_output(o.first), o.second) << o.first;
    }
    EXPECT_TRUE(log.sub_output("anything"));
    EXPECT_EQ(log.write_bound('-'), 0);
    EXPECT_EQ(log.write("raw\n", 4), 0);
    log.close();
    EXPECT_EQ(dir.read("lumo.log"), std::string(80, '-') + "\nraw\n");
}

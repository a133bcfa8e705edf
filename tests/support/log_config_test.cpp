// Configuration defaults, setters and the configuration-file reader, including bad files.
#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>

#include <memory>

#include "DeraraRad_Cfg.h"
#include "FinishesWithin.h"
#include "log_fixture.h"

using namespace LUMO_DERARARAD;
using lumo::test::LogDir;

namespace {

// The values every configuration starts with. Tests that feed bad or missing files use them to
// show that nothing was changed.
void expectDefaults(const DeraraRad_Cfg_T& cfg) {
    EXPECT_EQ(cfg.max_size(), 10485760u);
    EXPECT_EQ(cfg.max_count(), 20);
    EXPECT_EQ(cfg.output(), lgo_file);
    EXPECT_EQ(cfg.level(), lgl_low);
    EXPECT_EQ(cfg.console_level(), lgl_low);
    EXPECT_EQ(cfg.style(), lgs_all);
    EXPECT_EQ(cfg.filter(), -1);
    EXPECT_FALSE(cfg.overwrite());
    EXPECT_FALSE(cfg.flush_always());
    EXPECT_TRUE(cfg.has_head());
    EXPECT_EQ(cfg.mode(), lgm_text);
    EXPECT_EQ(cfg.locale(), ".ACP");
    EXPECT_EQ(cfg.charset(), lgc_auto);
    EXPECT_EQ(cfg.title(), "Test Log");
    EXPECT_TRUE(cfg.includes().empty());
    EXPECT_TRUE(cfg.excludes().empty());
}

}  // namespace

// The log file name comes from the constructor. The section defaults to "derararadger", and
// cfg_file and start_time stay empty until a configuration file is read.
TEST(LogConfig, ConstructorDefaults) {
    DeraraRad_Cfg_T cfg("a.log", "Test Log", lgm_text);
    expectDefaults(cfg);
    EXPECT_EQ(cfg.file_name(), "a.log");
    EXPECT_EQ(cfg.section(), "derararadger");
    EXPECT_EQ(cfg.cfg_file(), "");
    EXPECT_EQ(cfg.start_time(), 0);
    // Binary files carry no decoration.
    EXPECT_EQ(DeraraRad_Cfg_T("a", "t", lgm_binary).style(), lgs_none);
    EXPECT_EQ(DeraraRad_Cfg_T("a", "t", lgm_binary_ow).style(), lgs_none);
    EXPECT_EQ(DeraraRad_Cfg_T("a", "t", lgm_text_ow).style(), lgs_all);
}

// A max_count of 0 or below is ignored, leaving 20. Setting the level also sets the console level.
// A copy keeps both values.
TEST(LogConfig, Setters) {
    DeraraRad_Cfg_T cfg("a.log", "t", 0);
    cfg.max_count(0);
    cfg.max_count(-3);
    EXPECT_EQ(cfg.max_count(), 20);
    cfg.max_count(5);
    EXPECT_EQ(cfg.max_count(), 5);
    cfg.level(lgl_debug);
    EXPECT_EQ(cfg.console_level(), lgl_debug);
    DeraraRad_Cfg_T copy(cfg);
    EXPECT_EQ(copy.level(), lgl_debug);
    EXPECT_EQ(copy.max_count(), 5);
}

struct WordCase {
    const char* text;
    int expected;
};

class LogLevelWords : public ::testing::TestWithParam<WordCase> {};

// Each word or number is written as "level=" in a generated file. The console level must follow
// the level whenever no console_level key is given.
TEST_P(LogLevelWords, LevelAndConsoleFollow) {
    LogDir dir;
    DeraraRad_Cfg_T cfg = dir.config(std::string("level=") + GetParam().text);
    EXPECT_EQ(cfg.level(), GetParam().expected) << GetParam().text;
    EXPECT_EQ(cfg.console_level(), GetParam().expected) << GetParam().text;
}

// Numbers take C prefixes: "0x20" is read as hex and "010", with its leading zero, as octal,
// giving 8. Quoted words are not recognised, so "\"debug\"" keeps the starting level of 7, the
// same value as "low".
INSTANTIATE_TEST_SUITE_P(
    Table, LogLevelWords,
    ::testing::Values(WordCase{"debug", 63}, WordCase{"DEBUG", 63}, WordCase{"detail", 63},
                      WordCase{"0x20", 32}, WordCase{"none", 0}, WordCase{"0", 0},
                      WordCase{"warning", 7}, WordCase{"low", 7}, WordCase{"Info", 15},
                      WordCase{"medium", 15}, WordCase{"normal", 15}, WordCase{"all", -1},
                      WordCase{"full", -1}, WordCase{"12", 12}, WordCase{"010", 8},
                      WordCase{"-1", -1},
                      // Neither a number nor a word: the level stays as it was.
                      WordCase{"verbose!", 7}, WordCase{"\"debug\"", 7}));

class LogStyleWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(LogStyleWords, Style) {
    LogDir dir;
    EXPECT_EQ(dir.config(std::string("style=") + GetParam().text).style(), GetParam().expected)
        << GetParam().text;
}

// "junk" leaves the default of 255, the same value "all" gives; "none" maps to 256.
INSTANTIATE_TEST_SUITE_P(Table, LogStyleWords,
                         ::testing::Values(WordCase{"short", 61}, WordCase{"simple", 61},
                                           WordCase{"long", 126}, WordCase{"Normal", 126},
                                           WordCase{"all", 255}, WordCase{"full", 255},
                                           WordCase{"none", 256}, WordCase{"0x10", 16},
                                           WordCase{"20", 20}, WordCase{"junk", 255}));

class LogMaxSize : public ::testing::TestWithParam<WordCase> {};

// Readable sizes below 20480 are raised to 20480, with "-5" treated the same way. Unreadable text
// keeps the default 10485760 (10 × 1048576).
TEST_P(LogMaxSize, RaisedToOneMessage) {
    LogDir dir;
    EXPECT_EQ(static_cast<int>(dir.config(std::string("maxsize=") + GetParam().text).max_size()),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LogMaxSize,
                         ::testing::Values(WordCase{"100", 20480}, WordCase{"-5", 20480},
                                           WordCase{"20480", 20480}, WordCase{"0x100000", 1048576},
                                           WordCase{"abc", 10485760}));

// An explicit console_level is kept whatever its position relative to level. "full" sets only the
// console level, to -1. "error" is not recognised, so the console level follows level and becomes
// 63.
TEST(LogConfig, ConsoleLevelOfItsOwn) {
    LogDir dir;
    DeraraRad_Cfg_T cfg = dir.config("console_level=2\nlevel=debug");
    EXPECT_EQ(cfg.level(), 63);
    EXPECT_EQ(cfg.console_level(), 2);
    EXPECT_EQ(dir.config("console_level=full").console_level(), -1);
    EXPECT_EQ(dir.config("console_level=full").level(), 7);
    EXPECT_EQ(dir.config("level=debug\nconsole_level=error").console_level(), 63);
}

// Lists split on ";" and ",", are trimmed and drop empty items, so "Engine; Skin ,," gives two
// names. Reading a file also records its path and a nonzero modification time.
TEST(LogConfig, EveryKey) {
    LogDir dir;
    DeraraRad_Cfg_T cfg = dir.config(
        "output=3\nsubjects=0x3\nmaxsize=40000\noverwrite=1\nflush=1\nmaxcount=3\nmode=2\n"
        "head=0\nlocale=C\ncharset=2\ntitle=Panel Log\nfile=/tmp/x/y.log\n"
        "include=Engine; Skin ,,\nexclude=secret");
    EXPECT_EQ(cfg.output(), 3);
    EXPECT_EQ(cfg.filter(), 3);
    EXPECT_EQ(cfg.max_size(), 40000u);
    EXPECT_TRUE(cfg.overwrite());
    EXPECT_TRUE(cfg.flush_always());
    EXPECT_EQ(cfg.max_count(), 3);
    EXPECT_EQ(cfg.mode(), 2);
    EXPECT_FALSE(cfg.has_head());
    EXPECT_EQ(cfg.locale(), "C");
    EXPECT_EQ(cfg.charset(), lgc_wchar);
    EXPECT_EQ(cfg.title(), "Panel Log");
    EXPECT_EQ(cfg.file_name(), "/tmp/x/y.log");
    EXPECT_EQ(cfg.includes(), (std::vector<std::string>{"Engine", "Skin"}));
    EXPECT_EQ(cfg.excludes(), (std::vector<std::string>{"secret"}));
    EXPECT_EQ(cfg.cfg_file(), dir.path("log.conf"));
    EXPECT_NE(cfg.cfg_mtime(), 0);
}

// Values outside their accepted range are dropped, leaving the previous value.
TEST(LogConfig, OutOfRangeValuesIgnored) {
    LogDir dir;
    DeraraRad_Cfg_T cfg = dir.config("charset=5\nmode=7\nmaxcount=0");
    EXPECT_EQ(cfg.charset(), lgc_auto);
    EXPECT_EQ(cfg.mode(), 0);
    EXPECT_EQ(cfg.max_count(), 20);
}

// Keys absent from the file leave values set by the program unchanged. A nonzero overwrite such as
// 2 counts as true, and "0x0" counts as false.
TEST(LogConfig, OverwriteAndFlushAlwaysFollowTheFileOnlyWhereItHasThem) {
    LogDir dir;
    DeraraRad_Cfg_T cfg("a.log", "t", 0);
    cfg.flush_always(true);
    // No file, or a file without the keys: what the program set stands.
    cfg.read_config("logger", dir.path("missing.conf").c_str());
    EXPECT_TRUE(cfg.flush_always());
    EXPECT_FALSE(cfg.overwrite());
    dir.write("log.conf", "[logger]\nlevel=debug\n");
    cfg.read_config("logger", dir.path("log.conf").c_str());
    EXPECT_TRUE(cfg.flush_always());
    EXPECT_FALSE(cfg.overwrite());
    // Keys in the file rule, both ways.
    dir.write("log.conf", "[logger]\nflush=0x0\noverwrite=2\n");
    // Null section and path reuse those of the last call, so this rereads "log.conf" under
    // "[logger]".
    cfg.read_config(nullptr, nullptr);
    EXPECT_FALSE(cfg.flush_always());
    EXPECT_TRUE(cfg.overwrite());
    dir.write("log.conf", "[logger]\nflush=1\noverwrite=0\n");
    cfg.read_config(nullptr, nullptr);
    EXPECT_TRUE(cfg.flush_always());
    EXPECT_FALSE(cfg.overwrite());
}

// The section is found in any letter case with blanks around the brackets, and keys too match in
// any case. The first matching key wins, so "info" gives 15. Quotes are kept in the text. An empty
// value counts as absent, so the file name stays "keep.log".
TEST(LogConfig, SectionsKeysCommentsAndQuotes) {
    LogDir dir;
    dir.write("log.conf",
              "level=debug\n"                 // before any section: not ours
              "[other]\nlevel=all\n"          // another section
              "  [LOGGER]  \n"                // ours, any case, blanks around
              "# level=none\n; level=none\n"  // comments
              "LEVEL = info \n"               // the first match wins
              "level=debug\n"
              "title=\"a=b\"\n"  // quotes may hold "=" and stay in the text
              "file=\n"          // empty: absent
              "[logger2]\nstyle=none\n");
    DeraraRad_Cfg_T cfg("keep.log", "t", 0);
    EXPECT_EQ(cfg.read_config("logger", dir.path("log.conf").c_str()), 0);
    EXPECT_EQ(cfg.level(), 15);
    EXPECT_EQ(cfg.title(), "\"a=b\"");
    EXPECT_EQ(cfg.file_name(), "keep.log");
    EXPECT_EQ(cfg.style(), 255);
}

// A missing path and a directory both return nonzero and leave the defaults untouched, including a
// cfg_mtime of 0.
TEST(LogConfig, MissingFileKeepsDefaults) {
    LogDir dir;
    DeraraRad_Cfg_T cfg("a.log", "Test Log", 0);
    EXPECT_NE(cfg.read_config("logger", dir.path("nothing.conf").c_str()), 0);
    expectDefaults(cfg);
    EXPECT_EQ(cfg.cfg_mtime(), 0);
    // A directory is not a configuration file either.
    EXPECT_NE(cfg.read_config("logger", dir.dir().c_str()), 0);
    expectDefaults(cfg);
}

// The fixture, the configuration and the result are held by shared pointers captured by value, so
// the closure co-owns them and does not depend on this frame's locals.
TEST(LogConfig, FifoIsNotWaitedOn) {
    auto dir = std::make_shared<LogDir>();
    const std::string fifo = dir->path("log.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    auto cfg = std::make_shared<DeraraRad_Cfg_T>("a.log", "Test Log", 0);
    auto rc = std::make_shared<int>(0);
    ASSERT_TRUE(lumo::test::finishesWithin(
        3000, [dir, cfg, rc, fifo] { *rc = cfg->read_config("logger", fifo.c_str()); }));
    EXPECT_NE(*rc, 0);
    expectDefaults(*cfg);
}

class LogGarbageConfig : public ::testing::TestWithParam<std::string> {};

// Whatever the file holds, the configuration must come out exactly as constructed.
TEST_P(LogGarbageConfig, GivesDefaults) {
    LogDir dir;
    dir.write("log.conf", GetParam());
    DeraraRad_Cfg_T cfg("a.log", "Test Log", 0);
    cfg.read_config("logger", dir.path("log.conf").c_str());
    expectDefaults(cfg);
    EXPECT_EQ(cfg.file_name(), "a.log");
}

// The size minus one keeps the embedded NUL bytes and drops only the final terminator; building a
// string from the pointer alone would stop at the first NUL.
const char kNulBytes[] = "[logger]\nle\0vel=debug\nlevel\0=debug\n";

// A fixed seed makes the junk the same on every run. Every "=" is replaced, so no line can be read
// as a key.
std::string binaryJunk(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string junk(size, '\0');
    for (char& c : junk) {
        c = static_cast<char>(rng() & 0xff);
    }
    // Keep the junk from spelling a valid key by accident.
    for (char& c : junk) {
        if (c == '=') {
            c = '-';
        }
    }
    return junk;
}

// Each string is a complete file body: random bytes, overlong lines and numbers, lines without
// "=", unbalanced quotes, empty keys, an unclosed header and NUL or control bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, LogGarbageConfig,
    ::testing::Values(
        binaryJunk(1, 65536), "[logger]\n" + binaryJunk(2, 4096),
        // The tail of an overlong line is not a line of its own.
        "[logger]\n" + std::string(5000, 'x') + "level=debug\n",
        "[logger]\nlevel=" + std::string(5000, '9') + "\n",
        "[logger]\n" + std::string(2000, '[') + "\n",
        "[logger]\nlevel\nstyle none\nmaxsize:100\n",                      // no "="
        "[logger]\nlevel=\"debug\nstyle='none\ninclude=\nexclude= ;, \n",  // unbalanced quotes, no
                                                                           // words
        "[logger]\nlevel='de=bug'\nstyle=\"=\"\n", "[logger]\n=debug\n==\n=\n",
        "[logger\nlevel=debug\n",                       // unterminated section
        std::string(kNulBytes, sizeof(kNulBytes) - 1),  // NUL bytes
        "[logger]\r\nlevel=\x01\x02\r\nstyle=\t\r\n", "\xef\xbb\xbf[logger]\n[]\n[\n]\n",
        "[logger]\nmaxsize=99999999999999999999999\nlevel=x0\nhead=\n"));

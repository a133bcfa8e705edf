// Helpers of the logger: tables of cases.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "DeraraRad_Util.h"
#include "log_fixture.h"

using namespace LUMO_DERARARAD;
using lumo::test::LogDir;

// ln2 gives the ceiling of log2, with 0 and 1 both giving 0. For example, 5 lies above 4 and at
// most 8, so it gives 3, and 257 gives 9. The largest unsigned long is expected to give 64.
TEST(LogUtil, Ln2) {
    const std::pair<unsigned long, int> cases[] = {{0, 0},   {1, 0},   {2, 1},    {3, 2},
                                                   {4, 2},   {5, 3},   {8, 3},    {9, 4},
                                                   {256, 8}, {257, 9}, {~0UL, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(ln2(c.first), c.second) << c.first;
    }
}

// '*' matches any run, even an empty one, and '?' matches exactly one character. Case counts, and
// the whole text must be used up, so "lumo_1.derararad.bak" fails. "*a*b" fails on "xxbxxa"
// because the text must end in b.
TEST(LogUtil, MatchString) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"lumo_*.derararad", "lumo_2020-01-01_00-00-00.derararad", true},
        {"lumo_*.derararad", "lumo_.derararad", true},
        {"lumo_*.derararad", "lumo.log", false},
        {"lumo_*.derararad", "LUMO_1.derararad", false},
        {"lumo_*.derararad", "lumo_1.derararad.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "xxbxxa", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_string(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    }
}

TEST(LogUtil, SplitStr) {
    struct Case {
        const char* text;
        const char* delims;
        bool dropEmpty;
        std::vector<std::string> parts;
    };
    // Delimiters inside quotes do not split, and the quotes stay in the part. An unclosed quote
    // keeps the rest of the text. Blanks and control characters are trimmed from each part. Empty
    // text still yields one empty part.
    const Case cases[] = {
        {"key = value", "=", false, {"key", "value"}},
        {"a;b , c", ";,", true, {"a", "b", "c"}},
        {"a;;b", ";", false, {"a", "", "b"}},
        {"a;;b", ";", true, {"a", "b"}},
        {"title=\"a=b\"", "=", false, {"title", "\"a=b\""}},
        {"k='x=y'=z", "=", false, {"k", "'x=y'", "z"}},
        {"k=\"open", "=", false, {"k", "\"open"}},
        {"\t k \x01= v\r", "=", false, {"k", "v"}},
        {"", "=", false, {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        split_str(c.text, parts, c.delims, true, c.dropEmpty, true);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    std::vector<std::string> parts;
    // The call uses the default flags. The 1000-character key comes back cut to 400 characters.
    split_str(std::string(1000, 'x') + "=v", parts, "=");
    EXPECT_EQ(parts[0].size(), 400u);
}

TEST(LogUtil, Paths) {
    // Both kinds of slash become '/' and runs of them collapse to one.
    EXPECT_EQ(normalize_path("a//b\\\\c/"), "a/b/c/");
    EXPECT_EQ(normalize_path("\\x\\y", '/'), "/x/y");
    std::string dir = "/var/log";
    // The joined name has a single slash between the parts.
    EXPECT_TRUE(cat_path(dir, "/lumo.log"));
    EXPECT_EQ(dir, "/var/log/lumo.log");
    std::string empty;
    EXPECT_TRUE(cat_path(empty, "rel.log"));
    EXPECT_EQ(empty, "rel.log");
    std::string tooLong = "/" + std::string(250, 'd') + "/";
    // Joining would give 266 characters. The call refuses, and the string is left at its 252
    // characters.
    EXPECT_FALSE(cat_path(tooLong, "0123456789.log"));
    EXPECT_EQ(tooLong.size(), 252u);
    EXPECT_TRUE(is_abs_path("/tmp/a"));
    // A leading double backslash, or a drive letter with a colon, counts as absolute even without
    // a following slash.
    EXPECT_TRUE(is_abs_path("\\\\server\\share"));
    EXPECT_TRUE(is_abs_path("c:log"));
    EXPECT_FALSE(is_abs_path("logs/lumo.log"));
    EXPECT_FALSE(is_abs_path(""));
    EXPECT_EQ(pathname_to_path("/a/b/lumo.log"), "/a/b/");
    EXPECT_EQ(pathname_to_path("lumo.log"), "");
    EXPECT_EQ(pathname_to_name("/a/b/lumo.log"), "lumo.log");
    // Only the last extension is dropped, and a dot in a directory name is not one.
    EXPECT_EQ(pathname_to_noextname("/a/b/lumo.x.log"), "lumo.x");
    EXPECT_EQ(pathname_to_noextname("/a.d/lumo"), "lumo");
    EXPECT_EQ(get_bin_path(), "");
}

TEST(LogUtil, TrimAndLower) {
    char text[] = "\t\x01  value \r\n";
    // Trimming works in place and returns the new length. Tab, \x01, blanks and \r\n go, leaving
    // "value" with length 5.
    EXPECT_EQ(trim_str(text), 5u);
    EXPECT_STREQ(text, "value");
    char quoted[] = "\"x\"";
    // The extra argument strips that character from both ends too.
    EXPECT_EQ(trim_str(quoted, '"'), 1u);
    EXPECT_STREQ(quoted, "x");
    char upper[] = "DeBuG";
    EXPECT_STREQ(strlwr(upper), "debug");
    // The qualified name keeps the call apart from the C library's strcasecmp.
    EXPECT_EQ(LUMO_DERARARAD::strcasecmp("Logger", "LOGGER"), 0);
}

TEST(LogUtil, MappedTokens) {
    const DeraraRad_Token table[] = {{"low,warning", 7}, {"detail; debug", 63}, {"none", 0}};
    int value = 99;
    // An entry holds several names separated by ',' or ';' with blanks. Matching ignores case,
    // returns the entry's index and writes its value.
    EXPECT_EQ(get_maped_token(value, "DEBUG", table, 3), 1);
    EXPECT_EQ(value, 63);
    // "warn" is not a whole name, so the result is -1 and value keeps 63.
    EXPECT_EQ(get_maped_token(value, "warn", table, 3), -1);
    EXPECT_EQ(value, 63);
    EXPECT_EQ(get_maped_token(value, "none", table, 3), 2);
    EXPECT_EQ(value, 0);
}

TEST(LogUtil, Times) {
    EXPECT_TRUE(std::regex_match(cur_time(lgt_long),
                                 std::regex(R"(\d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d\d\d)")));
    EXPECT_TRUE(std::regex_match(cur_time(lgt_short), std::regex(R"(\d\d:\d\d:\d\d \d\d\d)")));
    EXPECT_TRUE(
        std::regex_match(cur_time(lgt_file), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")));
    char small[5];
    // A 5-byte buffer takes at most 4 characters plus the terminator.
    EXPECT_EQ(cur_time(small, sizeof(small)), 4u);
}

TEST(LogUtil, FilesAndDirectories) {
    LogDir dir;
    EXPECT_EQ(create_directory(dir.path("x/y/z")), 0);
    // An existing directory counts as success unless the second argument asks for EEXIST.
    EXPECT_EQ(create_directory(dir.path("x/y/z")), 0);
    EXPECT_EQ(create_directory(dir.path("x/y/z"), true), EEXIST);
    struct stat st;
    ASSERT_EQ(stat(dir.path("x/y").c_str(), &st), 0);
    // umask(022) returns the mask that was in force when the directory was made.
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~static_cast<unsigned>(umask(022)));
    dir.write("x/a.log", "1");
    dir.write("x/b.txt", "2");
    // A path through a regular file fails with ENOTDIR.
    EXPECT_EQ(create_directory(dir.path("x/a.log")), ENOTDIR);
    dir.write("x/y/c.log", "3");
    // A directory whose name itself matches "*.log".
    ASSERT_EQ(mkdir(dir.path("x/d.log").c_str(), 0755), 0);
    dir.write("x/d.log/e.log", "4");

    std::vector<std::string> flat;
    // Only a.log counts: b.txt does not match, and the directory d.log is not returned.
    EXPECT_EQ(find_files(dir.path("x"), "*.log", flat, false), 1u);
    EXPECT_EQ(flat, std::vector<std::string>{dir.path("x/a.log")});
    std::vector<std::string> deep;
    find_files(dir.path("x/"), "*.log", deep, true);
    // Directory reading order is not fixed, so the results are sorted before comparing.
    std::sort(deep.begin(), deep.end());
    // Only subdirectories whose names match are searched.
    EXPECT_EQ(deep, (std::vector<std::string>{dir.path("x/a.log"), dir.path("x/d.log/e.log")}));

    // A missing file gives 0 here and an empty string below.
    EXPECT_EQ(file_mtime(dir.path("missing")), 0);
    EXPECT_NE(file_mtime(dir.path("x/a.log")), 0);
    EXPECT_EQ(file_mtime_str(dir.path("missing")), "");
    EXPECT_TRUE(std::regex_match(file_mtime_str(dir.path("x/a.log")),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(LogUtil, WideConversions) {
    EXPECT_EQ(char2wchar("plain"), L"plain");
    EXPECT_EQ(wchar2char(L"plain"), "plain");
    // The round trip keeps ASCII up to 0x7f unchanged.
    EXPECT_EQ(wchar2char(char2wchar("abc\x7f")), "abc\x7f");
}

TEST(LogUtil, IdsSurviveFork) {
    unsigned long parent = LUMO_DERARARAD::getpid();
    EXPECT_EQ(parent, static_cast<unsigned long>(::getpid()));
    EXPECT_EQ(thr_self(), static_cast<unsigned long>(gettid()));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    // The child must report its own pid and thread id, not the parent's. The result travels
    // through the pipe because a failed expectation in the child would never reach the parent's
    // report.
    if (child == 0) {
        bool ok = LUMO_DERARARAD::getpid() == static_cast<unsigned long>(::getpid()) &&
                  thr_self() == static_cast<unsigned long>(gettid());
        char c = ok ? 'y' : 'n';
        (void)!::write(fds[1], &c, 1);
        // _exit ends the child without running the parent's exit handlers or the test framework's
        // teardown.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has written its answer.
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(c, 'y');
}

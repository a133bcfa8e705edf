/*
 * Tests IniFile's parsing, lookups, edits and saving by writing text into a per-test scratch
 * directory and reading the results back. Load results are checked as integer codes together with
 * GetErrMsg text: 0 for success, 2 to 5 for malformed text, 6 when a file cannot be opened or
 * written, 8 for a missing key and 9 for a missing section. The save tests compare the exact bytes
 * written, so they pin down the layout IniFile produces: no blanks around "=", a blank before a
 * right comment, and comment text placed above its header or key.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "IniFile.h"
#include "FinishesWithin.h"
#include "TempDir.h"

using inifile::IniFile;

namespace {

// Each test gets its own scratch directory, created in SetUp and removed in TearDown, so files
// written by one test never reach another.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = lumo::test::makeTempDir("ini"); }
    void TearDown() override { lumo::test::removeTree(dir_); }

    // Binary mode keeps "\r\n" and NUL bytes exactly as given. The temporary stream is flushed and
    // closed at the end of the statement, so the file is complete before the path is returned.
    std::string write(const std::string& text, const std::string& name = "t.ini") {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Every call writes to the same "t.ini", replacing what an earlier call wrote.
    int load(IniFile& ini, const std::string& text) { return ini.Load(write(text)); }

    std::string dir_;
};

// ---- load: return codes and messages, for good and malformed files ----

struct LoadCase {
    // Label for the case; PrintTo shows only this, and the test adds it to each failure.
    const char* what;
    std::string text;
    std::string delimiter;
    int code;
    // Only compared when it is non-empty, so huge or binary inputs can skip a message that would
    // echo their bytes.
    std::string message;  // checked when the code is not 0
};

// Keeps gtest from printing megabytes of file text in test names and failures.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what;
}

// 4 << 20 is 4194304 bytes, well under the 16 MiB file bound, so these cases test line handling
// and not the size limit.
const std::string kHugeValue(4 << 20, 'v');

// "[se#c]" fails because the delimiter starts a comment before "]" is reached. "[   ]" passes the
// empty-name check, is trimmed to "", and collides with the unnamed section that always exists.
// The duplicate message puts the name between "section " and "already exist", so "a" gives
// "section aalready exist".
const LoadCase kLoadCases[] = {
    {"empty file", "", "#", 0, ""},
    {"keys without any header", "a=1\nb = 2\n", "#", 0, ""},
    {"no line feed at the end", "[s]\nk=v", "#", 0, ""},
    {"windows line ends", "[s]\r\nk = v\r\n\r\n", "#", 0, ""},
    {"blanks inside the brackets", "[  sec  ]\nk=v\n", "#", 0, ""},
    {"text after the bracket ignored", "[a]b]\n", "#", 0, ""},
    {"empty brackets", "k=v\n[]\n", "#", 3, "section name is empty"},
    {"brackets holding only blanks", "[   ]\n", "#", 4, "section already exist"},
    {"header without closing bracket", "[sec\nk=v\n", "#", 2, "no matched ] found"},
    {"lone opening bracket", "[", "#", 2, "no matched ] found"},
    {"delimiter inside the brackets", "[se#c]\n", "#", 2, "no matched ] found"},
    {"key line without equals", "[s]\n  junk  \n", "#", 5, "parse line failed:junk"},
    {"lone closing bracket", "]\n", "#", 5, "parse line failed:]"},
    {"duplicate section", "[a]\nk=1\n[b]\n[a]\n", "#", 4, "section aalready exist"},
    {"hash is a key line under ;", "#k\n", ";", 5, "parse line failed:#k"},
    {"binary junk with equals", std::string("\x7f\xfe\0\x01=\x02\n", 6), "#", 0, ""},
    {"binary junk without equals", std::string("\xff\0\xfe\x80\n\x01", 6), "#", 5, ""},
    {"huge line", "[s]\nk=" + kHugeValue + "\n", "#", 0, ""},
    {"huge line without equals", kHugeValue, "#", 5, ""},
};

// Runs each table row through the file-backed fixture so that Load can be compared with LoadText
// on the same text.
class IniLoadCodes : public IniTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(IniLoadCodes, GivesTheDocumentedCodeAndMessage) {
    const LoadCase& c = GetParam();
    IniFile ini;
    ini.SetCommentDelimiter(c.delimiter);
    // load() sets the delimiter first, because the delimiter decides what a line means: under ";"
    // the line "#k" is a key line without "=" and fails with code 5.
    EXPECT_EQ(load(ini, c.text), c.code) << c.what;
    if (c.code != 0 && !c.message.empty()) {
        EXPECT_EQ(ini.GetErrMsg(), c.message) << c.what;
    }
    // The object stays usable: the unnamed section is always there after a load.
    EXPECT_TRUE(ini.HasSection(""));

    // The same text given directly is taken the same way.
    IniFile fromText;
    fromText.SetCommentDelimiter(c.delimiter);
    // LoadText must match Load on the code, the message and the section count, so reading from a
    // file and from a string share one parser.
    EXPECT_EQ(fromText.LoadText(c.text), c.code) << c.what;
    EXPECT_EQ(fromText.GetErrMsg(), ini.GetErrMsg()) << c.what;
    EXPECT_EQ(fromText.GetSectionNum(), ini.GetSectionNum()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, IniLoadCodes, ::testing::ValuesIn(kLoadCases));

// The message is "open" + path + " file failed", with no blank after "open". A directory gives the
// same code 6 as a missing path.
TEST_F(IniTest, MissingFileOrDirectoryGivesOpenFailure) {
    IniFile ini;
    const std::string missing = dir_ + "/none.ini";
    EXPECT_EQ(ini.Load(missing), 6);
    EXPECT_EQ(ini.GetErrMsg(), "open" + missing + " file failed");
    EXPECT_EQ(ini.Load(dir_), 6);
    EXPECT_EQ(ini.GetErrMsg(), "open" + dir_ + " file failed");
}

// The files read with this class are a few kilobytes. A damaged one of gigabytes was read and
// parsed whole: the panel took gigabytes of memory and a core at every start (it reads its
// configuration file then). Above 16 MiB a file is refused as one that cannot be read.
TEST_F(IniTest, FileAboveTheBoundIsRefusedAsUnreadable) {
    const std::string head = "[s]\nk=v\n";
    // 16u << 20 is 16777216. The first file is padded with line feeds to exactly that size and
    // must still load.
    const size_t bound = 16u << 20;
    const std::string largest = write(head + std::string(bound - head.size(), '\n'), "l.ini");
    IniFile ini;
    std::string value;
    EXPECT_EQ(ini.Load(largest), 0);
    EXPECT_EQ(ini.GetStringValue("s", "k", &value), 0);
    EXPECT_EQ(value, "v");

    const std::string oversized = write(head, "o.ini");
    // Grows the 8-byte file to 16777217 bytes without writing data, so the test gets an oversized
    // file cheaply.
    ASSERT_EQ(::truncate(oversized.c_str(), static_cast<off_t>(bound) + 1), 0);  // sparse
    EXPECT_EQ(ini.Load(oversized), 6);
    // Compared, not printed: a wrong message may hold megabytes of the file.
    EXPECT_TRUE(ini.GetErrMsg() == "open" + oversized + " file failed");
    // The refused load also drops what the earlier successful load held, so s/k from the first
    // file is gone.
    EXPECT_NE(ini.GetStringValue("s", "k", &value), 0);
}

// Loading stops at the second "[a]" with code 4. Keys read before that point stay; "[c]" is never
// reached, and the count of 3 is "", "a" and "b".
TEST_F(IniTest, DuplicateSectionKeepsWhatCameBefore) {
    IniFile ini;
    ASSERT_EQ(load(ini, "top=0\n[a]\nk=1\n[b]\nx=2\n[a]\nk=3\n[c]\ny=4\n"), 4);
    std::string v;
    EXPECT_EQ(ini.GetStringValue("", "top", &v), 0);
    EXPECT_EQ(v, "0");
    EXPECT_EQ(ini.GetStringValue("a", "k", &v), 0);
    EXPECT_EQ(v, "1");
    EXPECT_EQ(ini.GetStringValue("b", "x", &v), 0);
    EXPECT_EQ(v, "2");
    EXPECT_FALSE(ini.HasSection("c"));
    EXPECT_EQ(ini.GetSectionNum(), 3);
}

TEST_F(IniTest, BadLineStopsLoadingButEarlierKeysStay) {
    IniFile ini;
    // "nonsense" has no "=", so loading ends there with code 5. "port" was read before it and
    // stays; "other" comes after it and is never read.
    ASSERT_EQ(load(ini, "[ServerPort]\nport=800\nnonsense\nother=1\n"), 5);
    int port = -1;
    EXPECT_EQ(ini.GetIntValue("ServerPort", "port", &port), 0);
    EXPECT_EQ(port, 800);
    EXPECT_FALSE(ini.HasKey("ServerPort", "other"));
}

// ---- lookups ----

struct Lookup {
    std::string section, key;
    int code;
    std::string value, rightComment;
};

TEST_F(IniTest, LookupsOnAMixedFile) {
    IniFile ini;
    ASSERT_EQ(load(ini,
                   "loose = 1\r\n"
                   "# c\r\n"
                   "[ net ]  # the network\r\n"
                   "  host   =   example.org   #   primary  \r\n"
                   "url = http://x/#frag\r\n"
                   "eq=a=b\r\n"
                   "=novalue\r\n"
                   "nokey=\r\n"
                   "Case=upper\r\n"),
              0);
    const Lookup cases[] = {
        {"", "loose", 0, "1", ""},
        {"net", "host", 0, "example.org", "primary"},
        {"net", "url", 0, "http://x/", "frag"},
        {"net", "eq", 0, "a=b", ""},
        {"net", "", 0, "novalue", ""},
        {"net", "nokey", 0, "", ""},
        {"net", "Case", 0, "upper", ""},
        {"net", "case", 8, "", ""},
        {"Net", "host", 9, "", ""},
        {" net ", "host", 9, "", ""},
    };
    for (const Lookup& c : cases) {
        // A failed lookup must leave the output as it was; "untouched" detects any write.
        std::string v = "untouched";
        EXPECT_EQ(ini.GetStringValue(c.section, c.key, &v), c.code) << c.section << "/" << c.key;
        if (c.code == 0) {
            EXPECT_EQ(v, c.value) << c.key;
            std::string rc;
            EXPECT_EQ(ini.GetRightComment(c.section, c.key, &rc), 0);
            // An empty key asks for the section's own right comment.
            EXPECT_EQ(rc, c.key.empty() ? "the network" : c.rightComment) << c.key;
        } else {
            EXPECT_EQ(v, "untouched");
        }
    }
    std::string rc, comment;
    EXPECT_EQ(ini.GetRightComment("net", "", &rc), 0);
    EXPECT_EQ(rc, "the network");
    EXPECT_EQ(ini.GetComment("net", "", &comment), 0);
    // The "# c" line above the header is stored as the section's comment with its line feed kept.
    EXPECT_EQ(comment, "# c\n");
    EXPECT_EQ(ini.GetComment("net", "missing", &comment), 8);
    EXPECT_EQ(ini.GetErrMsg(), "not find the key missing");
    EXPECT_EQ(ini.GetComment("gone", "", &comment), 9);
    EXPECT_EQ(ini.GetErrMsg(), "not find the section gone");
}

struct Typed {
    std::string key;
    int code;
    int i;
    double d;
    bool b;  // expected, starting from a bool output that holds `!b` unless `boolUntouched`
    bool boolUntouched;
};

// Each key is read as int, double and bool. "TRUE" and "False" are bool words in any case; "yes"
// is not, so the bool stays as it was even though the call returns 0. Numbers are read from their
// leading digits: "-42abc" gives -42, and "2.5e3x" gives 2 as an int and 2500.0 as a double.
// "99999999999" is clamped to 2147483647 as an int. A missing key returns 8, sets the int and
// double to 0, and leaves the bool alone.
TEST_F(IniTest, TypedGetters) {
    IniFile ini;
    ASSERT_EQ(load(ini,
                   "[s]\nt=TRUE\nf=False\none=1\nzero=0\nyes=yes\nnum=-42abc\n"
                   "big=99999999999\nd=2.5e3x\nabc=abc\n"),
              0);
    const Typed cases[] = {
        {"t", 0, 0, 0.0, true, false},
        {"f", 0, 0, 0.0, false, false},
        {"one", 0, 1, 1.0, true, false},
        {"zero", 0, 0, 0.0, false, false},
        {"yes", 0, 0, 0.0, true, true},
        {"num", 0, -42, -42.0, true, true},
        {"big", 0, 2147483647, 99999999999.0, true, true},
        {"d", 0, 2, 2500.0, true, true},
        {"abc", 0, 0, 0.0, true, true},
        {"missing", 8, 0, 0.0, true, true},
    };
    for (const Typed& c : cases) {
        int i = 7;
        double d = 7.0;
        EXPECT_EQ(ini.GetIntValue("s", c.key, &i), c.code) << c.key;
        EXPECT_EQ(i, c.i) << c.key;
        EXPECT_EQ(ini.GetDoubleValue("s", c.key, &d), c.code) << c.key;
        EXPECT_DOUBLE_EQ(d, c.d) << c.key;
        // Starting from both false and true tells "left unchanged" apart from "set to the expected
        // value".
        for (bool start : {false, true}) {
            bool b = start;
            EXPECT_EQ(ini.GetBoolValue("s", c.key, &b), c.code) << c.key;
            EXPECT_EQ(b, c.boolUntouched ? start : c.b) << c.key;
        }
    }
    int i = 5;
    EXPECT_EQ(ini.GetIntValue("nosuch", "t", &i), 9);
    // A missing section also zeroes the int output, just like a missing key.
    EXPECT_EQ(i, 0);
}

// The default is used only when the section or key is missing. A key that is found but cannot be
// read, as "junk" for a bool, leaves the output unchanged and does not take the default.
TEST_F(IniTest, OrDefaultGettersFallBackOnlyWhenMissing) {
    IniFile ini;
    ASSERT_EQ(load(ini, "[s]\nn=3\nb=junk\n"), 0);
    int i = 0;
    ini.GetIntValueOrDefault("s", "n", &i, 9);
    EXPECT_EQ(i, 3);
    ini.GetIntValueOrDefault("s", "missing", &i, 9);
    EXPECT_EQ(i, 9);
    double d = 0;
    ini.GetDoubleValueOrDefault("x", "n", &d, 1.5);
    EXPECT_EQ(d, 1.5);
    bool b = false;
    ini.GetBoolValueOrDefault("s", "b", &b, true);  // found, unreadable: output unchanged
    EXPECT_FALSE(b);
    ini.GetBoolValueOrDefault("s", "missing", &b, true);
    EXPECT_TRUE(b);
    std::string s;
    ini.GetStringValueOrDefault("s", "missing", &s, "dflt");
    EXPECT_EQ(s, "dflt");
}

TEST_F(IniTest, RepeatedKeysAndSectionList) {
    IniFile ini;
    ASSERT_EQ(load(ini, "[s]\n# one\nk=1\nk=2\n\nk=3\n[t]\n"), 0);
    std::vector<std::string> values{"stale"}, comments;
    // GetValues clears the output first, so "stale" is gone. It returns one value per repeated
    // key, in file order. Each value comes with the lines above it: "# one\n" for the first, ""
    // for the second, and "\n" for the blank line before the third.
    EXPECT_EQ(ini.GetValues("s", "k", &values, &comments), 0);
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(comments, (std::vector<std::string>{"# one\n", "", "\n"}));
    EXPECT_EQ(ini.GetValues("s", "none", &values), 8);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(ini.GetValues("u", "k", &values), 9);

    std::vector<std::string> names{"already"};
    // GetSections appends without clearing, so "already" stays. The returned 4 is the vector's
    // size after appending, while GetSectionNum counts 3 sections.
    EXPECT_EQ(ini.GetSections(&names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"already", "", "s", "t"}));
    EXPECT_EQ(ini.GetSectionNum(), 3);
    EXPECT_TRUE(ini.HasKey("s", "k"));
    EXPECT_FALSE(ini.HasKey("t", "k"));
    EXPECT_FALSE(ini.HasKey("u", "k"));

    // Removes only the first "k", leaving "2" and "3". Deleting a missing key or section, or
    // deleting the same section twice, gives no error.
    ini.DeleteKey("s", "k");
    EXPECT_EQ(ini.GetValues("s", "k", &values), 0);
    EXPECT_EQ(values, (std::vector<std::string>{"2", "3"}));
    ini.DeleteKey("u", "k");
    ini.DeleteSection("t");
    ini.DeleteSection("t");
    EXPECT_FALSE(ini.HasSection("t"));
}

TEST_F(IniTest, SemicolonDelimiter) {
    IniFile ini;
    ini.SetCommentDelimiter(";");
    // Under ";" a leading "#" is part of the key name. On save the value is written without blanks
    // around "=", and the right comment follows " ;" with its leading blank dropped.
    ASSERT_EQ(load(ini, "; note\n[s]\n#k = 1 ; right\n"), 0);
    std::string v, rc;
    EXPECT_EQ(ini.GetStringValue("s", "#k", &v), 0);
    EXPECT_EQ(v, "1");
    EXPECT_EQ(ini.GetRightComment("s", "#k", &rc), 0);
    EXPECT_EQ(rc, "right");
    const std::string out = dir_ + "/out.ini";
    EXPECT_EQ(ini.SaveAs(out), 0);
    EXPECT_EQ(read(out), "; note\n[s]\n#k=1 ;right\n");
}

// ---- changes ----

TEST_F(IniTest, SetPlacesNewSections) {
    IniFile ini;
    ASSERT_EQ(load(ini, "[a]\nx=1\n"), 0);
    EXPECT_EQ(ini.SetIntValue("b", "n", -7), 0);
    EXPECT_EQ(ini.SetDoubleValue("b", "d", 0.1), 0);
    EXPECT_EQ(ini.SetBoolValue("b", "f", false), 0);
    ini.DeleteSection("");
    EXPECT_EQ(ini.SetStringValue("", "top", "v"), 0);
    std::vector<std::string> names;
    ini.GetSections(&names);
    EXPECT_EQ(names, (std::vector<std::string>{"", "a", "b"}));
    double d = 0;
    EXPECT_EQ(ini.GetDoubleValue("b", "d", &d), 0);
    EXPECT_EQ(d, 0.1);

    const std::string out = dir_ + "/out.ini";
    EXPECT_EQ(ini.SaveAs(out), 0);
    std::string text = read(out);
    EXPECT_EQ(text.substr(0, 12), "top=v\n[a]\nx=");
    EXPECT_NE(text.find("[b]\nn=-7\nd="), std::string::npos);
    EXPECT_NE(text.find("\nf=false\n"), std::string::npos);
}

// Only the first "k" changes. Its comment line above is cleared, but its right comment "r" stays.
TEST_F(IniTest, SetValueReplacesFirstAndClearsItsComment) {
    IniFile ini;
    ASSERT_EQ(load(ini, "[s]\n# about k\nk=1 # r\nk=2\n"), 0);
    EXPECT_EQ(ini.SetStringValue("s", "k", "9"), 0);
    std::string v, comment, rc;
    ini.GetStringValue("s", "k", &v);
    ini.GetComment("s", "k", &comment);
    ini.GetRightComment("s", "k", &rc);
    EXPECT_EQ(v, "9");
    EXPECT_EQ(comment, "");
    EXPECT_EQ(rc, "r");
    std::vector<std::string> values;
    ini.GetValues("s", "k", &values);
    EXPECT_EQ(values, (std::vector<std::string>{"9", "2"}));
}

// An empty key addresses the section itself. On save the section comment goes above the header and
// the right comments follow " #". The missing-section message from SetRightComment starts with a
// capital "Not".
TEST_F(IniTest, SetCommentCodes) {
    IniFile ini;
    ASSERT_EQ(load(ini, "[s]\nk=1\n"), 0);
    EXPECT_EQ(ini.SetComment("s", "k", "# above\n"), 0);
    EXPECT_EQ(ini.SetRightComment("s", "k", "beside"), 0);
    EXPECT_EQ(ini.SetComment("s", "", "# section\n"), 0);
    EXPECT_EQ(ini.SetRightComment("s", "", "sr"), 0);
    EXPECT_EQ(ini.SetComment("s", "none", "x"), 8);
    EXPECT_EQ(ini.GetErrMsg(), "not find the key none");
    EXPECT_EQ(ini.SetRightComment("q", "k", "x"), 9);
    EXPECT_EQ(ini.GetErrMsg(), "Not find the section q");
    EXPECT_EQ(ini.SetComment("q", "", "x"), 9);
    const std::string out = dir_ + "/out.ini";
    EXPECT_EQ(ini.SaveAs(out), 0);
    EXPECT_EQ(read(out), "# section\n[s] #sr\n# above\nk=1 #beside\n");
    // A later success does not clear the last message.
    std::string v;
    // Error text is kept until the next failure, so a successful call must not be taken as
    // clearing GetErrMsg.
    EXPECT_EQ(ini.GetStringValue("s", "k", &v), 0);
    EXPECT_EQ(ini.GetErrMsg(), "Not find the section q");
}

// ---- saving ----

TEST_F(IniTest, SaveAndReloadKeepsCommentsAndBlankLines) {
    const std::string in =
        "# head\r\n"
        "\n"
        "top = 1  #  right  \n"
        "# about sec\n"
        "[ sec ] # srt\n"
        "a=b=c\n"
        "\n"
        "   # c1\n"
        "  b   =  two words \n"
        "url = http://x/#frag\n"
        "# trailing comment dropped\n";
    const std::string expected =
        "# head\n"
        "\n"
        "top=1 #right\n"
        "# about sec\n"
        "[sec] #srt\n"
        "a=b=c\n"
        "\n"
        "# c1\n"
        "b=two words\n"
        "url=http://x/ #frag\n";
    IniFile ini;
    const std::string path = write(in);
    ASSERT_EQ(ini.Load(path), 0);
    EXPECT_EQ(ini.Save(), 0);
    EXPECT_EQ(read(path), expected);

    IniFile again;
    ASSERT_EQ(again.Load(path), 0);
    const std::string copy = dir_ + "/copy.ini";
    EXPECT_EQ(again.SaveAs(copy), 0);
    EXPECT_EQ(read(copy), expected);
}

// A comment set without a final line feed gets one on save, so the header or key after it starts
// on its own line. Reloading finds two sections, "" and "s".
TEST_F(IniTest, CommentsWithoutLineEndStillLeaveHeadersAndKeysOnTheirOwnLines) {
    IniFile ini;
    ASSERT_EQ(load(ini, "top=0\n[s]\nk=1\n"), 0);
    EXPECT_EQ(ini.SetComment("s", "", "# section"), 0);
    EXPECT_EQ(ini.SetComment("s", "k", "# key"), 0);
    EXPECT_EQ(ini.SetComment("", "top", "# first\n# second"), 0);
    const std::string out = dir_ + "/out.ini";
    ASSERT_EQ(ini.SaveAs(out), 0);
    EXPECT_EQ(read(out), "# first\n# second\ntop=0\n# section\n[s]\n# key\nk=1\n");

    IniFile again;
    ASSERT_EQ(again.Load(out), 0);
    std::string value;
    EXPECT_EQ(again.GetStringValue("s", "k", &value), 0);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(again.GetSectionNum(), 2);
}

// A FIFO would block on open and /dev/zero would never end. Both must be refused with code 6, for
// reading and for writing, within 3000 ms. The results live in a shared pair captured by value, so
// the closure does not depend on this loop's locals.
TEST_F(IniTest, FifoOrDeviceIsNeitherWaitedOnNorReadOrWritten) {
    const std::string fifo = dir_ + "/fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        auto codes = std::make_shared<std::pair<int, int>>(-1, -1);
        ASSERT_TRUE(lumo::test::finishesWithin(3000, [path, codes] {
            IniFile ini;
            codes->first = ini.Load(path);
            ini.SetIntValue("ServerPort", "port", 1);
            codes->second = ini.SaveAs(path);
        }));
        EXPECT_EQ(codes->first, 6);
        EXPECT_EQ(codes->second, 6);
    }
}

// The failed load still records the path, so Save writes the new file there.
TEST_F(IniTest, NewFileFromNothing) {
    IniFile ini;
    const std::string path = dir_ + "/server.ini";
    EXPECT_EQ(ini.Load(path), 6);
    EXPECT_EQ(ini.SetIntValue("ServerPort", "port", 8080), 0);
    EXPECT_EQ(ini.Save(), 0);
    EXPECT_EQ(read(path), "[ServerPort]\nport=8080\n");
}

// A target in a directory that does not exist fails with code 6 and the same "open…file failed"
// message as a failed read.
TEST_F(IniTest, UnwritableTargetIsReported) {
    IniFile ini;
    ASSERT_EQ(load(ini, "k=v\n"), 0);
    const std::string target = dir_ + "/no/such/dir.ini";
    EXPECT_EQ(ini.SaveAs(target), 6);
    EXPECT_EQ(ini.GetErrMsg(), "open" + target + " file failed");
}

}  // namespace

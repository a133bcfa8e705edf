/*
 * Pins down how kimpanel wire strings become records: colon-separated properties through
 * String2Property, semicolon-separated attribute lists through String2AttrList, the three parallel
 * candidate lists through Args2LookupTable, and both fcitx dialects through FcitxDialect. Most
 * cases are parameterized tables that pair a wire string with the expected record, built with the
 * attr and prop helpers. The last test compiles a locale into a temporary folder and switches
 * LC_MESSAGES, which changes state for the whole process, so it puts everything back before it
 * asserts.
 */
#include <gtest/gtest.h>

#include <string>

#include <QString>
#include <QStringList>

#include "FcitxDialect.h"
#include "KimpanelParsers.h"
#include "TempDir.h"

namespace {

// Builds an expected attribute in a single expression, so that each table row stays one
// initializer.
TextAttribute attr(TextAttribute::Type type, int start, int length, int value) {
    TextAttribute a;
    a.type = type;
    a.start = start;
    a.length = length;
    a.value = value;
    return a;
}

// menu defaults to empty, the value a four-field string should parse to; state keeps its default,
// and BuildsRecord checks it on its own.
KimpanelProperty prop(const char* key, const char* label, const char* icon, const char* tip,
                      const char* menu = "") {
    KimpanelProperty p;
    p.key = QString::fromUtf8(key);
    p.label = QString::fromUtf8(label);
    p.icon = QString::fromUtf8(icon);
    p.tip = QString::fromUtf8(tip);
    p.menu = QString::fromUtf8(menu);
    return p;
}

}  // namespace

struct PropertyCase {
    const char* wire;
    KimpanelProperty expected;
};

class PropertyParse : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyParse, BuildsRecord) {
    const PropertyCase& c = GetParam();
    const KimpanelProperty got = String2Property(QString::fromUtf8(c.wire));
    EXPECT_EQ(got, c.expected) << got.toString().toStdString();
    // Parsing never sets a state: every case, however many fields it has, must come back with
    // None.
    EXPECT_EQ(got.state, KimpanelProperty::States(KimpanelProperty::None));
}

// Fields are split at every colon. The first five become key, label, icon, tip and menu, anything
// after the fifth is dropped, and fewer than four fields gives the default record. For example
// "a::b:c" splits into a, an empty field, b and c, so the label is empty and the icon is b. ":::"
// still counts as four fields, all of them empty.
INSTANTIATE_TEST_SUITE_P(
    Wire, PropertyParse,
    ::testing::Values(
        PropertyCase{"/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin",
                     prop("/Fcitx/im", "Pinyin", "fcitx-pinyin", "Pinyin")},
        PropertyCase{"/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin:menu",
                     prop("/Fcitx/im", "Pinyin", "fcitx-pinyin", "Pinyin", "menu")},
        PropertyCase{"/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin:menu:extra",
                     prop("/Fcitx/im", "Pinyin", "fcitx-pinyin", "Pinyin", "menu")},
        PropertyCase{"/Fcitx/logo:Fcitx:fcitx:Fcitx:menu",
                     prop("/Fcitx/logo", "Fcitx", "fcitx", "Fcitx", "menu")},
        PropertyCase{"/Fcitx/im:No input window:fcitx-kbd:No input window:menu",
                     prop("/Fcitx/im", "No input window", "fcitx-kbd", "No input window", "menu")},
        PropertyCase{"/Fcitx/vk:Toggle Virtual Keyboard:fcitx-vk-inactive:Virtual Keyboard "
                     "State:menu",
                     prop("/Fcitx/vk", "Toggle Virtual Keyboard", "fcitx-vk-inactive",
                          "Virtual Keyboard State", "menu")},
        // As fcitx 4 sends them: an empty icon, and an empty fifth field.
        PropertyCase{"/Fcitx/im:us::Keyboard:menu",
                     prop("/Fcitx/im", "us", "", "Keyboard", "menu")},
        PropertyCase{"/Fcitx/punc:Full width punct:fcitx-punc-active:Toggle Full Width "
                     "Punctuation:",
                     prop("/Fcitx/punc", "Full width punct", "fcitx-punc-active",
                          "Toggle Full Width Punctuation")},
        PropertyCase{"/Fcitx/punc:全角标点:fcitx-punc-active:全角标点",
                     prop("/Fcitx/punc", "全角标点", "fcitx-punc-active", "全角标点")},
        // Empty fields are kept, not collapsed.
        PropertyCase{"/Fcitx/x:::", prop("/Fcitx/x", "", "", "")},
        PropertyCase{"a::b:c", prop("a", "", "b", "c")},
        // Too few fields: a default property.
        PropertyCase{"/Fcitx/im:Pinyin:fcitx-pinyin", KimpanelProperty()},
        PropertyCase{"", KimpanelProperty()}, PropertyCase{":::", prop("", "", "", "")}));

TEST(KimpanelPropertyTest, LogFormAndCopy) {
    KimpanelProperty p = prop("/Fcitx/im", "拼音", "fcitx-pinyin", "Pinyin", "menu");
    p.state = KimpanelProperty::Active | KimpanelProperty::Visible;
    // toString prints the fields in key, label, icon, tip, state, menu order, with the state as a
    // number: Active | Visible prints as 3.
    EXPECT_EQ(p.toString(),
              QString::fromUtf8("{key:/Fcitx/im, label:拼音, icon:fcitx-pinyin, tip:Pinyin, "
                                "state:3, menu:menu}"));
    // Copy construction and assignment must carry every field, state included, for equality to
    // hold.
    KimpanelProperty copy(p);
    EXPECT_EQ(copy, p);
    KimpanelProperty assigned;
    assigned = p;
    EXPECT_EQ(assigned, p);
    EXPECT_EQ(KimpanelProperty().toString(),
              QStringLiteral("{key:, label:, icon:, tip:, state:0, menu:}"));
}

struct AttrCase {
    const char* wire;
    QList<TextAttribute> expected;
};

class AttrParse : public ::testing::TestWithParam<AttrCase> {};

TEST_P(AttrParse, BuildsList) {
    const AttrCase& c = GetParam();
    const QList<TextAttribute> got = String2AttrList(QString::fromUtf8(c.wire));
    // Sizes are asserted first, so the element loop below never indexes past the shorter list.
    ASSERT_EQ(got.size(), c.expected.size()) << c.wire;
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], c.expected[i])
            << c.wire << " #" << i << " " << got[i].toString().toStdString();
}

// Entries are type:start:length:value, separated by semicolons. An entry with fewer than four
// fields is dropped, empty entries between semicolons are skipped, and fields after the fourth are
// ignored. An unknown, negative or non-numeric type becomes None. A non-numeric or out-of-range
// start, length or value reads as 0, while negative numbers are kept. For example
// "1:0:2:0;1:2;3:1:1:9" keeps its first and third entries: Decorate at 0 with length 2, and
// Background at 1 with length 1.
INSTANTIATE_TEST_SUITE_P(
    Wire, AttrParse,
    ::testing::Values(AttrCase{"", {}},
                      AttrCase{"1:0:2:0;2:2:1:255",
                               {attr(TextAttribute::Decorate, 0, 2, 0),
                                attr(TextAttribute::Foreground, 2, 1, 255)}},
                      AttrCase{"3:1:4:16777215", {attr(TextAttribute::Background, 1, 4, 16777215)}},
                      AttrCase{"0:1:1:1", {attr(TextAttribute::None, 1, 1, 1)}},
                      AttrCase{"9:1:1:1", {attr(TextAttribute::None, 1, 1, 1)}},
                      AttrCase{"-2:1:1:1", {attr(TextAttribute::None, 1, 1, 1)}},
                      AttrCase{"1:2:3", {}},
                      AttrCase{"x:1:1:1", {attr(TextAttribute::None, 1, 1, 1)}},
                      AttrCase{"2:a:b:c", {attr(TextAttribute::Foreground, 0, 0, 0)}},
                      AttrCase{"2:-1:3:-5", {attr(TextAttribute::Foreground, -1, 3, -5)}},
                      // Out of 32-bit range reads as 0, like any other non-number.
                      AttrCase{"2:99999999999:1:1", {attr(TextAttribute::Foreground, 0, 1, 1)}},
                      AttrCase{"1:0:2:0;", {attr(TextAttribute::Decorate, 0, 2, 0)}},
                      AttrCase{";;1:0:2:0;;", {attr(TextAttribute::Decorate, 0, 2, 0)}},
                      AttrCase{"1:0:2:0:7:8", {attr(TextAttribute::Decorate, 0, 2, 0)}},
                      AttrCase{"1:0:2:0;1:2;3:1:1:9",
                               {attr(TextAttribute::Decorate, 0, 2, 0),
                                attr(TextAttribute::Background, 1, 1, 9)}},
                      AttrCase{":::", {attr(TextAttribute::None, 0, 0, 0)}}, AttrCase{";", {}}));

struct TableCase {
    const char* name;
    QStringList labels, candis, attrs;
    // hasPrev and hasNext only need to pass through unchanged; expectedEntries is the number of
    // entries the zip should yield.
    bool hasPrev, hasNext;
    int expectedEntries;
};

class LookupTableBuild : public ::testing::TestWithParam<TableCase> {};

// Entries are zipped up to the shortest of the three lists: entry i takes labels[i], candis[i] and
// String2AttrList(attrs[i]). That is why indexing c.labels, c.candis and c.attrs below stays in
// range.
TEST_P(LookupTableBuild, ZipsListsWithinBounds) {
    const TableCase& c = GetParam();
    QString log;
    const KimpanelLookupTable t =
        Args2LookupTable(c.labels, c.candis, c.attrs, c.hasPrev, c.hasNext, log);
    ASSERT_EQ(t.entries.size(), c.expectedEntries);
    EXPECT_EQ(t.has_prev, c.hasPrev);
    EXPECT_EQ(t.has_next, c.hasNext);
    for (int i = 0; i < t.entries.size(); ++i) {
        EXPECT_EQ(t.entries[i].label, c.labels[i]);
        EXPECT_EQ(t.entries[i].text, c.candis[i]);
        EXPECT_EQ(t.entries[i].attr, String2AttrList(c.attrs[i]));
    }
    // LookupTableArgsConsistent is true only when all three lists have the same length; the Empty
    // case counts as consistent.
    EXPECT_EQ(LookupTableArgsConsistent(c.labels, c.candis, c.attrs),
              c.labels.size() == c.candis.size() && c.candis.size() == c.attrs.size());
    // The log gains exactly one "{cand_" form for each entry that was built.
    EXPECT_EQ(log.count(QStringLiteral("{cand_")), c.expectedEntries);
}

const QStringList kLabels = {"1.", "2.", "3.", "4.", "5."};
const QStringList kCandis = {"你好 ", "拟好 ", "你 ", "泥 ", "尼 "};
const QStringList kEmptyAttrs = {"", "", "", "", ""};

// FewerCandidates keeps 3 of 5 entries and FewerLabels keeps 2. NoAttrs yields 0 because an empty
// attribute list caps the count at zero. MoreAttrs yields 1 although five attributes are given.
INSTANTIATE_TEST_SUITE_P(
    Args, LookupTableBuild,
    ::testing::Values(
        TableCase{"Empty", {}, {}, {}, false, true, 0},
        TableCase{"FcitxPage", kLabels, kCandis, kEmptyAttrs, false, true, 5},
        TableCase{"Styled", {"1."}, {"ab"}, {"1:0:1:0;2:1:1:255"}, true, false, 1},
        TableCase{"FewerCandidates", kLabels, kCandis.mid(0, 3), kEmptyAttrs, true, true, 3},
        TableCase{"FewerLabels", kLabels.mid(0, 2), kCandis, kEmptyAttrs, false, false, 2},
        TableCase{"NoAttrs", kLabels, kCandis, {}, false, true, 0},
        TableCase{"MoreAttrs", kLabels.mid(0, 1), kCandis.mid(0, 1), kEmptyAttrs, false, false, 1}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// Each form holds the one-based index, the label, the text and the raw attribute string. Each form
// ends in a comma, with nothing else between forms.
TEST(LookupTableLogTest, OneNumberedFormPerEntry) {
    QString log;
    const KimpanelLookupTable t =
        Args2LookupTable({"1.", "2."}, {"你好 ", "ni"}, {"", "1:0:2:0"}, false, true, log);
    ASSERT_EQ(t.entries.size(), 2);
    EXPECT_EQ(log, QString::fromUtf8("{cand_1, entry.label:1., entry.text:你好 , entry.attr:},"
                                     "{cand_2, entry.label:2., entry.text:ni, "
                                     "entry.attr:1:0:2:0},"));
    // The text is appended to, never replaced.
    QString prefixed = QStringLiteral("head;");
    // Called for its effect on the log only; the table it returns is discarded.
    Args2LookupTable({"1."}, {"a"}, {""}, false, false, prefixed);
    EXPECT_TRUE(prefixed.startsWith(QStringLiteral("head;{cand_1,")));
}

TEST(LookupTableTest, DefaultCopyAndAssign) {
    KimpanelLookupTable empty;
    EXPECT_TRUE(empty.entries.isEmpty());
    EXPECT_FALSE(empty.has_prev);
    EXPECT_FALSE(empty.has_next);
    QString log;
    const KimpanelLookupTable t = Args2LookupTable(kLabels, kCandis, kEmptyAttrs, true, true, log);
    KimpanelLookupTable copy = empty;
    // Assigning t replaces the empty table; the edit to the copy that follows must not show up in
    // t.
    copy = t;
    EXPECT_EQ(copy, t);
    copy.entries[0].text = QStringLiteral("changed");
    EXPECT_EQ(t.entries[0].text, kCandis[0]);
}

// fcitx5's own property strings, as Debian's fcitx5 5.0.21 sends them under the C and the zh_CN
// locale, read as the panel's records and the states they mean.
struct Fcitx5Case {
    std::string wire;
    KimpanelProperty expected;
    // Whether FcitxDialect should read this property, under fcitx5, as meaning that no client has
    // the focus.
    bool noClient;
    int toggle;  // 1 on, 0 off, -1 not a toggle
};

// A status that toggles, as fcitx5 sends it ("<wireKey>:<label>:<icon>::"), read under the
// panel's `key`; `on` is the state it means.
Fcitx5Case toggle(const char* wireKey, const char* key, const char* label, const char* icon,
                  int on) {
    // Both the tip and the fifth field are empty on the wire, so the expected record has an empty
    // tip and menu, and noClient is false for every toggle. For example, a toggle with wire key
    // "/Fcitx/punctuation" and key "/Fcitx/punc" expects the parsed key to be "/Fcitx/punc".
    return {std::string(wireKey) + ':' + label + ':' + icon + "::", prop(key, label, icon, ""),
            false, on};
}

class Fcitx5PropertyParse : public ::testing::TestWithParam<Fcitx5Case> {};

TEST_P(Fcitx5PropertyParse, MeansWhatFcitx5Says) {
    const Fcitx5Case& c = GetParam();
    // Unlike String2Property, parseProperty under Fcitx5 also maps fcitx5's keys onto the panel's
    // keys.
    const KimpanelProperty got =
        FcitxDialect::parseProperty(QString::fromStdString(c.wire), FcitxKind::Fcitx5);
    EXPECT_EQ(got, c.expected) << got.toString().toStdString();
    EXPECT_EQ(FcitxDialect::isNoClient(got, FcitxKind::Fcitx5), c.noClient);
    EXPECT_EQ(FcitxDialect::toggleState(got), c.toggle);
    // fcitx 4 never sends these; read as its strings they mean no missing client.
    EXPECT_FALSE(FcitxDialect::isNoClient(String2Property(QString::fromStdString(c.wire)),
                                          FcitxKind::Fcitx4));
}

// Under fcitx5 a label may contain colons: the icon is still found, so "a:b:c:…:tip:menu,label=x"
// keeps "a:b:c" as the label. The menu field keeps its ",label=" suffix. Only "/Fcitx/im" labelled
// "Not available", or its translation, means no client. In these rows toggleState gives 1 with an
// icon ending "-active", 0 with "-inactive", and -1 for the rest.
INSTANTIATE_TEST_SUITE_P(
    Fcitx5, Fcitx5PropertyParse,
    ::testing::Values(
        // No client has the focus.
        Fcitx5Case{"/Fcitx/im:Not available:input-keyboard-symbolic::menu,label=",
                   prop("/Fcitx/im", "Not available", "input-keyboard-symbolic", "", "menu,label="),
                   true, -1},
        Fcitx5Case{"/Fcitx/im:不可用:input-keyboard-symbolic::menu,label=",
                   prop("/Fcitx/im", "不可用", "input-keyboard-symbolic", "", "menu,label="), true,
                   -1},
        // The current input method: this product's, and the keyboard layout.
        Fcitx5Case{"/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络",
                   prop("/Fcitx/im", "LumoIME", "fcitx-lumoime", "", "menu,label=络"), false, -1},
        Fcitx5Case{"/Fcitx/im:Keyboard - English (US):input-keyboard-symbolic::menu,label=en",
                   prop("/Fcitx/im", "Keyboard - English (US)", "input-keyboard-symbolic", "",
                        "menu,label=en"),
                   false, -1},
        Fcitx5Case{"/Fcitx/im:键盘 - 英语（美国）:input-keyboard-symbolic::menu,label=en",
                   prop("/Fcitx/im", "键盘 - 英语（美国）", "input-keyboard-symbolic", "",
                        "menu,label=en"),
                   false, -1},
        // A label with a colon of its own (fcitx5 escapes none): the icon stays the icon.
        Fcitx5Case{"/Fcitx/im:פיניין::fcitx-pinyin::menu,label=拼",
                   prop("/Fcitx/im", "פיניין:", "fcitx-pinyin", "", "menu,label=拼"), false, -1},
        Fcitx5Case{"/Fcitx/im:a:b:c:fcitx-lumoime:tip:menu,label=x",
                   prop("/Fcitx/im", "a:b:c", "fcitx-lumoime", "tip", "menu,label=x"), false, -1},
        // Width.
        toggle("/Fcitx/fullwidth", "/Fcitx/fullwidth", "Half width Character",
               "fcitx-fullwidth-inactive", 0),
        toggle("/Fcitx/fullwidth", "/Fcitx/fullwidth", "Full width Character",
               "fcitx-fullwidth-active", 1),
        toggle("/Fcitx/fullwidth", "/Fcitx/fullwidth", "半角字符", "fcitx-fullwidth-inactive", 0),
        toggle("/Fcitx/fullwidth", "/Fcitx/fullwidth", "全角字符", "fcitx-fullwidth-active", 1),
        // Punctuation, under the panel's key.
        toggle("/Fcitx/punctuation", "/Fcitx/punc", "Full width punctuation", "fcitx-punc-active",
               1),
        toggle("/Fcitx/punctuation", "/Fcitx/punc", "Half width punctuation", "fcitx-punc-inactive",
               0),
        toggle("/Fcitx/punctuation", "/Fcitx/punc", "全角标点", "fcitx-punc-active", 1),
        toggle("/Fcitx/punctuation", "/Fcitx/punc", "半角标点", "fcitx-punc-inactive", 0),
        // Simplified and traditional output.
        toggle("/Fcitx/chttrans", "/Fcitx/chttrans", "Simplified Chinese",
               "fcitx-chttrans-inactive", 0),
        toggle("/Fcitx/chttrans", "/Fcitx/chttrans", "Traditional Chinese", "fcitx-chttrans-active",
               1),
        toggle("/Fcitx/chttrans", "/Fcitx/chttrans", "简体中文", "fcitx-chttrans-inactive", 0),
        toggle("/Fcitx/chttrans", "/Fcitx/chttrans", "繁体中文", "fcitx-chttrans-active", 1),
        Fcitx5Case{
            "/Fcitx/pinyin-prediction:预测:fcitx-remind-inactive:显示联想词组:",
            prop("/Fcitx/pinyin-prediction", "预测", "fcitx-remind-inactive", "显示联想词组"),
            false, 0},
        // The input methods of the "/Fcitx/im" menu.
        Fcitx5Case{
            "/Fcitx/im/keyboard-us:Keyboard - English (US):input-keyboard::",
            prop("/Fcitx/im/fcitx-keyboard-us", "Keyboard - English (US)", "input-keyboard", ""),
            false, -1},
        Fcitx5Case{"/Fcitx/im/lumoime:LumoIME:fcitx-lumoime::",
                   prop("/Fcitx/im/lumoime", "LumoIME", "fcitx-lumoime", ""), false, -1},
        // Too short to be a property: the default record, as for fcitx 4.
        Fcitx5Case{"/Fcitx/im:x", KimpanelProperty(), false, -1}),
    [](const ::testing::TestParamInfo<Fcitx5Case>& info) {
        // Case names come from the index, because the wire strings contain characters a gtest name
        // cannot hold.
        return "string" + std::to_string(info.index);
    });

// peerKey turns the panel's key into the one each peer uses. fcitx 4 keys pass through unchanged.
// For fcitx5, "/Fcitx/punc" becomes "/Fcitx/punctuation" and a "/Fcitx/im/fcitx-" prefix loses its
// "fcitx-". Keys that only start alike, such as "/Fcitx/punctuation-extra", stay as they are.
TEST(FcitxDialect, TriggersLeaveInThePeersKeys) {
    struct Case {
        const char* key;
        const char* fcitx4;
        const char* fcitx5;
    };
    const Case cases[] = {
        {"/Fcitx/punc", "/Fcitx/punc", "/Fcitx/punctuation"},
        {"/Fcitx/im/fcitx-keyboard-us", "/Fcitx/im/fcitx-keyboard-us", "/Fcitx/im/keyboard-us"},
        {"/Fcitx/im/fcitx-keyboard-de-neo", "/Fcitx/im/fcitx-keyboard-de-neo",
         "/Fcitx/im/keyboard-de-neo"},
        {"/Fcitx/fullwidth", "/Fcitx/fullwidth", "/Fcitx/fullwidth"},
        {"/Fcitx/chttrans", "/Fcitx/chttrans", "/Fcitx/chttrans"},
        {"/Fcitx/im", "/Fcitx/im", "/Fcitx/im"},
        {"/Fcitx/im/lumoime", "/Fcitx/im/lumoime", "/Fcitx/im/lumoime"},
        {"/Fcitx/punctuation-extra", "/Fcitx/punctuation-extra", "/Fcitx/punctuation-extra"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FcitxDialect::peerKey(QLatin1String(c.key), FcitxKind::Fcitx4),
                  QLatin1String(c.fcitx4));
        EXPECT_EQ(FcitxDialect::peerKey(QLatin1String(c.key), FcitxKind::Fcitx5),
                  QLatin1String(c.fcitx5));
        // And the way in gives the panel's key back.
        const QString wire = FcitxDialect::peerKey(QLatin1String(c.key), FcitxKind::Fcitx5) +
                             QStringLiteral(":l:i::");
        // Round trip: the fcitx5 key, wrapped in a minimal wire string, must parse back to the
        // panel's key, so the two mappings stay inverse to each other.
        EXPECT_EQ(FcitxDialect::parseProperty(wire, FcitxKind::Fcitx5).key, QLatin1String(c.key));
    }
}

// fcitx 4 names the missing client in its label, in its own translation (the source text
// here, with no catalogue loaded); only that label means it.
TEST(FcitxDialect, Fcitx4SaysNoInputWindowInItsLabel) {
    struct Case {
        const char* wire;
        bool noClient;
    };
    // Only an exact label match counts: "No input windows" does not, even though its icon and tip
    // are the same.
    const Case cases[] = {
        {"/Fcitx/im:No input window:fcitx-kbd:No input window:menu", true},
        {"/Fcitx/im:LumoIME:fcitx-lumoime:LumoIME:menu", false},
        {"/Fcitx/im:No input windows:fcitx-kbd:No input window:menu", false},
    };
    for (const Case& c : cases) {
        const KimpanelProperty p =
            FcitxDialect::parseProperty(QLatin1String(c.wire), FcitxKind::Fcitx4);
        EXPECT_EQ(FcitxDialect::isNoClient(p, FcitxKind::Fcitx4), c.noClient) << c.wire;
    }
}

// In a traditional Chinese session fcitx 4 says "沒有輸入視窗", a text the panel's own catalogue
// does not have: fcitx's catalogue gives it. The locale is compiled into a folder of the test's
// own, so the machine's locales stay as they are.
TEST(FcitxDialect, Fcitx4SaysNoInputWindowInTheSessionsLanguage) {
    // localedef writes the compiled zh_TW locale into this temporary folder; LOCPATH set below
    // makes setlocale look for it there.
    const std::string dir = lumo::test::makeTempDir("locale");
    const std::string command = "localedef -i zh_TW -f UTF-8 " + dir + "/zh_TW.UTF-8 2>/dev/null";
    const int rc = std::system(command.c_str());
    // localedef reports warnings with exit status 1 and still writes the locale.
    if (!WIFEXITED(rc) || WEXITSTATUS(rc) > 1) {
        lumo::test::removeTree(dir);
        GTEST_SKIP() << "cannot compile zh_TW.UTF-8";
    }
    // Overwrite flag 1 replaces any LOCPATH the environment already had; it is unset again after
    // the check.
    setenv("LOCPATH", dir.c_str(), 1);
    // The result is only stored here and asserted after cleanup, so a failure still restores
    // LC_MESSAGES, LOCPATH and the folder.
    const bool set = std::setlocale(LC_MESSAGES, "zh_TW.UTF-8") != nullptr;
    const KimpanelProperty p = FcitxDialect::parseProperty(
        QStringLiteral("/Fcitx/im:沒有輸入視窗:fcitx-kbd:沒有輸入視窗:menu"), FcitxKind::Fcitx4);
    const bool noClient = FcitxDialect::isNoClient(p, FcitxKind::Fcitx4);
    // Restored before any assertion, since a failing ASSERT would return from the test and skip
    // these lines.
    std::setlocale(LC_MESSAGES, "C");
    unsetenv("LOCPATH");
    lumo::test::removeTree(dir);
    ASSERT_TRUE(set);
    EXPECT_TRUE(noClient);
}

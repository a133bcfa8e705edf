// The status bar against Debian's fcitx 4 in several languages: a click on a mode button makes
// fcitx change its own state (read back from what fcitx commits to a client), and the bar's
// images and its menu follow fcitx's next registration of its properties, whatever language
// fcitx names them in.
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "FcitxCommitRecorder.h"
#include "FcitxSession.h"
#include "PanelAgent.h"
#include "TempDir.h"
#include "ZkMenu.h"
#include "controller_fixture.h"
#include "engine_standin.h"
#include "zkstatusdialog.h"

using lumo::test::FcitxCommitRecorder;
using lumo::test::FcitxSession;
using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

namespace {

// The language fcitx runs in. Locales other than C are compiled into a private directory, so
// the machine's own locales stay as they are.
struct Language {
    const char* locale;    // LC_ALL
    const char* source;    // localedef's input, or null for a built-in locale
    const char* language;  // LANGUAGE, or null
};

void PrintTo(const Language& lang, std::ostream* os) {
    *os << lang.locale;
}

bool compileLocale(const std::string& dir, const Language& lang) {
    const int rc = QProcess::execute(
        QStringLiteral("localedef"),
        {QStringLiteral("-i"), QString::fromLatin1(lang.source), QStringLiteral("-f"),
         QStringLiteral("UTF-8"), QString::fromStdString(dir + "/" + lang.locale)});
    // localedef reports warnings with exit status 1 and still writes the locale.
    return rc == 0 || rc == 1;
}

// The image's name without its hover suffix: "banjiao-inactive.png" -> "banjiao".
QString stem(const QString& image) {
    return image.section(QLatin1Char('-'), 0, 0);
}

}  // namespace

class StatusBarFcitxTest : public ControllerFixture,
                           public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        if (!FcitxSession::available())
            GTEST_SKIP() << "fcitx is not installed";
        const Language& lang = GetParam();
        localeDir = lumo::test::makeTempDir("locale");
        if (lang.source && !compileLocale(localeDir, lang))
            GTEST_SKIP() << "cannot compile the locale " << lang.locale;
        // Only fcitx, started below, runs in that language.
        setenv("LOCPATH", localeDir.c_str(), 1);
        setenv("LC_ALL", lang.locale, 1);
        if (lang.language)
            setenv("LANGUAGE", lang.language, 1);
        else
            unsetenv("LANGUAGE");
        ControllerFixture::SetUp();
        ASSERT_TRUE(fcitx.start("pinyin",
                                "[InputMethod]\nUniqueName=pinyin\nName=络墨输入法\n"
                                "IconName=lumoime\nPriority=5\nLangCode=zh_CN\n"
                                "Parent=fcitx-pinyin\n"))
            << fcitx.output();
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        ASSERT_TRUE(fcitx.waitForKimpanelUi());
        ASSERT_TRUE(serve());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<zkstatusdialog*>(w))
                bar = b;
        ASSERT_NE(bar, nullptr);
    }

    void TearDown() override {
        if (ctrl)
            ControllerFixture::TearDown();
        fcitx.stop();
        if (!localeDir.empty())
            lumo::test::removeTree(localeDir);
    }

    QPushButton* button(const char* name) const { return bar->findChild<QPushButton*>(name); }
    QString image(const char* name) const {
        return stem(button(name)->property("image").toString());
    }
    QString entryImage(ORVANE::MHD data) const {
        return stem(bar->statusMenu()->entry(data)->property("image").toString());
    }

    // Types `keys` (then space when `commitWithSpace`) and returns what fcitx commits, empty
    // when it commits nothing (the key went through to the application unchanged).
    QString typed(const std::string& keys, bool commitWithSpace = false) {
        const int before = commits->commits.size();
        for (char c : keys) {
            EXPECT_TRUE(fcitx.key(ic, uint(c)));
        }
        if (commitWithSpace) {
            EXPECT_TRUE(fcitx.key(ic, 0x20));
        }
        if (!qtWaitUntil([&] { return commits->commits.size() > before; }, 1500))
            return QString();
        qtSpin(100);
        return commits->commits.mid(before).join(QString());
    }

    FcitxSession fcitx;
    std::string localeDir;
    zkstatusdialog* bar = nullptr;
    QString ic;
    std::unique_ptr<FcitxCommitRecorder> commits;
};

TEST_P(StatusBarFcitxTest, ButtonsChangeFcitxsOwnStateAndTheImagesFollow) {
    EngineStandIn engine(ctrl);
    ic = fcitx.createInputContext();
    ASSERT_FALSE(ic.isEmpty());
    commits = std::make_unique<FcitxCommitRecorder>(ic);
    fcitx.callInputContext(ic, QStringLiteral("FocusIn"));
    ASSERT_TRUE(fcitx.key(ic, 0x20, 4));  // Ctrl+Space: the input method on
    // Serving again once pinyin is current, the bar shows fcitx's registration of its modes.
    ASSERT_TRUE(qtWaitUntil([&] { return bar->isVisible(); }, 10000)) << fcitx.output();
    ASSERT_TRUE(qtWaitUntil([&] { return typed("guo", true) == QStringLiteral("过"); }, 10000))
        << fcitx.output();

    // Stock fcitx registers none of the product's own properties: their controls wait.
    for (const char* name : {"WuPinChgBtn", "CNChgBtn", "QSPinBtn", "MicrVoiceBtn"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(bar->statusMenu()->entry(ORVANE::MENU_HELP_DATA_STATUSBAR)->isEnabled());

    struct Case {
        const char* button;
        ORVANE::MHD entry;
        std::string probe;  // keys whose result shows fcitx's state
        bool withSpace;
        const char* before;  // what fcitx commits for them before the click ("" = nothing)
        const char* after;
        const char* imageBefore;
        const char* imageAfter;
    };
    const Case cases[] = {
        // Full width: a digit typed outside any pinyin is committed as a full-width digit.
        {"FHChgBtn", ORVANE::MENU_HELP_DATA_FHANAGLE, "1", false, "", "１", "banjiao", "quanjiao"},
        // Punctuation: a backslash is the Chinese enumeration comma, or goes through unchanged.
        {"CEPunBtn", ORVANE::MENU_HELP_DATA_CECHANGE, "\\", false, "、", "", "zhongbiao",
         "yinbiao"},
        // Simplified/traditional: the same word committed in traditional characters.
        {"JFLanBtn", ORVANE::MENU_HELP_DATA_LANCHANGE, "guo", true, "过", "過", "jian", "fan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_TRUE(button(c.button)->isEnabled());
        EXPECT_EQ(typed(c.probe, c.withSpace), QString::fromUtf8(c.before));
        EXPECT_EQ(image(c.button), c.imageBefore);
        EXPECT_EQ(entryImage(c.entry), c.imageBefore);

        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_TRUE(qtWaitUntil([&] { return image(c.button) == c.imageAfter; }, 5000))
            << image(c.button).toStdString();
        EXPECT_EQ(entryImage(c.entry), c.imageAfter);
        EXPECT_EQ(typed(c.probe, c.withSpace), QString::fromUtf8(c.after));

        // And back.
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_TRUE(qtWaitUntil([&] { return image(c.button) == c.imageBefore; }, 5000))
            << image(c.button).toStdString();
        EXPECT_EQ(entryImage(c.entry), c.imageBefore);
        EXPECT_EQ(typed(c.probe, c.withSpace), QString::fromUtf8(c.before));
    }

    // fcitx quits: the bar goes with it.
    fcitx.stop();
    EXPECT_TRUE(qtWaitUntil([&] { return !bar->isVisible(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Languages, StatusBarFcitxTest,
                         ::testing::Values(Language{"C", nullptr, nullptr},
                                           Language{"zh_TW.UTF-8", "zh_TW", "zh_TW"},
                                           Language{"zh_CN.UTF-8", "zh_CN", "zh_CN"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             const std::string name = info.param.locale;
                             return name.substr(0, name.find('.'));
                         });

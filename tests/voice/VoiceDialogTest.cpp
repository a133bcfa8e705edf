/*
 * Tests ZkVoiceDialog, the voice window: its form and ten-entry language menu, how it follows the
 * status labels fcitx sends, and when its zkRecordVoice signal fires from the record button, the
 * language menu, hiding and lookup tables. Helpers at the top write and read the shared language
 * setting, drag with the left button held, and capture the process logger into a scratch file. The
 * fixture builds a fresh dialog for each test and removes the stored language first. Tests drive
 * the dialog through its public slots and simulated mouse events, then check labels, menu marks,
 * signal counts and the movie state.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Lumo_Log.h"
#include "OrvaneCommon.h"
#include "QtWait.h"
#include "TempDir.h"
#include "TipWidget.h"
#include "ZkVoiceDialog.h"

namespace {

// The settings file the recogniser shares with the window.
QString settingsFile() {
    // The file lives under the generic config location, so SetUp, storeLanguage and the dialog all
    // act on the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/orvane/inputmethod.ini";
}

void storeLanguage(const QString& value) {
    // Writing inside the "speech" group gives the key "speech/speech_language", the one
    // storedLanguage reads; sync puts it on disk before the dialog rereads it.
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup("speech");
    s.setValue("speech_language", value);
    s.endGroup();
    s.sync();
}

QString storedLanguage() {
    QSettings s(settingsFile(), QSettings::IniFormat);
    // An empty string when nothing is stored.
    return s.value("speech/speech_language").toString();
}

// The process logger writing every level into a scratch file, removed at exit.
struct LogFile {
    // dir is declared before path, so it is built first and path can use it.
    LogFile() : dir(lumo::test::makeTempDir("voice-log")), path(dir + "/voice.log") {
        DeraraRad_Cfg_T cfg(path, "voice test", LUMO_DERARARAD::lgm_text);
        cfg.output(LUMO_DERARARAD::lgo_file);
        cfg.level(LUMO_DERARARAD::lgl_all);
        // The lgl_all level set on the config is what lets the hide message appear in the file.
        DeraraRad_Singleton::open(nullptr, "logger", &cfg);
    }
    ~LogFile() { lumo::test::removeTree(dir); }
    // Lines holding `text` written so far.
    int count(const std::string& text) const {
        // Flushing first makes lines still buffered by the logger count.
        DeraraRad_Singleton::logger()->flush();
        std::ifstream in(path);
        int n = 0;
        // Counts lines, not occurrences: a line holding the text twice adds 1.
        for (std::string line; std::getline(in, line);)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    const std::string dir;
    const std::string path;
};

// A left press at `from`, a move with the button held to `to` and the release there.
void dragWithin(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    // As in a real move, the event's button is NoButton while buttons holds LeftButton; the global
    // position is mapped from the same point so both coordinates agree.
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

class VoiceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts without a stored language.
        QFile::remove(settingsFile());
    }
    QLabel* label(const char* name) { return voice.findChild<QLabel*>(name); }
    QPushButton* button(const char* name) { return voice.findChild<QPushButton*>(name); }
    // One-based, matching the action data 1 to 10 checked in FormAndLanguageMenu.
    QAction* entry(int number) { return voice.languageMenu()->actions().at(number - 1); }
    // One character per action, "x" when its "image" property is set and "-" otherwise;
    // "x---------" means only the first entry is marked.
    QString checkedImages() {
        QString out;
        for (QAction* a : voice.languageMenu()->actions())
            out += a->property("image").toString().isEmpty() ? "-" : "x";
        return out;
    }
    void click(QWidget* w) {
        // With no position given, QTest presses and releases at the widget's centre.
        QTest::mousePress(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
    }
    // From now on the language menu closes as soon as it is up; returns where it was each time.
    std::shared_ptr<QList<QRect>> closeMenuWhenShown() {
        // Shared so the list outlives this call and both lambdas keep it alive.
        auto shown = std::make_shared<QList<QRect>>();
        QMenu* menu = voice.languageMenu();
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, shown] {
            // The zero-delay timer closes the menu after it is placed and shown, since aboutToShow
            // fires before that; the geometry recorded is where it appeared.
            QTimer::singleShot(0, menu, [menu, shown] {
                shown->append(menu->geometry());
                menu->close();
            });
        });
        return shown;
    }

    ZkVoiceDialog voice;
};

}  // namespace

TEST_F(VoiceDialogTest, FormAndLanguageMenu) {
    EXPECT_EQ(voice.objectName(), "ZkVoiceDialog");
    EXPECT_EQ(voice.size(), QSize(300, 90));
    EXPECT_EQ(voice.windowTitle(), "Dialog");
    EXPECT_EQ(button("VicCloseBtn")->size(), QSize(20, 20));
    EXPECT_EQ(button("VicRegBtn")->iconSize(), QSize(50, 50));
    EXPECT_EQ(label("VicCtrlTextLabel")->font().pixelSize(), 10);
    EXPECT_EQ(label("VicCtrlTextLabel")->styleSheet(), "color: rgb(153, 153, 153);");
    EXPECT_EQ(label("VicLanSlt")->text(), "普通话(中)");
    EXPECT_TRUE(button("VicCloseBtn")->styleSheet().contains(ORVANE::iconPath("close_red.png")));
    EXPECT_EQ(voice.movie()->fileName(), ORVANE::iconPath("movie.gif"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // For a 1280x800 available area at the origin this is (1280 - 300, 800 - 200) = (980, 600):
    // right() and bottom() are one less than the edge.
    EXPECT_EQ(voice.pos(), QPoint(area.right() + 1 - 300, area.bottom() + 1 - 200));

    const QStringList names{"普通话(中)", "粤语(粤)", "英语(英)", "四川话", "河南话",
                            "东北话",     "天津话",   "长沙话",   "武汉话", "合肥话"};
    ASSERT_EQ(voice.languageMenu()->actions().size(), names.size());
    for (int n = 1; n <= names.size(); ++n) {
        EXPECT_EQ(entry(n)->text(), names.at(n - 1));
        EXPECT_EQ(entry(n)->data().toInt(), n);
        EXPECT_EQ(entry(n)->font().pixelSize(), 12);
    }
    // Only the first entry is marked, as no language has been stored.
    EXPECT_EQ(checkedImages(), "x---------");
}

TEST_F(VoiceDialogTest, StatesFollowTheLabelsFcitxSends) {
    voice.__showVoiceDialogWindow();
    EXPECT_EQ(label("VicCtrlTextLabel")->text(), "点击说话");

    struct Case {
        const char* label;
        bool running;
        const char* hint;
        bool animated;
        bool tip;
    };
    // The cases run in order on one dialog, so each starts from the previous state: "bogus" keeps
    // the running state left by the first row.
    const Case cases[] = {
        {"voiceworking", true, "正在识别", true, false},
        {"bogus", true, "正在识别", false, false},  // unknown: only the animation stops
        {"voiceidle", false, "点击说话", false, false},
        {"voiceworking", true, "正在识别", true, false},
        {"识别次数受限，请登陆", false, "点击说话", false, true},
    };
    for (const Case& c : cases) {
        voice.updateRecordVioceStatus(QString::fromUtf8(c.label));
        EXPECT_EQ(voice.isRecordRunning(), c.running) << c.label;
        EXPECT_EQ(label("VicCtrlTextLabel")->text(), QString::fromUtf8(c.hint)) << c.label;
        if (!c.animated) {
            EXPECT_NE(voice.movie()->state(), QMovie::Running) << c.label;
        }
        EXPECT_EQ(voice.tipWidget()->isVisible(), c.tip) << c.label;
        if (c.animated) {
            // Running as soon as the skin's animation is installed.
            EXPECT_EQ(label("EngLeftLabel")->movie(), voice.movie());
            EXPECT_EQ(label("EngRightLabel")->movie(), voice.movie());
        }
    }
    // After the last, non-animated case the labels no longer hold the movie.
    EXPECT_EQ(label("EngLeftLabel")->movie(), nullptr);
}

TEST_F(VoiceDialogTest, RecordButtonAsksForATriggerEachClickEvenWhenDragged) {
    QSignalSpy triggers(&voice, &ZkVoiceDialog::zkRecordVoice);
    voice.__showVoiceDialogWindow();
    click(button("VicRegBtn"));
    click(button("VicRegBtn"));
    EXPECT_EQ(triggers.size(), 2);
    // The display waits for fcitx.
    EXPECT_FALSE(voice.isRecordRunning());

    voice.move(200, 200);
    const QPoint start = voice.pos();
    const int far = QApplication::startDragDistance();
    // A drag of exactly startDragDistance across and 3 down: the window moves by the same (far, 3)
    // and the release still counts as a trigger.
    dragWithin(button("VicRegBtn"), QPoint(5, 5), QPoint(5 + far, 8));
    EXPECT_EQ(voice.pos(), start + QPoint(far, 3));
    EXPECT_EQ(triggers.size(), 3);
}

TEST_F(VoiceDialogTest, LanguageChoiceIsWrittenAndReadBack) {
    voice.__showVoiceDialogWindow();
    voice.updateRecordVioceStatus("voiceworking");
    QSignalSpy triggers(&voice, &ZkVoiceDialog::zkRecordVoice);

    // Choosing another language while recognising stores "2", moves the mark and emits one
    // zkRecordVoice to stop.
    entry(2)->trigger();  // 粤语 while recognising in Mandarin
    EXPECT_EQ(storedLanguage(), "2");
    EXPECT_EQ(label("VicLanSlt")->text(), "粤语(粤)");
    EXPECT_EQ(checkedImages(), "-x--------");
    EXPECT_EQ(triggers.size(), 1);         // one stop
    EXPECT_TRUE(voice.isRecordRunning());  // until fcitx says "voiceidle"

    // Choosing the language already in use emits nothing.
    entry(2)->trigger();  // the language in use: no trigger
    EXPECT_EQ(triggers.size(), 1);

    // Another process changes the setting; reopening shows it.
    storeLanguage("3");
    // Showing the window rereads the stored language.
    voice.__showVoiceDialogWindow();
    EXPECT_EQ(voice.language(), 3);
    EXPECT_EQ(label("VicLanSlt")->text(), "英语(英)");
    EXPECT_EQ(checkedImages(), "--x-------");
}

TEST_F(VoiceDialogTest, StoredLanguageOutOfRangeLeavesTheMarks) {
    entry(4)->trigger();
    // "0" and "11" lie outside 1 to 10 and "abc" is no number; each leaves entry 4's text and
    // mark.
    for (const char* bad : {"0", "11", "abc"}) {
        storeLanguage(bad);
        voice.__showVoiceDialogWindow();
        EXPECT_EQ(label("VicLanSlt")->text(), "四川话") << bad;
        EXPECT_EQ(checkedImages(), "---x------") << bad;
    }
}

TEST_F(VoiceDialogTest, HidingStopsARunningRecognitionOnce) {
    struct Way {
        const char* name;
        std::function<void(ZkVoiceDialog&)> hide;
    };
    const Way ways[] = {
        {"status bar hides", [](ZkVoiceDialog& v) { v.__hiddenVoiceDialogWindow(); }},
        {"lookup table", [](ZkVoiceDialog& v) { v.updateLookupTableFull({}, 0, 0); }},
        {"close button",
         [](ZkVoiceDialog& v) {
             QTest::mouseClick(v.findChild<QPushButton*>("VicCloseBtn"), Qt::LeftButton);
         }},
    };
    // Every way is tried with recognition running and idle: only the running case emits a stop.
    for (const Way& w : ways) {
        for (bool running : {true, false}) {
            voice.__showVoiceDialogWindow();
            voice.updateRecordVioceStatus(running ? "voiceworking" : "voiceidle");
            QSignalSpy triggers(&voice, &ZkVoiceDialog::zkRecordVoice);
            w.hide(voice);
            EXPECT_FALSE(voice.isVisible()) << w.name;
            EXPECT_EQ(triggers.size(), running ? 1 : 0) << w.name;
            EXPECT_NE(voice.movie()->state(), QMovie::Running) << w.name;
        }
    }
}

TEST_F(VoiceDialogTest, ClickOnTheLanguageLabelOpensTheMenuButADragDoesNot) {
    voice.__showVoiceDialogWindow();
    QSignalSpy opened(&voice, &ZkVoiceDialog::invokeLangChg);
    const auto shown = closeMenuWhenShown();
    click(label("VicLanSlt"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(shown->size(), 1);

    // A click that wobbles by less than the drag distance is still a click; a drag is not.
    const int far = QApplication::startDragDistance();
    struct Case {
        int dx;
        int opens;
    };
    // If the drag distance were 10, a move of 9 still opens the menu and a move of 10 does not.
    for (const Case c : {Case{1, 1}, Case{far - 1, 1}, Case{far, 0}}) {
        const int before = opened.size();
        dragWithin(label("VicLanSlt"), QPoint(2, 2), QPoint(2 + c.dx, 2));
        EXPECT_EQ(opened.size() - before, c.opens) << c.dx;
    }
}

TEST_F(VoiceDialogTest, APickDraggedThroughTheLanguageMenuLeavesTheWindowWhereItIs) {
    voice.__showVoiceDialogWindow();
    voice.move(200, 200);
    QMenu* menu = voice.languageMenu();
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(lumo::test::qtWaitUntil([&] { return menu->isVisible(); }));
    // Action geometry is in menu coordinates, which is what dragWithin expects when given the menu
    // itself.
    const QRect second = menu->actionGeometry(entry(2));
    const QRect fourth = menu->actionGeometry(entry(4));
    dragWithin(menu, second.center(), fourth.center());
    EXPECT_EQ(voice.pos(), QPoint(200, 200));
    EXPECT_EQ(label("VicLanSlt")->text(), "四川话");
}

TEST_F(VoiceDialogTest, TheLanguageMenuOpensInsideTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto shown = closeMenuWhenShown();
    // The cursor goes to the centre and to 2 pixels inside the bottom-right corner, where a menu
    // opened at the cursor would stick out and has to be moved inside.
    for (const QPoint at : {area.center(), area.bottomRight() - QPoint(2, 2)}) {
        QCursor::setPos(at);
        if (QCursor::pos() != at)
            GTEST_SKIP() << "this platform cannot place the cursor";
        shown->clear();
        voice.popmenu();
        ASSERT_EQ(shown->size(), 1);
        const QRect menu = shown->first();
        EXPECT_TRUE(area.contains(menu)) << menu.x() << "," << menu.y();
        // The top-left is expected at the cursor only when the menu fits there.
        if (area.contains(QRect(at, menu.size()))) {
            EXPECT_EQ(menu.topLeft(), at);
        }
    }
}

// A recognition lasts from fcitx's "voiceworking" to its "voiceidle", whatever the window does
// meanwhile: showing the window again keeps it, and it is asked to stop exactly once.
TEST_F(VoiceDialogTest, ARecognitionOutlivesTheWindowAndIsStoppedOnce) {
    // A real animation file, so the movie can reach the Running state.
    voice.movie()->setFileName(LUMO_SKINS_SOURCE_DIR "lumoime-default/movie.gif");
    QSignalSpy triggers(&voice, &ZkVoiceDialog::zkRecordVoice);
    voice.__showVoiceDialogWindow();
    voice.updateRecordVioceStatus("voiceworking");
    // Closing while recognising emits the one stop.
    QTest::mouseClick(button("VicCloseBtn"), Qt::LeftButton);
    EXPECT_EQ(triggers.size(), 1);

    voice.__showVoiceDialogWindow();
    EXPECT_TRUE(voice.isRecordRunning());
    EXPECT_EQ(label("VicCtrlTextLabel")->text(), "正在识别");
    EXPECT_EQ(voice.movie()->state(), QMovie::Running);
    // Lookup tables keep arriving before fcitx reports the stop: one stop was enough.
    for (int i = 0; i < 3; ++i)
        voice.updateLookupTableFull({}, 0, 0);
    voice.updateRecordVioceStatus("voiceworking");
    EXPECT_EQ(triggers.size(), 1);

    voice.updateRecordVioceStatus("voiceidle");
    voice.__showVoiceDialogWindow();
    EXPECT_FALSE(voice.isRecordRunning());
    EXPECT_EQ(label("VicCtrlTextLabel")->text(), "点击说话");
    // The next recognition is stopped again.
    voice.updateRecordVioceStatus("voiceworking");
    // The window shown again is hidden by the lookup table while a new recognition runs, so a
    // second stop is emitted.
    voice.updateLookupTableFull({}, 0, 0);
    EXPECT_EQ(triggers.size(), 2);
}

TEST_F(VoiceDialogTest, RecognitionThatStartsWithoutTheWindowIsStopped) {
    voice.movie()->setFileName(LUMO_SKINS_SOURCE_DIR "lumoime-default/movie.gif");
    QSignalSpy triggers(&voice, &ZkVoiceDialog::zkRecordVoice);
    // With the window never shown, a "voiceworking" report is stopped at once and the animation
    // does not start.
    voice.updateRecordVioceStatus("voiceworking");
    EXPECT_EQ(triggers.size(), 1);
    EXPECT_NE(voice.movie()->state(), QMovie::Running);
    // fcitx registers its properties again before the stop has gone through.
    voice.updateRecordVioceStatus("voiceworking");
    EXPECT_EQ(triggers.size(), 1);
    EXPECT_NE(voice.movie()->state(), QMovie::Running);
}

TEST_F(VoiceDialogTest, TheAnimationStopsWheneverTheWindowHides) {
    voice.movie()->setFileName(LUMO_SKINS_SOURCE_DIR "lumoime-default/movie.gif");
    voice.__showVoiceDialogWindow();
    voice.updateRecordVioceStatus("voiceworking");
    ASSERT_EQ(voice.movie()->state(), QMovie::Running);
    // hide() and show() on their own stop and restart the animation.
    voice.hide();
    EXPECT_NE(voice.movie()->state(), QMovie::Running);
    voice.show();
    EXPECT_EQ(voice.movie()->state(), QMovie::Running);
}

TEST_F(VoiceDialogTest, OnlyHidingAShownWindowIsLogged) {
    // Static, so the logger is opened once per process and its file removed at exit.
    static const LogFile log;
    const std::string line = "hide voice dialog window";
    const int before = log.count(line);
    // The window was never shown, so these hides write nothing; after showing, two lookup tables
    // log only one hide.
    for (int i = 0; i < 3; ++i)
        voice.updateLookupTableFull({}, 0, 0);
    EXPECT_EQ(log.count(line), before);
    voice.__showVoiceDialogWindow();
    voice.updateLookupTableFull({}, 0, 0);
    voice.updateLookupTableFull({}, 0, 0);
    EXPECT_EQ(log.count(line), before + 1);
}

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "OrvaneCommon.h"
#include "TipWidget.h"
#include "ZkVoiceDialog.h"

namespace {

// The settings file the recogniser shares with the window.
QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/orvane/inputmethod.ini";
}

void storeLanguage(const QString& value) {
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup("speech");
    s.setValue("speech_language", value);
    s.endGroup();
    s.sync();
}

QString storedLanguage() {
    QSettings s(settingsFile(), QSettings::IniFormat);
    return s.value("speech/speech_language").toString();
}

class VoiceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts without a stored language.
        QFile::remove(settingsFile());
    }
    QLabel* label(const char* name) { return voice.findChild<QLabel*>(name); }
    QPushButton* button(const char* name) { return voice.findChild<QPushButton*>(name); }
    QAction* entry(int number) { return voice.languageMenu()->actions().at(number - 1); }
    QString checkedImages() {
        QString out;
        for (QAction* a : voice.languageMenu()->actions())
            out += a->property("image").toString().isEmpty() ? "-" : "x";
        return out;
    }
    void click(QWidget* w) {
        QTest::mousePress(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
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
    EXPECT_EQ(voice.pos(), QPoint(area.right() + 1 - 300, area.bottom() + 1 - 200));

    const QStringList names{"普通话(中)", "粤语(粤)", "英语(英)", "四川话", "河南话",
                            "东北话",     "天津话",   "长沙话",   "武汉话", "合肥话"};
    ASSERT_EQ(voice.languageMenu()->actions().size(), names.size());
    for (int n = 1; n <= names.size(); ++n) {
        EXPECT_EQ(entry(n)->text(), names.at(n - 1));
        EXPECT_EQ(entry(n)->data().toInt(), n);
        EXPECT_EQ(entry(n)->font().pixelSize(), 12);
    }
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

    const QPoint start = voice.pos();
    QPushButton* rec = button("VicRegBtn");
    QTest::mousePress(rec, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPoint(9, 8), rec->mapToGlobal(QPoint(9, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rec, &move);
    QTest::mouseRelease(rec, Qt::LeftButton, Qt::NoModifier, QPoint(9, 8));
    EXPECT_EQ(voice.pos(), start + QPoint(4, 3));
    EXPECT_EQ(triggers.size(), 3);
}

TEST_F(VoiceDialogTest, LanguageChoiceIsWrittenAndReadBack) {
    voice.__showVoiceDialogWindow();
    voice.updateRecordVioceStatus("voiceworking");
    QSignalSpy triggers(&voice, &ZkVoiceDialog::zkRecordVoice);

    entry(2)->trigger();  // 粤语 while recognising in Mandarin
    EXPECT_EQ(storedLanguage(), "2");
    EXPECT_EQ(label("VicLanSlt")->text(), "粤语(粤)");
    EXPECT_EQ(checkedImages(), "-x--------");
    EXPECT_EQ(triggers.size(), 1);         // one stop
    EXPECT_TRUE(voice.isRecordRunning());  // until fcitx says "voiceidle"

    entry(2)->trigger();  // the language in use: no trigger
    EXPECT_EQ(triggers.size(), 1);

    // Another process changes the setting; reopening shows it.
    storeLanguage("3");
    voice.__showVoiceDialogWindow();
    EXPECT_EQ(voice.language(), 3);
    EXPECT_EQ(label("VicLanSlt")->text(), "英语(英)");
    EXPECT_EQ(checkedImages(), "--x-------");
}

TEST_F(VoiceDialogTest, StoredLanguageOutOfRangeLeavesTheMarks) {
    entry(4)->trigger();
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
    bool menuShown = false;
    QTimer::singleShot(50, [&] {
        menuShown = voice.languageMenu()->isVisible();
        voice.languageMenu()->close();
    });
    click(label("VicLanSlt"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(menuShown);

    QLabel* lan = label("VicLanSlt");
    QTest::mousePress(lan, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QMouseEvent move(QEvent::MouseMove, QPoint(3, 2), lan->mapToGlobal(QPoint(3, 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lan, &move);
    QTest::mouseRelease(lan, Qt::LeftButton, Qt::NoModifier, QPoint(3, 2));
    EXPECT_EQ(opened.size(), 1);
}

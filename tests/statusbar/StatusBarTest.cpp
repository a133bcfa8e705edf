// The status bar: states and images from fcitx's registrations, the trigger each click sends,
// click versus drag, hover painting, the voice window and the handwriting program.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include "ProgramLauncher.h"
#include "StandInProgram.h"
#include "StatusBarFixture.h"
#include "TestQtCompat.h"
#include "ZkMenu.h"
#include "ZkVoiceDialog.h"

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;
using lumo::test::StandInProgram;

namespace {

const char* const kStateButtons[] = {"WuPinChgBtn",  "CNChgBtn",       "FHChgBtn", "CEPunBtn",
                                     "MicrVoiceBtn", "HandWritingBtn", "QSPinBtn", "JFLanBtn"};

}  // namespace

class StatusBarTest : public StatusBarFixture {
protected:
    // Every state button's image, "name=image" joined by spaces.
    QString allImages() const {
        QStringList out;
        for (const char* name : kStateButtons)
            out << QString("%1=%2").arg(name, image(name));
        return out.join(' ');
    }
};

TEST_F(StatusBarTest, FormButtonsAndPlacement) {
    EXPECT_EQ(bar->size(), QSize(198, 26));
    EXPECT_TRUE(bar->windowTitle().isEmpty());
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(bar->contextMenuPolicy(), Qt::CustomContextMenu);
    const Qt::WindowFlags flags = bar->windowFlags();
    for (Qt::WindowType f : {Qt::Tool, Qt::WindowStaysOnTopHint, Qt::FramelessWindowHint,
                             Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(f)) << f;

    const char* const order[] = {"ZkLogo",         "WuPinChgBtn", "CNChgBtn",
                                 "FHChgBtn",       "CEPunBtn",    "MicrVoiceBtn",
                                 "HandWritingBtn", "QSPinBtn",    "JFLanBtn"};
    int x = 0;
    for (const char* name : order) {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->geometry(), QRect(x, 0, 22, 26)) << name;
        EXPECT_TRUE(b->text().isEmpty()) << name;
        EXPECT_EQ(b->contextMenuPolicy(), Qt::CustomContextMenu) << name;
        EXPECT_TRUE(b->styleSheet().startsWith(
            "QPushButton{background-repeat: no-repeat;background-position:center;border:none;"
            "outline:none;color:rgb(255, 255, 255);icon-size: 5px 5px;}"))
            << name;
        x += 22;
    }
    EXPECT_EQ(button("ZkLogo")->iconSize(), QSize(20, 26));
    EXPECT_EQ(image("ZkLogo"), "orvane.png");
    for (const char* name : kStateButtons)
        EXPECT_EQ(button(name)->iconSize(), QSize(13, 12)) << name;

    // Bottom right corner of the work area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bar->geometry().bottomRight(), area.bottomRight());
}

TEST_F(StatusBarTest, RegistrationsSetStatesAndImages) {
    struct Case {
        const char* key;
        const char* label;
        const char* button;
        const char* image;
    };
    const Case cases[] = {
        {"/Fcitx/lumoime-wupin", "络墨五笔", "WuPinChgBtn", "wubi-inactive.png"},
        {"/Fcitx/lumoime-wupin", "络墨拼音", "WuPinChgBtn", "pinyin-inactive.png"},
        {"/Fcitx/chttrans", "繁体中文", "JFLanBtn", "fan-inactive.png"},
        {"/Fcitx/chttrans", "简体中文", "JFLanBtn", "jian-inactive.png"},
        {"/Fcitx/chttrans", "切换为简体中文", "JFLanBtn", "fan-inactive.png"},
        {"/Fcitx/chttrans", "切换为繁体中文", "JFLanBtn", "jian-inactive.png"},
        {"/Fcitx/fullwidth", "全角字符", "FHChgBtn", "quanjiao-inactive.png"},
        {"/Fcitx/fullwidth", "半角字符", "FHChgBtn", "banjiao-inactive.png"},
        {"/Fcitx/lumoime-enzh", "英文", "CNChgBtn", "ying-inactive.png"},
        {"/Fcitx/lumoime-enzh", "朙月拼音", "CNChgBtn", "zhong-inactive.png"},
        {"/Fcitx/lumoime-enzh", "English", "CNChgBtn", "ying-inactive.png"},
        {"/Fcitx/lumoime-enzh", "中文", "CNChgBtn", "zhong-inactive.png"},
        {"/Fcitx/punc", "英文标点", "CEPunBtn", "yinbiao-inactive.png"},
        {"/Fcitx/punc", "中文标点", "CEPunBtn", "zhongbiao-inactive.png"},
        {"/Fcitx/lumoime-shuangpin", "络墨双拼", "QSPinBtn", "shuan-inactive.png"},
        {"/Fcitx/lumoime-shuangpin", "络墨全拼", "QSPinBtn", "quan-inactive.png"},
    };
    for (const Case& c : cases) {
        const QString before = allImages();
        registerOne(c.key, QString::fromUtf8(c.label));
        EXPECT_EQ(image(c.button), c.image) << c.key << " " << c.label;
        // Only that button changed.
        QString expected = before;
        QStringList parts = expected.split(' ');
        for (QString& p : parts)
            if (p.startsWith(QString(c.button) + "="))
                p = QString("%1=%2").arg(c.button, c.image);
        EXPECT_EQ(allImages(), parts.join(' ')) << c.key << " " << c.label;
    }
    EXPECT_EQ(image("MicrVoiceBtn"), "vic-inactive.png");
    EXPECT_EQ(image("HandWritingBtn"), "handwriting-inactive.png");
}

TEST_F(StatusBarTest, RegistrationsReachTheMenu) {
    ZkMenu* menu = bar->statusMenu();
    auto entryImage = [&](ORVANE::MHD d) { return menu->entry(d)->property("image").toString(); };
    struct Case {
        const char* key;
        const char* label;
        ORVANE::MHD entry;
        const char* image;
    };
    const Case cases[] = {
        {"/Fcitx/fullwidth", "半角字符", ORVANE::MENU_HELP_DATA_FHANAGLE, "banjiao-inactive.png"},
        {"/Fcitx/fullwidth", "全角字符", ORVANE::MENU_HELP_DATA_FHANAGLE, "quanjiao-inactive.png"},
        {"/Fcitx/punc", "英文标点", ORVANE::MENU_HELP_DATA_CECHANGE, "yinbiao-inactive.png"},
        {"/Fcitx/punc", "中文标点", ORVANE::MENU_HELP_DATA_CECHANGE, "zhongbiao-inactive.png"},
        {"/Fcitx/chttrans", "繁体中文", ORVANE::MENU_HELP_DATA_LANCHANGE, "fan-inactive.png"},
        {"/Fcitx/chttrans", "简体中文", ORVANE::MENU_HELP_DATA_LANCHANGE, "jian-inactive.png"},
    };
    for (const Case& c : cases) {
        registerOne(c.key, QString::fromUtf8(c.label));
        EXPECT_EQ(entryImage(c.entry), c.image) << c.key << " " << c.label;
        EXPECT_TRUE(menu->entry(c.entry)->isIconVisibleInMenu());
    }
}

TEST_F(StatusBarTest, KeyboardAndUnknownPropertiesChangeNothing) {
    registerOne("/Fcitx/fullwidth", "全角字符");
    const QString before = allImages();
    QSignalSpy menuSignals(bar, &zkstatusdialog::invokeFullwidthSignals);
    registerOne("/Fcitx/vk", "半角字符");
    registerOne("/Fcitx/im", "半角字符");
    EXPECT_EQ(allImages(), before);
    EXPECT_TRUE(menuSignals.isEmpty());
}

TEST_F(StatusBarTest, TraditionalProductNameInTheAuxSwitchesToTraditional) {
    registerOne("/Fcitx/chttrans", "简体中文");
    QSignalSpy menuSignals(bar, &zkstatusdialog::invokeJianFanSignals);
    bar->updateAux("络墨输入法", {});
    EXPECT_EQ(image("JFLanBtn"), "jian-inactive.png");
    bar->updateAux("絡墨輸入法", {});
    EXPECT_EQ(image("JFLanBtn"), "fan-inactive.png");
    ASSERT_EQ(menuSignals.size(), 1);
    EXPECT_EQ(menuSignals.at(0).at(0).value<ORVANE::IME_SBST>(), ORVANE::IME_FAN_METHOD);
}

TEST_F(StatusBarTest, EachButtonClickSendsItsTrigger) {
    bar->showStatusDlg(QRect());
    struct Case {
        const char* button;
        const char* trigger;
    };
    const Case cases[] = {
        {"WuPinChgBtn", "/Fcitx/lumoime-wupin"},  {"CNChgBtn", "/Fcitx/lumoime-enzh"},
        {"FHChgBtn", "/Fcitx/fullwidth"},         {"CEPunBtn", "/Fcitx/punc"},
        {"QSPinBtn", "/Fcitx/lumoime-shuangpin"}, {"JFLanBtn", "/Fcitx/chttrans"},
    };
    int n = 0;
    for (const Case& c : cases) {
        click(button(c.button));
        ASSERT_TRUE(waitForTriggers(++n)) << c.button;
        EXPECT_EQ(triggers().last(), c.trigger) << c.button;
    }
    // The logo and the background have no action.
    click(button("ZkLogo"));
    click(bar);
    qtSpin(200);
    EXPECT_EQ(triggers().size(), n);
}

TEST_F(StatusBarTest, AOnePixelMoveTurnsTheClickIntoADrag) {
    bar->showStatusDlg(QRect());
    const QPoint start = bar->pos();
    QPushButton* b = button("CEPunBtn");
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPoint(6, 5), b->mapToGlobal(QPoint(6, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, 5));
    EXPECT_EQ(bar->pos(), start + QPoint(1, 0));
    qtSpin(200);
    EXPECT_TRUE(triggers().isEmpty());

    // Dragged by the background as well; the next plain click acts again.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QMouseEvent move2(QEvent::MouseMove, QPoint(3, 13), bar->mapToGlobal(QPoint(3, 13)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move2);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, 13));
    EXPECT_EQ(bar->pos(), start + QPoint(1, 10));
    click(b);
    ASSERT_TRUE(waitForTriggers(1));
    EXPECT_EQ(triggers(), QStringList{"/Fcitx/punc"});
}

TEST_F(StatusBarTest, HoverHighlightsOneButtonAndLeavingClearsIt) {
    bar->showStatusDlg(QRect());
    registerOne("/Fcitx/fullwidth", "半角字符");
    for (const char* name : kStateButtons) {
        const auto enter = lumo::test::hoverEvent(QEvent::HoverEnter, QPointF(5, 5));
        QApplication::sendEvent(button(name), enter.get());
        for (const char* other : kStateButtons)
            EXPECT_EQ(image(other).endsWith("-active.png"), QString(other) == name)
                << name << " " << other;
    }
    EXPECT_EQ(image("JFLanBtn"), "jian-active.png");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    for (const char* name : kStateButtons)
        EXPECT_TRUE(image(name).endsWith("-inactive.png")) << name;

    // A registration repaints with the highlight on the button under the mouse.
    QCursor::setPos(button("FHChgBtn")->mapToGlobal(QPoint(10, 10)));
    if (QCursor::pos() != button("FHChgBtn")->mapToGlobal(QPoint(10, 10)))
        GTEST_SKIP() << "this platform cannot place the cursor";
    registerOne("/Fcitx/fullwidth", "全角字符");
    EXPECT_EQ(image("FHChgBtn"), "quanjiao-active.png");
    EXPECT_EQ(image("CEPunBtn"), "zhongbiao-inactive.png");
}

TEST_F(StatusBarTest, RightClickOnAnyButtonOpensTheMenuAtTheCursor) {
    bar->showStatusDlg(QRect());
    ZkMenu* menu = bar->statusMenu();
    for (const char* name : {"ZkLogo", "JFLanBtn", "MicrVoiceBtn"}) {
        QCursor::setPos(QPoint(900, 700));
        emit button(name)->customContextMenuRequested(QPoint(3, 3));
        ASSERT_TRUE(menu->mainMenu()->isVisible()) << name;
        EXPECT_EQ(menu->mainMenu()->geometry().bottomRight() + QPoint(1, 1), QCursor::pos())
            << name;
        menu->mainMenu()->hide();
    }
    // A left press and release on the logo sends nothing.
    click(button("ZkLogo"));
    qtSpin(100);
    EXPECT_TRUE(triggers().isEmpty());
}

TEST_F(StatusBarTest, StatusBarPropertyHidesAndShows) {
    bar->showStatusDlg(QRect());
    QSignalSpy menuSignals(bar, &zkstatusdialog::invokeStatusBarSignals);
    registerOne("/Fcitx/lumoime-statusbar", "显示状态栏");
    EXPECT_FALSE(bar->isVisible());
    // Hidden through its property, the controller's show requests are ignored.
    bar->showStatusDlg(QRect());
    EXPECT_FALSE(bar->isVisible());
    registerOne("/Fcitx/lumoime-statusbar", "隐藏状态栏");
    EXPECT_TRUE(bar->isVisible());
    ASSERT_EQ(menuSignals.size(), 2);
    EXPECT_EQ(menuSignals.at(0).at(0).value<ORVANE::IME_SBST>(), ORVANE::IME_STATUS_BAR_DISCVR);
    EXPECT_EQ(menuSignals.at(1).at(0).value<ORVANE::IME_SBST>(), ORVANE::IME_STATUS_BAR_SHOW);
}

TEST_F(StatusBarTest, HideShowRoundTripThroughFcitx) {
    TogglingFcitx fcitx(peer);
    fcitx.labels["/Fcitx/lumoime-statusbar"] = "隐藏状态栏";
    fcitx.registerAll();
    bar->showStatusDlg(QRect());
    ZkMenu* menu = bar->statusMenu();
    QAction* entry = menu->entry(ORVANE::MENU_HELP_DATA_STATUSBAR);
    ASSERT_TRUE(qtWaitUntil([&] { return entry->text() == "隐藏状态栏"; }));

    entry->trigger();
    ASSERT_TRUE(qtWaitUntil([&] { return !bar->isVisible(); }));
    EXPECT_EQ(entry->text(), "显示状态栏");
    EXPECT_EQ(fcitx.triggers, QStringList{"/Fcitx/lumoime-statusbar"});

    entry->trigger();
    ASSERT_TRUE(qtWaitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(entry->text(), "隐藏状态栏");
    EXPECT_EQ(fcitx.triggers.size(), 2);
}

TEST_F(StatusBarTest, HiddenBarAlsoHidesTheVoiceWindow) {
    bar->showStatusDlg(QRect());
    click(button("MicrVoiceBtn"));
    EXPECT_TRUE(bar->voiceDialog()->isVisible());
    bar->hiddenStatusDlg();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->voiceDialog()->isVisible());
}

TEST_F(StatusBarTest, VoiceWindowStatesAndStopTriggers) {
    bar->showStatusDlg(QRect());
    click(button("MicrVoiceBtn"));
    ZkVoiceDialog* voice = bar->voiceDialog();
    ASSERT_TRUE(voice->isVisible());
    qtSpin(50);
    EXPECT_TRUE(triggers().isEmpty());

    // The record button asks fcitx; the window follows fcitx's label.
    click(voice->findChild<QPushButton*>("VicRegBtn"));
    ASSERT_TRUE(waitForTriggers(1));
    EXPECT_EQ(triggers().last(), "/Fcitx/lumoime-voice");
    EXPECT_FALSE(voice->isRecordRunning());
    registerOne("/Fcitx/lumoime-voice", "voiceworking");
    EXPECT_TRUE(voice->isRecordRunning());

    // A lookup table hides the window and stops the recognition.
    ASSERT_TRUE(peer.setLookupTable({"1."}, {"你"}, 0, 2));
    ASSERT_TRUE(waitForTriggers(2));
    EXPECT_EQ(triggers().last(), "/Fcitx/lumoime-voice");
    EXPECT_FALSE(voice->isVisible());

    // Hiding the bar while recognising stops it too.
    registerOne("/Fcitx/lumoime-voice", "voiceidle");
    click(button("MicrVoiceBtn"));
    registerOne("/Fcitx/lumoime-voice", "voiceworking");
    bar->hiddenStatusDlg();
    ASSERT_TRUE(waitForTriggers(3));
    EXPECT_EQ(triggers().last(), "/Fcitx/lumoime-voice");
}

TEST_F(StatusBarTest, HandwritingClickStartsTheProgramOnce) {
    StandInProgram tool("ImeHandWriting");
    EXPECT_EQ(bar->handwritingLauncher()->program(), QString(LUMO_BIN_DIR "ImeHandWriting"));
    bar->handwritingLauncher()->setProgram(tool.path());
    bar->showStatusDlg(QRect());
    click(button("HandWritingBtn"));
    ASSERT_TRUE(qtWaitUntil([&] { return tool.starts().size() == 1; }));
    const pid_t first = bar->handwritingLauncher()->processId();
    EXPECT_EQ(tool.starts().at(0).section(' ', 1), "");  // no arguments
    // The pad already open is left as it is.
    click(button("HandWritingBtn"));
    EXPECT_EQ(bar->handwritingLauncher()->processId(), first);
    EXPECT_EQ(tool.starts().size(), 1);
    EXPECT_TRUE(triggers().isEmpty());
}

TEST_F(StatusBarTest, MissingHandwritingProgramIsOnlyLogged) {
    bar->handwritingLauncher()->setProgram("/nonexistent/ImeHandWriting");
    QSignalSpy failed(bar->handwritingLauncher(), &ProgramLauncher::failedToStart);
    bar->showStatusDlg(QRect());
    click(button("HandWritingBtn"));
    EXPECT_TRUE(qtWaitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(bar->isVisible());
}

TEST(StatusBarWithoutAgentTest, TriggersAreDroppedWithoutAnAgent) {
    ControllerPeer peer("lonely_peer");
    zkstatusdialog bar(nullptr);
    bar.show();
    QTest::mouseClick(bar.findChild<QPushButton*>("FHChgBtn"), Qt::LeftButton);
    qtSpin(200);
    EXPECT_EQ(peer.count("TriggerProperty"), 0);
}

// fcitx5 as the peer (its sender owns "org.fcitx.Fcitx5"): its real registrations, in English
// and in Chinese, set the bar's states, and the buttons send fcitx5's own keys.
TEST_F(StatusBarTest, Fcitx5RegistrationsSetStatesAndClicksSendItsKeys) {
    ASSERT_TRUE(peer.connection().registerService(QStringLiteral("org.fcitx.Fcitx5")));
    struct Case {
        const char* wire;
        const char* button;
        const char* image;
    };
    const Case cases[] = {
        {"/Fcitx/fullwidth:Full width Character:fcitx-fullwidth-active::", "FHChgBtn",
         "quanjiao-inactive.png"},
        {"/Fcitx/fullwidth:Half width Character:fcitx-fullwidth-inactive::", "FHChgBtn",
         "banjiao-inactive.png"},
        {"/Fcitx/fullwidth:全角字符:fcitx-fullwidth-active::", "FHChgBtn", "quanjiao-inactive.png"},
        {"/Fcitx/fullwidth:半角字符:fcitx-fullwidth-inactive::", "FHChgBtn",
         "banjiao-inactive.png"},
        {"/Fcitx/punctuation:Half width punctuation:fcitx-punc-inactive::", "CEPunBtn",
         "yinbiao-inactive.png"},
        {"/Fcitx/punctuation:Full width punctuation:fcitx-punc-active::", "CEPunBtn",
         "zhongbiao-inactive.png"},
        {"/Fcitx/punctuation:半角标点:fcitx-punc-inactive::", "CEPunBtn", "yinbiao-inactive.png"},
        {"/Fcitx/punctuation:全角标点:fcitx-punc-active::", "CEPunBtn", "zhongbiao-inactive.png"},
        {"/Fcitx/chttrans:Traditional Chinese:fcitx-chttrans-active::", "JFLanBtn",
         "fan-inactive.png"},
        {"/Fcitx/chttrans:Simplified Chinese:fcitx-chttrans-inactive::", "JFLanBtn",
         "jian-inactive.png"},
        {"/Fcitx/chttrans:繁体中文:fcitx-chttrans-active::", "JFLanBtn", "fan-inactive.png"},
        {"/Fcitx/chttrans:简体中文:fcitx-chttrans-inactive::", "JFLanBtn", "jian-inactive.png"},
    };
    for (const Case& c : cases) {
        // fcitx5 registers its input method first, with no logo before it.
        const QStringList props = {QStringLiteral("/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络"),
                                   QString::fromUtf8(c.wire)};
        QSignalSpy spy(agent, &PanelAgent::registerProperties);
        peer.broadcast(QStringLiteral("RegisterProperties"), {props});
        ASSERT_TRUE(spy.wait(3000)) << c.wire;
        EXPECT_EQ(agent->peer(), FcitxKind::Fcitx5);
        EXPECT_EQ(image(c.button), c.image) << c.wire;
    }

    bar->showStatusDlg(QRect());
    const Case clicks[] = {{"", "FHChgBtn", "/Fcitx/fullwidth"},
                           {"", "CEPunBtn", "/Fcitx/punctuation"},
                           {"", "JFLanBtn", "/Fcitx/chttrans"}};
    int n = 0;
    for (const Case& c : clicks) {
        click(button(c.button));
        ASSERT_TRUE(waitForTriggers(++n)) << c.button;
        EXPECT_EQ(triggers().last(), c.image) << c.button;
    }
}

// A sender that does not own fcitx5's name is fcitx 4: the panel's keys go out unchanged.
TEST_F(StatusBarTest, AFcitx4SenderKeepsFcitx4sReading) {
    QSignalSpy spy(agent, &PanelAgent::registerProperties);
    peer.broadcast(QStringLiteral("RegisterProperties"),
                   {QStringList{QStringLiteral(
                       "/Fcitx/fullwidth:Full width Character:fcitx-fullwidth-active::")}});
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_EQ(agent->peer(), FcitxKind::Fcitx4);
    bar->showStatusDlg(QRect());
    click(button("CEPunBtn"));
    ASSERT_TRUE(waitForTriggers(1));
    EXPECT_EQ(triggers().last(), "/Fcitx/punc");
}

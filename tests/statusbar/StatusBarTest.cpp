// The status bar: states and images from fcitx's registrations, the trigger each click sends,
// click versus drag, hover painting, the voice window and the handwriting program.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include "KimpanelParsers.h"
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

// The eight buttons whose image shows a registered state. The logo is not in this list, so the
// image snapshots and hover checks leave it out.
const char* const kStateButtons[] = {"WuPinChgBtn",  "CNChgBtn",       "FHChgBtn", "CEPunBtn",
                                     "MicrVoiceBtn", "HandWritingBtn", "QSPinBtn", "JFLanBtn"};

}  // namespace

class StatusBarTest : public StatusBarFixture {
protected:
    // Every state button's image, "name=image" joined by spaces.
    QString allImages() const {
        // Produces for example "WuPinChgBtn=pinyin-inactive.png CNChgBtn=zhong-inactive.png ...",
        // in kStateButtons order, so two snapshots compare as one string.
        QStringList out;
        for (const char* name : kStateButtons)
            out << QString("%1=%2").arg(name, image(name));
        return out.join(' ');
    }
};

TEST_F(StatusBarTest, FormButtonsAndPlacement) {
    // The width is 198 = 9 × 22: the logo and eight state buttons, side by side.
    EXPECT_EQ(bar->size(), QSize(198, 26));
    EXPECT_TRUE(bar->windowTitle().isEmpty());
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(bar->contextMenuPolicy(), Qt::CustomContextMenu);
    const Qt::WindowFlags flags = bar->windowFlags();
    // Each flag is tested on its own, so a failure names the flag that is missing.
    for (Qt::WindowType f : {Qt::Tool, Qt::WindowStaysOnTopHint, Qt::FramelessWindowHint,
                             Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(f)) << f;

    // The logo comes first, then the state buttons in kStateButtons order.
    const char* const order[] = {"ZkLogo",         "WuPinChgBtn", "CNChgBtn",
                                 "FHChgBtn",       "CEPunBtn",    "MicrVoiceBtn",
                                 "HandWritingBtn", "QSPinBtn",    "JFLanBtn"};
    int x = 0;
    for (const char* name : order) {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        // Each button's left edge is 22 times its index, so CEPunBtn, fifth in the list, sits at x
        // = 88.
        EXPECT_EQ(b->geometry(), QRect(x, 0, 22, 26)) << name;
        EXPECT_TRUE(b->text().isEmpty()) << name;
        EXPECT_EQ(b->contextMenuPolicy(), Qt::CustomContextMenu) << name;
        // A prefix match: style rules appended after this block do not break the check.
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
    // Only the corner is compared, so the check holds at any screen size.
    EXPECT_EQ(bar->geometry().bottomRight(), area.bottomRight());
}

TEST_F(StatusBarTest, RegistrationsSetStatesAndImages) {
    struct Case {
        const char* key;
        const char* label;
        const char* button;
        const char* image;
    };
    // Each key appears with opposite labels in turn, so every row changes the image left by the
    // row before it. The "切换为" labels name the state to switch to, so "切换为简体中文" means the current
    // state is traditional and shows fan.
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
        // registerOne returns only after the agent's signal, so the image read next reflects this
        // registration.
        registerOne(c.key, QString::fromUtf8(c.label));
        EXPECT_EQ(image(c.button), c.image) << c.key << " " << c.label;
        // Only that button changed.
        QString expected = before;
        // Takes the earlier snapshot with only this button's entry replaced. Any other difference
        // means the registration changed a button it does not belong to.
        QStringList parts = expected.split(' ');
        for (QString& p : parts)
            if (p.startsWith(QString(c.button) + "="))
                p = QString("%1=%2").arg(c.button, c.image);
        EXPECT_EQ(allImages(), parts.join(' ')) << c.key << " " << c.label;
    }
    // No row registers the voice or handwriting keys, so both still show their default inactive
    // images.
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
        // The icon is only checked to be visible after a registration.
        EXPECT_TRUE(menu->entry(c.entry)->isIconVisibleInMenu());
    }
}

TEST_F(StatusBarTest, KeyboardAndUnknownPropertiesChangeNothing) {
    // A non-default state is set first, so a "半角字符" label wrongly read by a later registration
    // would visibly change FHChgBtn.
    registerOne("/Fcitx/fullwidth", "全角字符");
    const QString before = allImages();
    // The spy starts after the first registration, so it counts only emissions from the two that
    // follow.
    QSignalSpy menuSignals(bar, &zkstatusdialog::invokeFullwidthSignals);
    // The fullwidth label is reused under the keyboard and input method keys. Only the key may
    // decide which control a label reaches.
    registerOne("/Fcitx/vk", "半角字符");
    registerOne("/Fcitx/im", "半角字符");
    EXPECT_EQ(allImages(), before);
    EXPECT_TRUE(menuSignals.isEmpty());
}

TEST_F(StatusBarTest, TraditionalProductNameInTheAuxSwitchesToTraditional) {
    registerOne("/Fcitx/chttrans", "简体中文");
    QSignalSpy menuSignals(bar, &zkstatusdialog::invokeJianFanSignals);
    // The aux text with the simplified product name leaves the button on jian.
    bar->updateAux("络墨输入法", {});
    EXPECT_EQ(image("JFLanBtn"), "jian-inactive.png");
    bar->updateAux("絡墨輸入法", {});
    EXPECT_EQ(image("JFLanBtn"), "fan-inactive.png");
    // Exactly one emission: the first updateAux caused none, since the state stayed simplified.
    ASSERT_EQ(menuSignals.size(), 1);
    EXPECT_EQ(menuSignals.at(0).at(0).value<ORVANE::IME_SBST>(), ORVANE::IME_FAN_METHOD);
}

TEST_F(StatusBarTest, EachButtonClickSendsItsTrigger) {
    registerEveryControl();
    // A null rect is enough to show the bar.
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
    // n counts the triggers expected so far. waitForTriggers(++n) waits for this click's trigger,
    // and last() checks its key.
    int n = 0;
    for (const Case& c : cases) {
        click(button(c.button));
        ASSERT_TRUE(waitForTriggers(++n)) << c.button;
        EXPECT_EQ(triggers().last(), c.trigger) << c.button;
    }
    // The logo and the background have no action.
    click(button("ZkLogo"));
    click(bar);
    // Gives a stray trigger from the logo or background time to arrive before the count is
    // checked.
    qtSpin(200);
    EXPECT_EQ(triggers().size(), n);
}

// A press, a move with the left button held by `by`, and the release there.
static void pressMoveRelease(QWidget* w, QPoint from, QPoint by) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    // A move event reports no triggering button but the left button held, as Qt does during a
    // drag.
    QMouseEvent move(QEvent::MouseMove, from + by, w->mapToGlobal(from + by), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + by);
}

// Short of the platform's drag distance a press stays a click: the bar keeps its place and the
// button acts. From the drag distance on, the bar follows and nothing is sent.
TEST_F(StatusBarTest, APressBecomesADragOnlyPastTheDragDistance) {
    registerEveryControl();
    bar->showStatusDlg(QRect());
    bar->move(300, 300);
    // The cases sit around the threshold, measured as a Manhattan length. With far = 10: (0, 9)
    // has length 9 and stays a click, while (-5, 5) has components under 10 but length 10, so it
    // drags.
    const int far = QApplication::startDragDistance();
    struct Case {
        const char* target;  // a button, or null for the background
        QPoint by;
        bool drags;
    };
    const Case cases[] = {
        {"CEPunBtn", {1, 0}, false},    {"CEPunBtn", {0, far - 1}, false},
        {"CEPunBtn", {far, 0}, true},   {"CEPunBtn", {-far / 2, far - far / 2}, true},
        {nullptr, {0, far + 10}, true}, {"FHChgBtn", {1, 1}, false},
    };
    int sent = 0;
    for (const Case& c : cases) {
        const QPoint start = bar->pos();
        // A null target presses the bar's own background.
        QWidget* target = c.target ? static_cast<QWidget*>(button(c.target)) : bar;
        pressMoveRelease(target, QPoint(3, 3), c.by);
        const char* name = c.target ? c.target : "background";
        // A drag moves the bar by exactly the offset of the move; a click leaves it where it was.
        EXPECT_EQ(bar->pos(), c.drags ? start + c.by : start) << name << " " << c.by.x();
        // Only clicks on buttons send triggers. The background sends nothing, even short of a
        // drag.
        if (!c.drags && c.target) {
            ASSERT_TRUE(waitForTriggers(++sent)) << name << " " << c.by.x();
        }
    }
    qtSpin(100);
    // The two short presses on CEPunBtn and the last one on FHChgBtn; the three drags add nothing.
    EXPECT_EQ(triggers(), (QStringList{"/Fcitx/punc", "/Fcitx/punc", "/Fcitx/fullwidth"}));
}

// Nothing else brings a bar back that bypasses the window manager: a drag stops at the edges
// of the screen's available area.
TEST_F(StatusBarTest, ADragKeepsTheBarOnTheScreen) {
    bar->showStatusDlg(QRect());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint by;
        QPoint topLeft;
    };
    // Each case starts at (200, 200). Only the dragged axis is clamped. For "past the right" the
    // left edge becomes area.right() + 1 - width: with an area from 0 to 1599 and a width of 198,
    // that is 1402.
    const Case cases[] = {
        {"past the top left", {-5000, -5000}, area.topLeft()},
        {"past the right", {5000, 0}, {area.right() + 1 - bar->width(), 200}},
        {"past the bottom", {0, 5000}, {200, area.bottom() + 1 - bar->height()}},
    };
    for (const Case& c : cases) {
        bar->move(200, 200);
        // The drag starts on the logo, which has no click action of its own.
        pressMoveRelease(button("ZkLogo"), QPoint(3, 3), c.by);
        EXPECT_EQ(bar->pos(), c.topLeft) << c.name;
    }
}

TEST_F(StatusBarTest, HoverHighlightsOneButtonAndLeavingClearsIt) {
    bar->showStatusDlg(QRect());
    registerEveryControl();
    // Entering a button clears the highlight of the one entered before, with no Leave event in
    // between.
    for (const char* name : kStateButtons) {
        const auto enter = lumo::test::hoverEvent(QEvent::HoverEnter, QPointF(5, 5));
        QApplication::sendEvent(button(name), enter.get());
        for (const char* other : kStateButtons)
            EXPECT_EQ(image(other).endsWith("-active.png"), QString(other) == name)
                << name << " " << other;
    }
    // JFLanBtn was entered last and keeps its highlight. chttrans was registered as simplified, so
    // its image is jian-active.
    EXPECT_EQ(image("JFLanBtn"), "jian-active.png");
    QEvent leave(QEvent::Leave);
    // One Leave on the bar clears the highlight of every button.
    QApplication::sendEvent(bar, &leave);
    for (const char* name : kStateButtons)
        EXPECT_TRUE(image(name).endsWith("-inactive.png")) << name;

    // A registration repaints with the highlight on the button under the mouse.
    QCursor::setPos(button("FHChgBtn")->mapToGlobal(QPoint(10, 10)));
    // A platform that ignores setPos would make the rest meaningless, so the test is skipped
    // there.
    if (QCursor::pos() != button("FHChgBtn")->mapToGlobal(QPoint(10, 10)))
        GTEST_SKIP() << "this platform cannot place the cursor";
    registerWires(
        {wireProperty("/Fcitx/fullwidth", "全角字符"), wireProperty("/Fcitx/punc", "中文标点")});
    // The fullwidth button is under the cursor, so it is repainted active; punc, also registered,
    // stays inactive.
    EXPECT_EQ(image("FHChgBtn"), "quanjiao-active.png");
    EXPECT_EQ(image("CEPunBtn"), "zhongbiao-inactive.png");
}

TEST_F(StatusBarTest, RightClickOnAnyButtonOpensTheMenuAtTheCursor) {
    bar->showStatusDlg(QRect());
    ZkMenu* menu = bar->statusMenu();
    // The work area's center leaves room for the menu above and to the left of the cursor.
    const QPoint at = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const char* name : {"ZkLogo", "JFLanBtn", "MicrVoiceBtn"}) {
        QCursor::setPos(at);
        // Emitting the signal directly reaches the bar's handler without a real right click.
        emit button(name)->customContextMenuRequested(QPoint(3, 3));
        ASSERT_TRUE(menu->mainMenu()->isVisible()) << name;
        // QRect::bottomRight is inclusive. A menu whose last pixel is at (x-1, y-1) therefore has
        // its corner exactly at the cursor.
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
    // With this label the bar hides itself and stays hidden.
    registerOne("/Fcitx/lumoime-statusbar", "显示状态栏");
    EXPECT_FALSE(bar->isVisible());
    // Hidden through its property, the controller's show requests are ignored.
    bar->showStatusDlg(QRect());
    EXPECT_FALSE(bar->isVisible());
    registerOne("/Fcitx/lumoime-statusbar", "隐藏状态栏");
    EXPECT_TRUE(bar->isVisible());
    // One emission per change of state, DISCVR for the hide and SHOW for the show; the ignored
    // showStatusDlg call added none.
    ASSERT_EQ(menuSignals.size(), 2);
    EXPECT_EQ(menuSignals.at(0).at(0).value<ORVANE::IME_SBST>(), ORVANE::IME_STATUS_BAR_DISCVR);
    EXPECT_EQ(menuSignals.at(1).at(0).value<ORVANE::IME_SBST>(), ORVANE::IME_STATUS_BAR_SHOW);
}

TEST_F(StatusBarTest, HideShowRoundTripThroughFcitx) {
    TogglingFcitx fcitx(peer);
    // The label is set before registerAll, so the very first broadcast carries the statusbar
    // property.
    fcitx.labels["/Fcitx/lumoime-statusbar"] = "隐藏状态栏";
    fcitx.registerAll();
    bar->showStatusDlg(QRect());
    ZkMenu* menu = bar->statusMenu();
    QAction* entry = menu->entry(ORVANE::MENU_HELP_DATA_STATUSBAR);
    // The entry waits for fcitx's registration of its property.
    ASSERT_TRUE(qtWaitUntil([&] { return entry->isEnabled(); }));
    EXPECT_EQ(entry->text(), "隐藏状态栏");

    // The trigger reaches TogglingFcitx over the bus. It flips the label and registers again, and
    // the bar follows that registration, not the click.
    entry->trigger();
    ASSERT_TRUE(qtWaitUntil([&] { return !bar->isVisible(); }));
    EXPECT_EQ(entry->text(), "显示状态栏");
    EXPECT_EQ(fcitx.triggers, QStringList{"/Fcitx/lumoime-statusbar"});

    entry->trigger();
    ASSERT_TRUE(qtWaitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(entry->text(), "隐藏状态栏");
    // The second trigger was recorded too; TogglingFcitx turned the label back, and the bar
    // showed.
    EXPECT_EQ(fcitx.triggers.size(), 2);
}

TEST_F(StatusBarTest, HiddenBarAlsoHidesTheVoiceWindow) {
    registerOne("/Fcitx/lumoime-voice", "voiceidle");
    bar->showStatusDlg(QRect());
    // With voice registered as idle, the microphone button opens the voice window.
    click(button("MicrVoiceBtn"));
    EXPECT_TRUE(bar->voiceDialog()->isVisible());
    bar->hiddenStatusDlg();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->voiceDialog()->isVisible());
}

TEST_F(StatusBarTest, VoiceWindowStatesAndStopTriggers) {
    registerOne("/Fcitx/lumoime-voice", "voiceidle");
    bar->showStatusDlg(QRect());
    click(button("MicrVoiceBtn"));
    ZkVoiceDialog* voice = bar->voiceDialog();
    ASSERT_TRUE(voice->isVisible());
    // Opening the window alone sends no trigger; the short spin lets a stray one arrive.
    qtSpin(50);
    EXPECT_TRUE(triggers().isEmpty());

    // The record button asks fcitx; the window follows fcitx's label.
    click(voice->findChild<QPushButton*>("VicRegBtn"));
    ASSERT_TRUE(waitForTriggers(1));
    EXPECT_EQ(triggers().last(), "/Fcitx/lumoime-voice");
    // Recording follows only fcitx's label, so the click alone does not start it.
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
    // Hiding the bar while the label says voiceworking sends the third voice trigger.
    bar->hiddenStatusDlg();
    ASSERT_TRUE(waitForTriggers(3));
    EXPECT_EQ(triggers().last(), "/Fcitx/lumoime-voice");
}

TEST_F(StatusBarTest, HandwritingClickStartsTheProgramOnce) {
    StandInProgram tool("ImeHandWriting");
    // The default program is LUMO_BIN_DIR followed by the name. It is then pointed at the test
    // tool, which records each start.
    EXPECT_EQ(bar->handwritingLauncher()->program(), QString(LUMO_BIN_DIR "ImeHandWriting"));
    bar->handwritingLauncher()->setProgram(tool.path());
    bar->showStatusDlg(QRect());
    click(button("HandWritingBtn"));
    ASSERT_TRUE(qtWaitUntil([&] { return tool.starts().size() == 1; }));
    const pid_t first = bar->handwritingLauncher()->processId();
    // The recorded start line has nothing after its first space, meaning the program got no
    // arguments.
    EXPECT_EQ(tool.starts().at(0).section(' ', 1), "");  // no arguments
    // The pad already open is left as it is.
    click(button("HandWritingBtn"));
    EXPECT_EQ(bar->handwritingLauncher()->processId(), first);
    EXPECT_EQ(tool.starts().size(), 1);
    EXPECT_TRUE(triggers().isEmpty());
}

TEST_F(StatusBarTest, MissingHandwritingProgramIsOnlyLogged) {
    TestLog log("warning");
    bar->handwritingLauncher()->setProgram("/nonexistent/ImeHandWriting");
    QSignalSpy failed(bar->handwritingLauncher(), &ProgramLauncher::failedToStart);
    bar->showStatusDlg(QRect());
    click(button("HandWritingBtn"));
    // The failure is reported once through failedToStart; the bar stays shown, and a warning names
    // the path.
    EXPECT_TRUE(qtWaitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NE(log.text().find("ProgramLauncher::start | cannot start /nonexistent/ImeHandWriting"),
              std::string::npos)
        << log.text();
}

TEST(StatusBarWithoutAgentTest, TriggersAreDroppedWithoutAnAgent) {
    TestLog log("warning");
    // This bar never gets an agent through setPanelAgent, so its clicks have nowhere to go but the
    // log.
    zkstatusdialog bar(nullptr);
    bar.registerProperties(
        {String2Property("/Fcitx/fullwidth:半角字符:fcitx-fullwidth-inactive::")});
    bar.show();
    // mouseClick is enough here; the fixture's click() is not available outside it.
    QTest::mouseClick(bar.findChild<QPushButton*>("FHChgBtn"), Qt::LeftButton);
    EXPECT_NE(log.text().find("zkstatusdialog::invokeMsgToFcitx | m_agent is NULL "
                              "cmd:/Fcitx/fullwidth"),
              std::string::npos)
        << log.text();
}

// fcitx5 as the peer (its sender owns "org.fcitx.Fcitx5"): its real registrations, in English
// and in Chinese, set the bar's states, and the buttons send fcitx5's own keys.
TEST_F(StatusBarTest, Fcitx5RegistrationsSetStatesAndClicksSendItsKeys) {
    // Owning this name on the peer's connection is what makes the agent treat the sender as
    // fcitx5.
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
        // The kind is checked on every registration, not only the first.
        EXPECT_EQ(agent->peer(), FcitxKind::Fcitx5);
        EXPECT_EQ(image(c.button), c.image) << c.wire;
    }

    registerWires({QStringLiteral("/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络"),
                   QStringLiteral("/Fcitx/fullwidth:全角字符:fcitx-fullwidth-active::"),
                   QStringLiteral("/Fcitx/punctuation:全角标点:fcitx-punc-active::"),
                   QStringLiteral("/Fcitx/chttrans:简体中文:fcitx-chttrans-inactive::")});
    bar->showStatusDlg(QRect());
    // Here the Case fields hold no wire, and image holds the key each click should send. fcitx5's
    // punctuation key is /Fcitx/punctuation, not /Fcitx/punc.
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
    registerWires({QStringLiteral("/Fcitx/fullwidth:Full width Character:fcitx-fullwidth-active::"),
                   QStringLiteral("/Fcitx/punc:Full width punct:fcitx-punc-active::")});
    // The peer does not own the fcitx5 name, so the sender is read as fcitx 4.
    EXPECT_EQ(agent->peer(), FcitxKind::Fcitx4);
    bar->showStatusDlg(QRect());
    click(button("CEPunBtn"));
    ASSERT_TRUE(waitForTriggers(1));
    // The key goes out as /Fcitx/punc, unchanged.
    EXPECT_EQ(triggers().last(), "/Fcitx/punc");
}

// fcitx 4 names its toggles in the user's language; the icon tells their state in all of them.
// What Debian's fcitx 4 registers under LANG=C, zh_TW.UTF-8 and zh_CN.UTF-8.
TEST_F(StatusBarTest, Fcitx4TogglesReadTheSameInEveryLanguage) {
    ZkMenu* menu = bar->statusMenu();
    struct Case {
        const char* wire;
        const char* button;
        ORVANE::MHD entry;
        const char* image;
    };
    // The state is read from the icon's -active or -inactive suffix, not the label. "Switch to
    // Traditional Chinese" with an inactive icon means the text is simplified, so it shows jian.
    const Case cases[] = {
        {"/Fcitx/fullwidth:Half width Character:fcitx-fullwidth-inactive:Toggle Half/Full "
         "width Character:",
         "FHChgBtn", ORVANE::MENU_HELP_DATA_FHANAGLE, "banjiao-inactive.png"},
        {"/Fcitx/fullwidth:Full width Character:fcitx-fullwidth-active:Toggle Half/Full "
         "width Character:",
         "FHChgBtn", ORVANE::MENU_HELP_DATA_FHANAGLE, "quanjiao-inactive.png"},
        {"/Fcitx/fullwidth:半形字元:fcitx-fullwidth-inactive:切換全半形字元:", "FHChgBtn",
         ORVANE::MENU_HELP_DATA_FHANAGLE, "banjiao-inactive.png"},
        {"/Fcitx/fullwidth:全形字元:fcitx-fullwidth-active:切換全半形字元:", "FHChgBtn",
         ORVANE::MENU_HELP_DATA_FHANAGLE, "quanjiao-inactive.png"},
        {"/Fcitx/fullwidth:半角字符:fcitx-fullwidth-inactive:切换半/全角字符:", "FHChgBtn",
         ORVANE::MENU_HELP_DATA_FHANAGLE, "banjiao-inactive.png"},
        {"/Fcitx/fullwidth:全角字符:fcitx-fullwidth-active:切换半/全角字符:", "FHChgBtn",
         ORVANE::MENU_HELP_DATA_FHANAGLE, "quanjiao-inactive.png"},
        {"/Fcitx/punc:Latin punct:fcitx-punc-inactive:Toggle Full Width Punctuation:", "CEPunBtn",
         ORVANE::MENU_HELP_DATA_CECHANGE, "yinbiao-inactive.png"},
        {"/Fcitx/punc:Full width punct:fcitx-punc-active:Toggle Full Width Punctuation:",
         "CEPunBtn", ORVANE::MENU_HELP_DATA_CECHANGE, "zhongbiao-inactive.png"},
        {"/Fcitx/punc:英文標點符號:fcitx-punc-inactive:切換全形標點符號:", "CEPunBtn",
         ORVANE::MENU_HELP_DATA_CECHANGE, "yinbiao-inactive.png"},
        {"/Fcitx/punc:全形標點符號:fcitx-punc-active:切換全形標點符號:", "CEPunBtn",
         ORVANE::MENU_HELP_DATA_CECHANGE, "zhongbiao-inactive.png"},
        {"/Fcitx/punc:英文标点:fcitx-punc-inactive:切换全角标点:", "CEPunBtn",
         ORVANE::MENU_HELP_DATA_CECHANGE, "yinbiao-inactive.png"},
        {"/Fcitx/punc:全角标点:fcitx-punc-active:切换全角标点:", "CEPunBtn",
         ORVANE::MENU_HELP_DATA_CECHANGE, "zhongbiao-inactive.png"},
        {"/Fcitx/chttrans:Switch to Traditional Chinese:fcitx-chttrans-inactive:Toggle "
         "Simp/Trad Chinese Conversion:",
         "JFLanBtn", ORVANE::MENU_HELP_DATA_LANCHANGE, "jian-inactive.png"},
        {"/Fcitx/chttrans:Switch to Simplified Chinese:fcitx-chttrans-active:Toggle "
         "Simp/Trad Chinese Conversion:",
         "JFLanBtn", ORVANE::MENU_HELP_DATA_LANCHANGE, "fan-inactive.png"},
        {"/Fcitx/chttrans:切換至正體中文:fcitx-chttrans-inactive:切換正簡轉換:", "JFLanBtn",
         ORVANE::MENU_HELP_DATA_LANCHANGE, "jian-inactive.png"},
        {"/Fcitx/chttrans:切換至簡體中文:fcitx-chttrans-active:切換正簡轉換:", "JFLanBtn",
         ORVANE::MENU_HELP_DATA_LANCHANGE, "fan-inactive.png"},
        {"/Fcitx/chttrans:切换为繁体中文:fcitx-chttrans-inactive:切换简繁转换:", "JFLanBtn",
         ORVANE::MENU_HELP_DATA_LANCHANGE, "jian-inactive.png"},
        {"/Fcitx/chttrans:切换为简体中文:fcitx-chttrans-active:切换简繁转换:", "JFLanBtn",
         ORVANE::MENU_HELP_DATA_LANCHANGE, "fan-inactive.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        registerWires({QString::fromUtf8(c.wire)});
        EXPECT_EQ(agent->peer(), FcitxKind::Fcitx4);
        EXPECT_EQ(image(c.button), c.image);
        // The matching menu entry gets the same image as the button.
        EXPECT_EQ(menu->entry(c.entry)->property("image").toString(), c.image);
    }
}

// Stock fcitx registers none of the product's own properties: their buttons and menu entries
// are dimmed, show no hover image and send nothing until a registration carries their key.
TEST_F(StatusBarTest, ControlsWaitForARegistrationOfTheirProperty) {
    bar->showStatusDlg(QRect());
    ZkMenu* menu = bar->statusMenu();
    // Stock fcitx registers only logo, im, fullwidth, punc, chttrans and vk, none of the lumoime
    // keys.
    const QStringList stock = {
        QStringLiteral("/Fcitx/logo:Fcitx:fcitx:Fcitx:menu"),
        QStringLiteral("/Fcitx/im:络墨输入法:fcitx-lumoime:络墨输入法:menu"),
        QStringLiteral("/Fcitx/fullwidth:Half width Character:fcitx-fullwidth-inactive::"),
        QStringLiteral("/Fcitx/punc:Full width punct:fcitx-punc-active::"),
        QStringLiteral("/Fcitx/chttrans:Switch to Traditional Chinese:fcitx-chttrans-inactive::"),
        QStringLiteral("/Fcitx/vk:Toggle Virtual Keyboard:fcitx-vk-inactive::menu")};
    struct Control {
        const char* button;  // or null for a menu entry
        ORVANE::MHD entry;
        const char* key;
        bool stock;  // registered by stock fcitx
    };
    // MENU_HELP_DATA_MAX fills the entry field where the control is a button. The microphone has
    // no key, because its click opens the voice window and sends nothing.
    const Control controls[] = {
        {"WuPinChgBtn", ORVANE::MENU_HELP_DATA_MAX, "/Fcitx/lumoime-wupin", false},
        {"CNChgBtn", ORVANE::MENU_HELP_DATA_MAX, "/Fcitx/lumoime-enzh", false},
        {"QSPinBtn", ORVANE::MENU_HELP_DATA_MAX, "/Fcitx/lumoime-shuangpin", false},
        {"MicrVoiceBtn", ORVANE::MENU_HELP_DATA_MAX, nullptr, false},
        {nullptr, ORVANE::MENU_HELP_DATA_STATUSBAR, "/Fcitx/lumoime-statusbar", false},
        {"FHChgBtn", ORVANE::MENU_HELP_DATA_MAX, "/Fcitx/fullwidth", true},
        {"CEPunBtn", ORVANE::MENU_HELP_DATA_MAX, "/Fcitx/punc", true},
        {"JFLanBtn", ORVANE::MENU_HELP_DATA_MAX, "/Fcitx/chttrans", true},
        {nullptr, ORVANE::MENU_HELP_DATA_FHANAGLE, "/Fcitx/fullwidth", true},
        {nullptr, ORVANE::MENU_HELP_DATA_CECHANGE, "/Fcitx/punc", true},
        {nullptr, ORVANE::MENU_HELP_DATA_LANCHANGE, "/Fcitx/chttrans", true},
    };
    // Tries every control; returns the triggers it sent, in order.
    auto useEach = [&]() {
        const int before = triggers().size();
        int expected = before;
        for (const Control& c : controls) {
            if (c.button) {
                const auto enter = lumo::test::hoverEvent(QEvent::HoverEnter, QPointF(5, 5));
                QApplication::sendEvent(button(c.button), enter.get());
                // A hover shows the active image only on an enabled button.
                EXPECT_EQ(image(c.button).endsWith("-active.png"), button(c.button)->isEnabled())
                    << c.button;
                click(button(c.button));
                // Closes any voice window the microphone click opened before the next control is
                // used.
                bar->voiceDialog()->hide();
            } else {
                menu->entry(c.entry)->trigger();
            }
            const bool enabled =
                c.button ? button(c.button)->isEnabled() : menu->entry(c.entry)->isEnabled();
            // Only enabled controls with a key are expected to send, and each waits for its
            // trigger before the next is tried.
            if (c.key && enabled) {
                EXPECT_TRUE(waitForTriggers(++expected)) << c.key;
            }
        }
        // A last enabled trigger: nothing that should not have been sent is still on its way.
        menu->entry(ORVANE::MENU_HELP_DATA_CECHANGE)->trigger();
        EXPECT_TRUE(waitForTriggers(++expected));
        // Drops the final probe. For example, with 3 triggers before and 5 enabled keyed controls,
        // expected ends at 9 and mid(3, 5) returns this round's 5 keys.
        return triggers().mid(before, expected - before - 1);
    };
    const QStringList everything = {
        QStringLiteral("/Fcitx/lumoime-wupin:络墨拼音:fcitx-lumoime::"),
        QStringLiteral("/Fcitx/lumoime-enzh:中文:fcitx-lumoime::"),
        QStringLiteral("/Fcitx/lumoime-shuangpin:络墨全拼:fcitx-lumoime::"),
        QStringLiteral("/Fcitx/lumoime-voice:voiceidle:fcitx-lumoime::"),
        QStringLiteral("/Fcitx/lumoime-statusbar:隐藏状态栏:fcitx-lumoime::")};
    struct Step {
        const char* name;
        QStringList registration;
        bool lumoKeys;  // the product's own properties are registered
    };
    // The third step shows that a registration replaces the set: controls enabled by the second
    // step are dimmed again.
    const Step steps[] = {
        {"stock fcitx", stock, false},
        {"with the product's properties", stock + everything, true},
        {"stock fcitx again", stock, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        registerWires(step.registration);
        QStringList expected;
        for (const Control& c : controls) {
            const bool on = c.stock || step.lumoKeys;
            const bool enabled =
                c.button ? button(c.button)->isEnabled() : menu->entry(c.entry)->isEnabled();
            EXPECT_EQ(enabled, on) << (c.button ? c.button : c.key);
            if (on && c.key)
                expected << c.key;
        }
        // The keys sent must match, in order, the controls this step enables.
        EXPECT_EQ(useEach(), expected);
    }
    // Buttons that stand for no property are always there.
    EXPECT_TRUE(button("HandWritingBtn")->isEnabled());
    EXPECT_TRUE(button("ZkLogo")->isEnabled());
}

// The fcitx that registered leaves the bus: the bar goes with its stale states, and comes back
// when fcitx tells again that the product's input method is current (in a registration, or in
// an update that comes before it), and only then.
TEST_F(StatusBarTest, TheBarGoesWithFcitxAndComesBackWithItsInputMethod) {
    const QString own = QStringLiteral("/Fcitx/im:络墨输入法:fcitx-lumoime:络墨输入法:menu");
    const QString other = QStringLiteral("/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin:menu");
    const QString width = QStringLiteral("/Fcitx/fullwidth:全角字符:fcitx-fullwidth-active::");
    const QString punc = QStringLiteral("/Fcitx/punc:全角标点:fcitx-punc-active::");
    struct Comeback {
        const char* signal;
        QVariant args;
    };
    const Comeback comebacks[] = {
        {"RegisterProperties", QStringList{own, width}},
        {"UpdateProperty", own},
    };
    for (const Comeback& c : comebacks) {
        SCOPED_TRACE(c.signal);
        {
            // The peer is a scoped object: at the end of this block it leaves the bus, and with it
            // the fcitx that registered.
            ControllerPeer leaving(QStringLiteral("leaving_fcitx"));
            QSignalSpy spy(agent, &PanelAgent::registerProperties);
            leaving.broadcast(QStringLiteral("RegisterProperties"),
                              {QStringList{own, width, punc}});
            ASSERT_TRUE(spy.wait(3000));
            bar->showStatusDlg(QRect());
            ASSERT_TRUE(bar->isVisible());
        }
        // The bar hides once the registering fcitx is gone.
        ASSERT_TRUE(qtWaitUntil([&] { return !bar->isVisible(); }));
        // A page or a connection of a client does not bring it back, nor another input method.
        bar->showStatusDlg(QRect());
        EXPECT_FALSE(bar->isVisible());
        registerWires({other, width});
        bar->showStatusDlg(QRect());
        EXPECT_FALSE(bar->isVisible());
        // The same peer sends either a full registration or a single update naming the product's
        // input method. Either one alone must bring the bar back.
        peer.broadcast(QLatin1String(c.signal), {c.args});
        EXPECT_TRUE(qtWaitUntil([&] { return bar->isVisible(); }));
    }
    // The fullwidth state registered earlier is still shown once the bar is back.
    EXPECT_EQ(image("FHChgBtn"), "quanjiao-inactive.png");
}

// A registration is told at info level; what it registered only at debug level.
TEST_F(StatusBarTest, RegistrationDetailsAreLoggedAtDebugLevel) {
    TestLog log("info");
    registerWires({QStringLiteral("/Fcitx/fullwidth:全角字符:fcitx-fullwidth-active::"),
                   QStringLiteral("/Fcitx/punc:中文标点:fcitx-punc-active::")});
    const std::string text = log.text();
    EXPECT_NE(text.find("PanelAgent::RegisterProperties | service:"), std::string::npos) << text;
    // The registered icon names appear only at debug level, so they are absent from an info log.
    EXPECT_EQ(text.find("fcitx-fullwidth-active"), std::string::npos) << text;
}

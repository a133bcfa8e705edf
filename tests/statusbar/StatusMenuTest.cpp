// The status bar's context menu: entries and images, hover and leave, picks that become
// triggers, tool programs started once and left alone while they run, the help submenu.
#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include <csignal>

#include "ProgramLauncher.h"
#include "StandInProgram.h"
#include "StatusBarFixture.h"
#include "ZkAboutDialog.h"
#include "ZkMenu.h"
#include "ZkUserCbDialog.h"

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;
using lumo::test::StandInProgram;
using namespace ORVANE;

// SetUp runs before each test, so menu always refers to the status menu of the bar that the
// fixture has just set up.
class StatusMenuTest : public StatusBarFixture {
protected:
    void SetUp() override {
        StatusBarFixture::SetUp();
        // The base SetUp runs first because the menu is reached through bar.
        menu = bar->statusMenu();
    }
    QString entryImage(MHD d) const { return menu->entry(d)->property("image").toString(); }
    // Sends a bare Leave event straight to the main menu, as if the pointer had left it. The hover
    // tests expect this to turn an active image back into its inactive one.
    void leaveMenu() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(menu->mainMenu(), &leave);
    }
    // Null until SetUp runs.
    ZkMenu* menu = nullptr;
};

TEST_F(StatusMenuTest, EntriesInOrderWithDataFontAndFirstImages) {
    struct Entry {
        const char* text;
        MHD data;
        const char* image;
    };
    // The expected main entries in menu order, with the data each carries and the image it starts
    // with. An empty image means the entry shows no image at first.
    const Entry main[] = {
        {"全半角切换", MENU_HELP_DATA_FHANAGLE, ""},
        {"中英文标点切换", MENU_HELP_DATA_CECHANGE, ""},
        {"简繁体切换", MENU_HELP_DATA_LANCHANGE, ""},
        {"隐藏状态栏", MENU_HELP_DATA_STATUSBAR, ""},
        {"属性设置", MENU_HELP_DATA_ATTRSETTTING, "shuxing-inactive.png"},
        {"符号大全", MENU_HELP_DATA_SYMBOLS, ""},
        {"设置向导", MENU_HELP_DATA_SETTIP, "xiangdao-inactive.png"},
        {"帮助中心", MENU_HELP_DATA_HELP_CENTER, "bangzhu-inactive.png"},
    };
    const QList<QAction*> actions = menu->mainMenu()->actions();
    // This is an ASSERT because the loop below indexes main by the action index, so a count
    // mismatch would read past the table.
    ASSERT_EQ(actions.size(), int(std::size(main)));
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(main[i].text));
        EXPECT_EQ(actions[i]->data().toInt(), main[i].data) << main[i].text;
        EXPECT_EQ(actions[i]->property("image").toString(), main[i].image) << main[i].text;
        // Every entry's font is 12 pixels, the same size as the icons checked below.
        EXPECT_EQ(actions[i]->font().pixelSize(), 12) << main[i].text;
    }
    // The last main entry opens the help submenu instead of acting by itself, which is why the
    // submenu's two entries are checked separately.
    EXPECT_EQ(actions.last()->menu(), menu->helpMenu());
    const QList<QAction*> help = menu->helpMenu()->actions();
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(help[0]->text(), "用户反馈");
    EXPECT_EQ(help[0]->data().toInt(), MENU_HELP_DATA_USRCALLBACK);
    EXPECT_EQ(help[1]->text(), "关于输入法");
    EXPECT_EQ(help[1]->data().toInt(), MENU_HELP_DATA_ABOUT);
    // The menu's own style gives its icons 12 pixels.
    EXPECT_EQ(menu->mainMenu()->style()->pixelMetric(QStyle::PM_SmallIconSize), 12);
    // A right click on the menu opens no context menu of its own.
    EXPECT_EQ(menu->mainMenu()->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(StatusMenuTest, HoverShowsTheActiveImageByStateAndLeavingRestoresIt) {
    // The active image the width entry picks depends on the registered state, here the value
    // registerOne gives /Fcitx/fullwidth.
    registerOne("/Fcitx/fullwidth", "半角字符");
    QAction* width = menu->entry(MENU_HELP_DATA_FHANAGLE);
    emit width->hovered();
    EXPECT_EQ(entryImage(MENU_HELP_DATA_FHANAGLE), "banjiao-active.png");
    // Leaving the menu puts back the inactive image for the same state, not a fixed default.
    leaveMenu();
    EXPECT_EQ(entryImage(MENU_HELP_DATA_FHANAGLE), "banjiao-inactive.png");

    struct Case {
        MHD data;
        const char* active;
    };
    // Registers all three toggle states, so each toggle entry has a state to pick its image from.
    registerWires({wireProperty("/Fcitx/fullwidth", "半角字符"),
                   wireProperty("/Fcitx/punc", "英文标点"),
                   wireProperty("/Fcitx/chttrans", "繁体中文")});
    // One case per entry with an active image, apart from the width entry checked above. The
    // status bar entry has no image and is tested on its own.
    const Case cases[] = {
        {MENU_HELP_DATA_CECHANGE, "yinbiao-active.png"},
        {MENU_HELP_DATA_LANCHANGE, "fan-active.png"},
        {MENU_HELP_DATA_ATTRSETTTING, "shuxing-active.png"},
        {MENU_HELP_DATA_SETTIP, "xiangdao-active.png"},
        {MENU_HELP_DATA_HELP_CENTER, "bangzhu-active.png"},
    };
    // Hovering the entries one after another checks that each hover clears the previous entry's
    // active image, and not only that the new one lights up.
    for (const Case& c : cases) {
        emit menu->entry(c.data)->hovered();
        EXPECT_EQ(entryImage(c.data), c.active);
        // Every other entry is back to its inactive image.
        for (QAction* a : menu->mainMenu()->actions())
            if (a->data().toInt() != c.data) {
                EXPECT_FALSE(a->property("image").toString().endsWith("-active.png"))
                    << a->text().toStdString();
            }
    }
}

TEST_F(StatusMenuTest, HoveringTheStatusBarEntryOnlyResetsTheOthers) {
    emit menu->entry(MENU_HELP_DATA_SETTIP)->hovered();
    ASSERT_EQ(entryImage(MENU_HELP_DATA_SETTIP), "xiangdao-active.png");
    QAction* statusEntry = menu->entry(MENU_HELP_DATA_STATUSBAR);
    // Hovering the entry that has no image still clears whichever other entry was active, and
    // gives this entry neither an icon nor an image.
    emit statusEntry->hovered();
    EXPECT_EQ(entryImage(MENU_HELP_DATA_SETTIP), "xiangdao-inactive.png");
    EXPECT_TRUE(statusEntry->icon().isNull());
    EXPECT_EQ(statusEntry->property("image").toString(), "");
}

TEST_F(StatusMenuTest, TogglePicksBecomeTriggers) {
    // Every control is registered, so each toggle pick has a property to send its trigger to.
    registerEveryControl();
    struct Case {
        MHD data;
        const char* trigger;
    };
    const Case cases[] = {
        {MENU_HELP_DATA_FHANAGLE, "/Fcitx/fullwidth"},
        {MENU_HELP_DATA_CECHANGE, "/Fcitx/punc"},
        {MENU_HELP_DATA_LANCHANGE, "/Fcitx/chttrans"},
        {MENU_HELP_DATA_STATUSBAR, "/Fcitx/lumoime-statusbar"},
    };
    // n counts the triggers expected so far. waitForTriggers waits until that many have arrived,
    // and then the last one must be the path of the entry just picked.
    int n = 0;
    for (const Case& c : cases) {
        menu->entry(c.data)->trigger();
        ASSERT_TRUE(waitForTriggers(++n)) << c.trigger;
        EXPECT_EQ(triggers().last(), c.trigger);
    }
    // The help center entry is not a toggle, so after a short spin the trigger count must be
    // unchanged.
    menu->entry(MENU_HELP_DATA_HELP_CENTER)->trigger();
    qtSpin(100);
    EXPECT_EQ(triggers().size(), n);
}

TEST_F(StatusMenuTest, ToolProgramsStartOnceASecondPickLeavesThemRunning) {
    const struct {
        MHD data;
        const char* name;
    } tools[] = {{MENU_HELP_DATA_ATTRSETTTING, "RIRoziduv"},
                 {MENU_HELP_DATA_SETTIP, "RIRoziduvWizard"},
                 {MENU_HELP_DATA_SYMBOLS, "SpecificSymbol"}};
    for (const auto& t : tools) {
        // Each tool entry has its own launcher, whose program defaults to the tool's name under
        // LUMO_BIN_DIR.
        ProgramLauncher* launcher = menu->launcher(t.data);
        ASSERT_NE(launcher, nullptr);
        EXPECT_EQ(launcher->program(), QString(LUMO_BIN_DIR) + t.name);
        StandInProgram tool(t.name);
        // The program is replaced before the first pick, so only the recording program is ever
        // started.
        launcher->setProgram(tool.path());
        menu->entry(t.data)->trigger();
        ASSERT_TRUE(qtWaitUntil([&] { return tool.starts().size() == 1; })) << t.name;
        const pid_t first = launcher->processId();
        // section(' ', 1) is everything after the first space of the recorded start, so an empty
        // result means nothing followed its first word.
        EXPECT_EQ(tool.starts().at(0).section(' ', 1), "") << t.name;
        // A second pick while the first process still runs must leave it alone: the process id is
        // the same and there is no second start.
        menu->entry(t.data)->trigger();
        EXPECT_EQ(launcher->processId(), first) << t.name;
        EXPECT_EQ(tool.starts().size(), 1) << t.name;
        ::kill(first, SIGKILL);
    }
    // Tool entries only start programs, and none of them sends a trigger.
    EXPECT_TRUE(triggers().isEmpty());
}

TEST_F(StatusMenuTest, MissingToolProgramIsOnlyLogged) {
    // Captures warnings so the launcher's message can be checked below.
    TestLog log("warning");
    ProgramLauncher* launcher = menu->launcher(MENU_HELP_DATA_SYMBOLS);
    // A path that does not exist, so starting fails and failedToStart is expected exactly once.
    launcher->setProgram("/nonexistent/SpecificSymbol");
    QSignalSpy failed(launcher, &ProgramLauncher::failedToStart);
    menu->entry(MENU_HELP_DATA_SYMBOLS)->trigger();
    EXPECT_TRUE(qtWaitUntil([&] { return failed.count() == 1; }));
    // The failure is only logged, naming the launcher's start method and the path.
    EXPECT_NE(log.text().find("ProgramLauncher::start | cannot start /nonexistent/SpecificSymbol"),
              std::string::npos)
        << log.text();
}

TEST_F(StatusMenuTest, AboutEntryShowsTheAboutDialog) {
    // The about dialog exists before the pick and is hidden until the about entry is chosen.
    EXPECT_FALSE(bar->aboutDialog()->isVisible());
    menu->entry(MENU_HELP_DATA_ABOUT)->trigger();
    EXPECT_TRUE(bar->aboutDialog()->isVisible());
}

// Each pick opens a fresh feedback dialog, without a parent, and drops the previous one.
TEST_F(StatusMenuTest, FeedbackEntryOpensAFreshDialog) {
    EXPECT_EQ(menu->feedbackDialog(), nullptr);
    menu->entry(MENU_HELP_DATA_USRCALLBACK)->trigger();
    // A QPointer becomes null when its object is destroyed, which lets the test see the first
    // dialog go away when the entry is picked again.
    QPointer<QWidget> first = menu->feedbackDialog();
    ASSERT_NE(qobject_cast<ZkUserCbDialog*>(first.data()), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(first->windowTitle(), "络墨输入法-用户反馈");

    // Text put into the first dialog must not appear in the second, which shows the second dialog
    // is new and not the first one reused.
    first->findChild<QTextEdit*>("ProblemDescEdit")->setPlainText("old text");
    menu->entry(MENU_HELP_DATA_USRCALLBACK)->trigger();
    // The first dialog has already been destroyed by the time trigger returns.
    EXPECT_TRUE(first.isNull());
    auto* second = qobject_cast<ZkUserCbDialog*>(menu->feedbackDialog());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(second->findChild<QTextEdit*>("ProblemDescEdit")->toPlainText(), "old text");
}

TEST_F(StatusMenuTest, RightClickInsideEitherMenuPicksNothing) {
    // Both menus are opened, so each case presses inside a menu that is showing.
    menu->showPos(QPoint(700, 500));
    menu->helpMenu()->popup(QPoint(100, 100));
    struct Case {
        QMenu* menu;
        MHD entry;
    };
    for (const Case& c : {Case{menu->mainMenu(), MENU_HELP_DATA_FHANAGLE},
                          Case{menu->helpMenu(), MENU_HELP_DATA_ABOUT}}) {
        // The press is sent only once the menu is visible.
        ASSERT_TRUE(qtWaitUntil([&] { return c.menu->isVisible(); }));
        // Without the menu's filter a right press and release on an entry picks it.
        const QPoint at = c.menu->actionGeometry(menu->entry(c.entry)).center();
        QSignalSpy picked(c.menu, &QMenu::triggered);
        QTest::mousePress(c.menu, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(c.menu, Qt::RightButton, Qt::NoModifier, at);
        // A short spin lets any queued pick be delivered before the spy is read.
        qtSpin(50);
        EXPECT_TRUE(picked.isEmpty()) << int(c.entry);
    }
    // A right click sends no trigger either.
    EXPECT_TRUE(triggers().isEmpty());
}

// The bottom right corner at the point, unless that puts part of the menu off the screen: a
// bar dragged into a corner still offers every entry. (The offscreen platform gives the menu a
// frame and keeps its top left corner on the screen.)
TEST_F(StatusMenuTest, ShowPosPutsTheBottomRightCornerAtThePointInsideTheScreen) {
    // Available geometry leaves out the screen's reserved areas, so "inside the screen" means
    // inside this rectangle.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint at;
        bool cornerXFits, cornerYFits;  // else the menu's frame touches the left or top edge
    };
    // The middle and bottom right points leave room above and to the left for the whole menu. The
    // other points lie 5 pixels inside an edge, too close for the menu to end there, so on that
    // axis the menu is pushed until its frame meets the area's edge.
    const Case cases[] = {
        {"middle", area.center(), true, true},
        {"bottom right", area.bottomRight(), true, true},
        {"top left", area.topLeft() + QPoint(5, 5), false, false},
        {"left edge", QPoint(area.left() + 5, area.center().y()), false, true},
        {"top edge", QPoint(area.center().x(), area.top() + 5), true, false},
    };
    for (const Case& c : cases) {
        menu->showPos(c.at);
        QMenu* m = menu->mainMenu();
        EXPECT_TRUE(m->isVisible()) << c.name;
        // showPos gives the menu its size hint and never shrinks it to fit.
        EXPECT_EQ(m->size(), m->sizeHint()) << c.name;
        // Where the platform has put it.
        const QRect shown = m->windowHandle()->geometry();
        const QRect frame = m->windowHandle()->frameGeometry();
        EXPECT_TRUE(area.contains(shown)) << c.name;
        if (c.cornerXFits) {
            // right() is the last pixel inside the window, so right() + 1 is the edge that meets
            // the point. For example, a point at x = 1000 means the menu's last column is 999.
            EXPECT_EQ(shown.right() + 1, c.at.x()) << c.name;
        } else {
            EXPECT_EQ(frame.left(), area.left()) << c.name;
        }
        if (c.cornerYFits) {
            EXPECT_EQ(shown.bottom() + 1, c.at.y()) << c.name;
        } else {
            EXPECT_EQ(frame.top(), area.top()) << c.name;
        }
        // The menu is hidden so that each case's showPos starts from a closed menu.
        m->hide();
    }
}

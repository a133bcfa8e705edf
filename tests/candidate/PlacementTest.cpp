// Placement of the candidate window beside the text cursor, on a real X server: a single
// 1920x1080 screen, or with LUMO_TWO_SCREENS a second 1280x1024 screen to its right.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "QtWait.h"
#include "TestDisplay.h"
#include "TopLevel.h"
#include "XGeometry.h"
#include "XephyrScreens.h"

namespace {

using lumo::test::qtWaitUntil;

// The X server has to exist before the shared test main creates the QApplication.
struct TestDisplay {
    TestDisplay() {
        if (lumo::test::listingTests())
            return;
#ifdef LUMO_TWO_SCREENS
        started = server.start({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
#else
        started = server.start({{0, 0, 1920, 1080}});
#endif
        if (started)
            setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    lumo::test::XephyrScreens server;
    bool started = false;
};
TestDisplay testDisplay;

// Stands in for the QML view: a widget whose size hint the test chooses.
class HintWidget : public QWidget {
public:
    explicit HintWidget(QSize hint) : mHint(hint) {}
    QSize sizeHint() const override { return mHint; }
    void setHint(QSize hint) {
        mHint = hint;
        resize(hint);
    }

private:
    QSize mHint;
};

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDisplay.started) << "no X server";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        window.setCenterWidget(&view);
    }
    TopLevel window;
    HintWidget view{QSize(300, 60)};  // destroyed first: it lives inside the window
};

TEST_F(PlacementTest, ScreensAreTheExpectedLayout) {
    QList<QRect> geometries;
    for (QScreen* screen : QGuiApplication::screens())
        geometries.append(screen->geometry());
#ifdef LUMO_TWO_SCREENS
    EXPECT_EQ(geometries, (QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}));
#else
    EXPECT_EQ(geometries, (QList<QRect>{{0, 0, 1920, 1080}}));
#endif
}

struct SpotCase {
    const char* name;
    QRect spot;
    QPoint expected;
};

// Window 300x60 throughout.
const SpotCase kSpotCases[] = {
    {"below the spot", {100, 500, 2, 20}, {100, 530}},
    {"clamped to the right edge", {1800, 500, 2, 20}, {1620, 530}},
    {"flipped above near the bottom", {100, 1050, 2, 20}, {100, 980}},
    {"zero-height spot flipped above", {100, 1075, 0, 0}, {100, 995}},
    {"left of the screen", {-50, 500, 2, 20}, {0, 530}},
    {"above the screen top", {100, -100, 2, 20}, {100, 0}},
    // An application window dragged partly off screen reports a spot past the bottom edge;
    // the flipped window is kept on the screen.
    {"spot past the bottom edge", {100, 1130, 2, 20}, {100, 1020}},
    {"spot far below the screen", {100, 3000, 2, 20}, {100, 1020}},
#ifndef LUMO_TWO_SCREENS
    {"spot past the bottom-right corner", {2500, 1200, 0, 0}, {1620, 1020}},
#endif
#ifdef LUMO_TWO_SCREENS
    // Near the seam the window stays on the screen that holds the spot.
    {"left screen, at the seam", {1900, 500, 2, 20}, {1620, 530}},
    {"right screen, below the spot", {2000, 500, 2, 20}, {2000, 530}},
    {"right screen, clamped to its right edge", {3150, 500, 2, 20}, {2900, 530}},
    {"right screen, flipped above its bottom", {2000, 1000, 2, 20}, {2000, 930}},
    {"right screen, zero-height spot", {2000, 1000, 0, 0}, {2000, 920}},
    // Below the shorter right screen is no screen at all: the nearest one is used, and the
    // window stays on it (flipped above the spot it would reach past its bottom edge).
    {"under the right screen", {2000, 1050, 2, 20}, {2000, 964}},
    {"past the right screen's bottom-right corner", {3300, 1200, 0, 0}, {2900, 964}},
#endif
};

TEST_F(PlacementTest, SpotTable) {
    window.show();
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(300, 60); }))
        << window.width() << "x" << window.height();
    for (const SpotCase& c : kSpotCases) {
        window.setSpotRect(c.spot);
        EXPECT_EQ(window.pos(), c.expected) << c.name;
        EXPECT_TRUE(qtWaitUntil([&] { return xPosition(window) == c.expected; }, 2000))
            << c.name << ": X server has " << xPosition(window).x() << "," << xPosition(window).y();
    }
}

TEST_F(PlacementTest, SpotStoredWhileHiddenAppliesAtNextShow) {
    const QPoint before = window.pos();
    window.setSpotRect({100, 1050, 2, 20});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.pos(), before);
    EXPECT_EQ(window.spotRect(), QRect(100, 1050, 2, 20));

    window.setTopLevelVisible(false, false, true);
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(300, 60); }));
    EXPECT_EQ(window.pos(), QPoint(100, 980));
    EXPECT_TRUE(qtWaitUntil([&] { return xPosition(window) == QPoint(100, 980); }, 2000));
}

// No spot known yet for the client (fcitx5 sends one only when it changes): the window opens
// below the mouse pointer, never in the screen's corner, and moves to the spot once it comes.
TEST_F(PlacementTest, BeforeAnySpotTheWindowOpensAtThePointer) {
    QCursor::setPos(700, 400);
    ASSERT_TRUE(qtWaitUntil([&] { return QCursor::pos() == QPoint(700, 400); }));
    window.setTopLevelVisible(false, false, true);
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(300, 60); }));
    EXPECT_EQ(window.pos(), QPoint(700, 410));
    EXPECT_TRUE(qtWaitUntil([&] { return xPosition(window) == QPoint(700, 410); }, 2000));

    window.setSpotRect({100, 500, 2, 20});
    EXPECT_EQ(window.pos(), QPoint(100, 530));

    // The next client's spot is not known yet: the pointer again, at the next showing.
    window.forgetSpot();
    window.setTopLevelVisible(false, false, false);
    QCursor::setPos(900, 1060);
    ASSERT_TRUE(qtWaitUntil([&] { return QCursor::pos() == QPoint(900, 1060); }));
    window.setTopLevelVisible(false, false, true);
    EXPECT_EQ(window.pos(), QPoint(900, 980));  // no room below: above the pointer
}

// Without a spot the window stays where it opened while the user types on: each new page
// resizes it, and the pointer, moved meanwhile, must not take it along. A spot forgotten while
// the window is open (its client lost the focus) does not move it either.
TEST_F(PlacementTest, WithoutASpotTheOpenWindowStaysWhereItOpened) {
    QCursor::setPos(700, 400);
    ASSERT_TRUE(qtWaitUntil([&] { return QCursor::pos() == QPoint(700, 400); }));
    window.setTopLevelVisible(false, false, true);
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(300, 60); }));
    ASSERT_EQ(window.pos(), QPoint(700, 410));

    QCursor::setPos(300, 200);
    ASSERT_TRUE(qtWaitUntil([&] { return QCursor::pos() == QPoint(300, 200); }));
    view.setHint(QSize(360, 60));
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(360, 60); }));
    EXPECT_EQ(window.pos(), QPoint(700, 410));

    window.setSpotRect({100, 500, 2, 20});
    ASSERT_EQ(window.pos(), QPoint(100, 530));
    window.forgetSpot();
    view.setHint(QSize(300, 60));
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(300, 60); }));
    EXPECT_EQ(window.pos(), QPoint(100, 530));
}

TEST_F(PlacementTest, FollowsTheCentreWidgetAndPlacesAgainOnResize) {
    window.show();
    window.setSpotRect({100, 1050, 2, 20});
    ASSERT_TRUE(qtWaitUntil([&] { return window.pos() == QPoint(100, 980); }));

    // A taller view moves the flipped window up so its bottom stays 10 px above the spot.
    view.setHint(QSize(400, 100));
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(400, 100); }))
        << window.width() << "x" << window.height();
    EXPECT_EQ(window.pos(), QPoint(100, 940));
    EXPECT_EQ(window.mask(), QRegion(0, 0, 400, 100));
}

// A window too tall for the room above and below the spot still starts on the screen; one
// taller than the screen shows its top, where the first candidates are.
TEST_F(PlacementTest, TallWindowKeepsItsTopOnTheScreen) {
    struct Case {
        QSize size;
        QRect spot;
        QPoint expected;
    };
    const Case cases[] = {
        {{300, 1060}, {100, 1050, 2, 20}, {100, 0}},  // flipped above, would start at -20
        {{300, 1060}, {100, 500, 2, 20}, {100, 0}},
        {{300, 1200}, {100, 500, 2, 20}, {100, 0}},  // taller than the screen
        {{2000, 60}, {100, 500, 2, 20}, {0, 530}},   // wider than the screen: left edge shows
    };
    window.show();
    for (const Case& c : cases) {
        view.setHint(c.size);
        ASSERT_TRUE(qtWaitUntil([&] { return window.size() == c.size; }))
            << window.width() << "x" << window.height();
        window.setSpotRect(c.spot);
        EXPECT_EQ(window.pos(), c.expected) << c.size.width() << "x" << c.size.height();
    }
}

TEST_F(PlacementTest, VisibilityFollowsTheThreeFlags) {
    struct Flags {
        bool tips, preedit, table, visible;
    };
    const Flags cases[] = {{false, false, true, true},   {false, false, false, false},
                           {true, false, false, true},   {false, true, false, true},
                           {false, false, false, false}, {true, true, true, true}};
    for (const Flags& f : cases) {
        window.setTopLevelVisible(f.tips, f.preedit, f.table);
        EXPECT_EQ(window.isVisible(), f.visible) << f.tips << f.preedit << f.table;
    }
}

TEST_F(PlacementTest, WindowStaysOutOfTheWindowManagersWay) {
    const Qt::WindowFlags flags = window.windowFlags();
    for (Qt::WindowType f : {Qt::Tool, Qt::WindowStaysOnTopHint, Qt::FramelessWindowHint,
                             Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(f)) << f;
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace

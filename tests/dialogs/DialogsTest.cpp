#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <memory>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "OrvaneCommon.h"
#include "ProgramLauncher.h"
#include "QtWait.h"
#include "StandInProgram.h"
#include "SureDialog.h"
#include "TipWidget.h"
#include "WaitWidget.h"
#include "WindowPlacement.h"

using lumo::test::qtWaitUntil;
using lumo::test::StandInProgram;

namespace {

// Reference placement from QStyle: the size centred in the primary screen's available area with
// integer halving, e.g. width 318 on a 1280-wide area gives x = (1280 - 318) / 2 = 481.
QRect centredOnScreen(const QSize& size) {
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size,
                               QGuiApplication::primaryScreen()->availableGeometry());
}

}  // namespace

// Child geometries and texts are compared exactly, so any change to the form means updating this
// table; the warning icon's path comes from ORVANE::iconPath.
TEST(SureDialogTest, FormHasTheFixedSizeStyleAndWidgets) {
    SureDialog box;
    EXPECT_EQ(box.objectName(), "SureDialog");
    EXPECT_EQ(box.minimumSize(), QSize(320, 176));
    EXPECT_EQ(box.maximumSize(), QSize(320, 176));
    EXPECT_EQ(box.windowTitle(), "Dialog");
    EXPECT_EQ(box.styleSheet(),
              "#SureDialog{border-width: 1px;border-style:solid;border-color: "
              "#999999;background-color:#FFFFFF;}");
    EXPECT_EQ(box.font().pixelSize(), 10);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box.windowFlags() & Qt::X11BypassWindowManagerHint);

    struct Child {
        const char* name;
        QRect geometry;
    };
    for (const Child& c : {Child{"label_4", {0, 0, 320, 2}}, Child{"label", {20, 10, 68, 23}},
                           Child{"label_2", {50, 60, 35, 35}}, Child{"label_3", {100, 56, 181, 40}},
                           Child{"pushButton_2", {128, 120, 64, 28}}}) {
        auto* w = box.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    }
    EXPECT_EQ(box.findChild<QLabel*>("label")->text(), "用户反馈");
    EXPECT_EQ(box.findChild<QPushButton*>("pushButton_2")->text(), "确定");
    EXPECT_EQ(box.findChild<QLabel*>("label_2")->styleSheet(),
              QString("border-image: url(%1);").arg(ORVANE::iconPath("warn.png")));
}

// setTipMessage must switch label_3 to rich text so the font tag is rendered, and tipMessage must
// return the string unchanged.
TEST(SureDialogTest, ShowsRichTextAndReturnsWhenConfirmed) {
    SureDialog box;
    const QString message = QString("<font color = #ff0000>%1</font>").arg("提交失败");
    box.setTipMessage(message);
    auto* label = box.findChild<QLabel*>("label_3");
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    EXPECT_EQ(box.tipMessage(), message);

    bool sawItShown = false;
    // The timer fires inside the nested loop of showPos once the box is visible, and the click
    // there accepts the box and ends that loop.
    QTimer::singleShot(0, [&] {
        sawItShown = box.isVisible();
        // The confirm button closes the box on release.
        QTest::mouseClick(box.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    });
    box.showPos();  // nested loop until confirmed
    EXPECT_TRUE(sawItShown);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

// Opacity is accepted within 0.01 of 0.7; the size, animation path and centred label are exact.
TEST(WaitWidgetTest, TranslucentSmallWithTheSkinsAnimation) {
    WaitWidget wait;
    EXPECT_NEAR(wait.windowOpacity(), 0.7, 0.01);
    EXPECT_EQ(wait.size(), QSize(84, 84));
    EXPECT_EQ(wait.movie()->fileName(), ORVANE::iconPath("logining.gif"));
    EXPECT_EQ(wait.label()->alignment(), Qt::AlignCenter);
}

// A two-frame animation of the tests' own: the installed one is absent from the build tree.
TEST(WaitWidgetTest, ShowingRunsTheAnimationAndStopWidgetStopsIt) {
    // The constructor's second argument replaces the installed animation; asserting two frames
    // shows the file was found and decoded before showPos.
    WaitWidget wait(nullptr, QStringLiteral(LUMO_TEST_BUSY_GIF));
    ASSERT_TRUE(wait.movie()->isValid());
    ASSERT_EQ(wait.movie()->frameCount(), 2);
    wait.showPos();
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.movie()->state(), QMovie::Running);
    EXPECT_EQ(wait.label()->movie(), wait.movie());
    // stopWidget both stops the movie and detaches it from the label.
    wait.stopWidget();
    EXPECT_EQ(wait.movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(wait.label()->movie(), nullptr);
}

// Stopping before any show leaves the movie not running, the label without a movie and the window
// still hidden.
TEST(WaitWidgetTest, StopWithoutStartOnlyClearsTheLabel) {
    WaitWidget wait;
    wait.stopWidget();
    EXPECT_EQ(wait.movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(wait.label()->movie(), nullptr);
    EXPECT_FALSE(wait.isVisible());
}

TEST(TipWidgetTest, FormTextsAndCentring) {
    TipWidget tip;
    EXPECT_EQ(tip.size(), QSize(318, 186));
    EXPECT_EQ(tip.geometry(), centredOnScreen(QSize(318, 186)));
    EXPECT_EQ(tip.findChild<QLabel*>("label_2")->text(), "语音输入使用受限");
    EXPECT_EQ(tip.findChild<QLabel*>("label_3")->text(),
              "<p style='line-height:150%'>"
              "您今日语音输入使用次数已达到上限(100次/天)，登录账户后语音输入使用将不受限制。"
              "</p>");
    EXPECT_EQ(tip.findChild<QPushButton*>("pushButton")->text(), "前往登陆");
    // The expected path joins LUMO_BIN_DIR and the program name with no separator, so the
    // directory macro must end in one.
    EXPECT_EQ(tip.loginLauncher()->program(), QString(LUMO_BIN_DIR "RIRoziduv"));

    tip.showPos();
    EXPECT_TRUE(tip.isVisible());
    // The second button only hides the notice and starts no login.
    QTest::mouseClick(tip.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    EXPECT_FALSE(tip.isVisible());
}

// A login still open is the user's: a second press leaves it alone. It goes with the notice,
// at once, even when no event loop runs any more.
TEST(TipWidgetTest, OneLoginAtATimeEndedWithTheNotice) {
    StandInProgram tool("RIRoziduv");
    auto tip = std::make_unique<TipWidget>();
    tip->loginLauncher()->setProgram(tool.path());
    tip->showPos();
    auto* login = tip->findChild<QPushButton*>("pushButton");

    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible());
    ASSERT_TRUE(qtWaitUntil([&] { return tool.starts().size() == 1; }));
    // The first login's pid is kept, since a second press while it runs must neither replace it
    // nor start another.
    const pid_t first = tip->loginLauncher()->processId();
    EXPECT_EQ(tool.starts().at(0).section(' ', 1), "login");

    tip->showPos();
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->loginLauncher()->processId(), first);
    EXPECT_EQ(tool.starts().size(), 1);

    // pidfd_open gives a handle that becomes readable once that process exits; destroying the
    // widget must end the login synchronously, so a zero-timeout poll already reports it without
    // any event loop running.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, first, 0));
    ASSERT_GE(handle, 0);
    tip.reset();
    pollfd ended{handle, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 0), 1) << "the login outlived the notice";
    ::close(handle);
}

// A program that does not exist makes the launcher emit failedToStart once and end up not running,
// while the notice hides as usual.
TEST(TipWidgetTest, MissingLoginProgramOnlyHidesTheNotice) {
    TipWidget tip;
    tip.loginLauncher()->setProgram("/nonexistent/RIRoziduv");
    QSignalSpy failed(tip.loginLauncher(), &ProgramLauncher::failedToStart);
    tip.showPos();
    QTest::mouseClick(tip.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(
        qtWaitUntil([&] { return failed.count() == 1 && !tip.loginLauncher()->isRunning(); }));
}

// Each case keeps its size and moves only as far as needed, e.g. over the right edge 850 + 100
// would end past 899, so x becomes 900 - 100 = 800; below the bottom, y becomes 650 - 40 = 610.
TEST(WindowPlacementTest, FitIntoMovesTheLeastThatPutsTheRectangleInside) {
    const QRect area(100, 50, 800, 600);  // right edge 899, bottom edge 649
    struct Case {
        const char* name;
        QRect rect;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"inside", {200, 100, 100, 40}, {200, 100}},
        {"touching the far corner", {800, 610, 100, 40}, {800, 610}},
        {"off the top left", {-300, -400, 100, 40}, {100, 50}},
        {"over the right edge", {850, 300, 100, 40}, {800, 300}},
        {"below the bottom", {300, 640, 100, 40}, {300, 610}},
        // Larger than the area: its start stays in reach.
        {"wider than the area", {-50, 100, 1000, 40}, {100, 100}},
        {"taller than the area", {300, 500, 100, 900}, {300, 50}},
    };
    for (const Case& c : cases) {
        // Comparing with QRect(topLeft, size) checks both the new corner and that fitInto never
        // resizes.
        const QRect fitted = ORVANE::fitInto(c.rect, area);
        EXPECT_EQ(fitted, QRect(c.topLeft, c.rect.size())) << c.name;
    }
    // Without a screen there is nowhere to fit into.
    EXPECT_EQ(ORVANE::fitInto(QRect(-5, -5, 10, 10), QRect()), QRect(-5, -5, 10, 10));
}

// The centre case uses integer division like the placement; bottom right uses right() + 1 because
// QRect::right is one pixel inside the far edge.
TEST(WindowPlacementTest, AlignedOnScreenPlacesTheSizeOnTheAvailableArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(300, 90);
    struct Case {
        const char* name;
        Qt::Alignment where;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"centre", Qt::AlignCenter,
         area.topLeft() + QPoint((area.width() - 300) / 2, (area.height() - 90) / 2)},
        {"bottom right", Qt::AlignBottom | Qt::AlignRight,
         QPoint(area.right() + 1 - 300, area.bottom() + 1 - 90)},
        {"top left", Qt::AlignTop | Qt::AlignLeft, area.topLeft()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ORVANE::alignedOnScreen(size, c.where), QRect(c.topLeft, size)) << c.name;
}

// A point at the centre, one far above-left and one just past the bottom-right corner, plus a
// rectangle off the screen and one much larger than it, must all resolve to the primary screen's
// available area.
TEST(WindowPlacementTest, AreasOffAndBetweenScreensAreTheNearestScreens) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint p : {area.center(), QPoint(-500, -500), area.bottomRight() + QPoint(9, 9)})
        EXPECT_EQ(ORVANE::availableAreaAt(p), area) << p.x() << "," << p.y();
    EXPECT_EQ(ORVANE::availableAreaFor(QRect(-500, -500, 100, 100)), area);
    EXPECT_EQ(ORVANE::availableAreaFor(QRect(area.center(), QSize(5000, 5000))), area);
}

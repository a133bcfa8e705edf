// Placement while Qt scales for a high-DPI screen, told either by QT_SCALE_FACTOR
// (LUMO_SCALE_FACTOR) or, as desktops do, by Xft.dpi in the X server's resources
// (LUMO_XFT_DPI): fcitx reports the text cursor in X11 device pixels, so the window must land at
// the same device position whatever the scale. Positions are read back from the X server.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <string>

#include "QtWait.h"
#include "TestDisplay.h"
#include "TopLevel.h"
#include "XGeometry.h"

namespace {

using lumo::test::qtWaitUntil;

#ifdef LUMO_XFT_DPI
constexpr double kScale = LUMO_XFT_DPI / 96.0;
lumo::test::TestDisplay testDisplay("1920x1080x24", LUMO_XFT_DPI);
#else
constexpr double kScale = LUMO_SCALE_FACTOR;
lumo::test::TestDisplay testDisplay("1920x1080x24");
#endif

// The scale, like the X server, has to be set before the shared test main creates the
// QApplication.
struct TestScale {
    TestScale() {
        if (!testDisplay.started)
            return;
#ifdef LUMO_XFT_DPI
        unsetenv("QT_SCALE_FACTOR");
#else
        setenv("QT_SCALE_FACTOR", std::to_string(kScale).c_str(), 1);
#endif
        unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
        unsetenv("QT_SCREEN_SCALE_FACTORS");
    }
};
TestScale testScale;

class HintWidget : public QWidget {
public:
    QSize sizeHint() const override { return {300, 60}; }  // logical pixels
};

// Device pixels of a logical length.
int device(int logical) {
    return static_cast<int>(std::lround(logical * kScale));
}

class ScaledPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDisplay.started) << "no X server";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        window.setCenterWidget(&view);
    }
    TopLevel window;
    HintWidget view;
};

TEST_F(ScaledPlacementTest, QtScalesTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), kScale);
    EXPECT_EQ(screen->geometry(),
              QRect(0, 0, std::lround(1920 / kScale), std::lround(1080 / kScale)));
}

TEST_F(ScaledPlacementTest, WindowLandsAtTheSameDevicePositionAtAnyScale) {
    window.show();
    ASSERT_TRUE(qtWaitUntil([&] { return window.size() == QSize(300, 60); }));
    const int w = device(300);
    const int h = device(60);
    ASSERT_TRUE(qtWaitUntil([&] { return xGeometry(window).size() == QSize(w, h); }, 2000))
        << "X server has " << xGeometry(window).width() << "x" << xGeometry(window).height();

    struct Case {
        const char* name;
        QRect spot;  // device pixels, as fcitx sends it
        QPoint expected;
    };
    const Case cases[] = {
        {"below the spot", {100, 500, 2, 20}, {100, 530}},
        {"clamped to the right edge", {1800, 500, 2, 20}, {1920 - w, 530}},
        {"flipped above near the bottom", {100, 1050, 2, 20}, {100, 1070 - (h + 30)}},
        {"zero-height spot flipped above", {100, 1075, 0, 0}, {100, 1075 - (h + 20)}},
        {"spot past the bottom edge", {100, 1130, 2, 20}, {100, 1080 - h}},
        {"spot past the right edge", {2000, 300, 2, 20}, {1920 - w, 330}},
    };
    // A window's position is whole logical pixels, each `kScale` device pixels wide: when
    // scaled, the nearest device pixel the window can reach may be one off.
    const int slack = static_cast<int>(std::ceil(kScale)) - 1;
    for (const Case& c : cases) {
        window.setSpotRect(c.spot);
        const bool placed = qtWaitUntil(
            [&] {
                const QPoint p = xPosition(window);
                return std::abs(p.x() - c.expected.x()) <= slack &&
                       std::abs(p.y() - c.expected.y()) <= slack;
            },
            2000);
        EXPECT_TRUE(placed) << c.name << ": expected " << c.expected.x() << "," << c.expected.y()
                            << ", X server has " << xPosition(window).x() << ","
                            << xPosition(window).y();
    }
}

// Before any spot is known the window opens below the mouse pointer: the pointer's logical
// position is turned into device pixels like a spot, and the window lands 10 device pixels
// below it whatever the scale.
TEST_F(ScaledPlacementTest, BeforeAnySpotTheWindowOpensBelowThePointerAtAnyScale) {
    QCursor::setPos(400, 200);
    ASSERT_TRUE(qtWaitUntil([&] { return QCursor::pos() == QPoint(400, 200); }));
    const QPoint expected(device(400), device(200) + 10);
    window.show();
    const int slack = static_cast<int>(std::ceil(kScale)) - 1;
    const bool placed = qtWaitUntil(
        [&] {
            const QPoint p = xPosition(window);
            return std::abs(p.x() - expected.x()) <= slack &&
                   std::abs(p.y() - expected.y()) <= slack;
        },
        2000);
    EXPECT_TRUE(placed) << "expected " << expected.x() << "," << expected.y() << ", X server has "
                        << xPosition(window).x() << "," << xPosition(window).y();
}

}  // namespace

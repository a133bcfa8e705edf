// The status bar and the voice window on an X server whose desktop announces its scale through
// Xft.dpi (LUMO_XFT_DPI), as GNOME, KDE, Xfce and Cinnamon do: both are drawn at that scale,
// unrounded, and open where they do at 1x, in logical pixels: the bar in the screen's bottom
// right corner, the voice window 300 to the left of the right edge and 200 above the bottom. Sizes
// and positions are read back from the X server, in device pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include "QtWait.h"
#include "TestDisplay.h"
#include "XGeometry.h"
#include "ZkMenu.h"
#include "ZkVoiceDialog.h"
#include "zkstatusdialog.h"

namespace {

using lumo::test::qtWaitUntil;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr double kScale = LUMO_XFT_DPI / 96.0;

lumo::test::TestDisplay testDisplay("1920x1080x24", LUMO_XFT_DPI);

int device(int logical) {
    return static_cast<int>(std::lround(logical * kScale));
}

// A window's position is whole logical pixels, each `kScale` device pixels wide: the device
// pixel it can reach nearest to a corner may be one off.
bool near(int actual, int expected) {
    return std::abs(actual - expected) <= static_cast<int>(std::ceil(kScale)) - 1;
}

// True once the X server has `w` at its logical size times the scale, its top left corner at
// `topLeft` (device pixels).
bool scaledAt(const QWidget& w, const QPoint& topLeft) {
    const QRect x = xGeometry(w);
    return x.size() == QSize(device(w.width()), device(w.height())) && near(x.x(), topLeft.x()) &&
           near(x.y(), topLeft.y());
}

QString describe(const QWidget& w) {
    const QRect x = xGeometry(w);
    return QStringLiteral("X server has %1x%2 at %3,%4")
        .arg(x.width())
        .arg(x.height())
        .arg(x.x())
        .arg(x.y());
}

}  // namespace

TEST(StatusBarScaleTest, TheBarAndTheVoiceWindowFollowTheDesktopScale) {
    ASSERT_TRUE(testDisplay.started) << "no X server";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), kScale);

    zkstatusdialog bar(nullptr);
    bar.show();
    ASSERT_EQ(bar.size(), QSize(198, 26));
    const QPoint barAt(kScreenWidth - device(198), kScreenHeight - device(26));
    EXPECT_TRUE(qtWaitUntil([&] { return scaledAt(bar, barAt); }, 2000))
        << qPrintable(describe(bar)) << ", expected " << device(198) << "x" << device(26) << " at "
        << barAt.x() << "," << barAt.y();

    ZkVoiceDialog* voice = bar.voiceDialog();
    voice->__showVoiceDialogWindow();
    const QPoint voiceAt(kScreenWidth - device(300), kScreenHeight - device(200));
    EXPECT_TRUE(qtWaitUntil([&] { return scaledAt(*voice, voiceAt); }, 2000))
        << qPrintable(describe(*voice)) << ", expected " << device(voice->width()) << "x"
        << device(voice->height()) << " at " << voiceAt.x() << "," << voiceAt.y();
}

// Dragged far past an edge, the bar stops at it; the menu opened at the screen's bottom right
// corner ends there. Both read back from the X server, in device pixels.
TEST(StatusBarScaleTest, TheDragAndTheMenuStayOnTheScreen) {
    ASSERT_TRUE(testDisplay.started) << "no X server";
    zkstatusdialog bar(nullptr);
    bar.show();
    auto* logo = bar.findChild<QPushButton*>(QStringLiteral("ZkLogo"));
    ASSERT_NE(logo, nullptr);
    struct Case {
        const char* name;
        QPoint by;       // logical pixels
        QPoint topLeft;  // device pixels
    };
    const Case cases[] = {
        {"past the top left", {-5000, -5000}, {0, 0}},
        {"past the bottom right",
         {5000, 5000},
         {kScreenWidth - device(198), kScreenHeight - device(26)}},
    };
    for (const Case& c : cases) {
        bar.move(200, 200);
        const QPoint from(3, 3);
        QTest::mousePress(logo, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, from + c.by, logo->mapToGlobal(from + c.by),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(logo, &move);
        QTest::mouseRelease(logo, Qt::LeftButton, Qt::NoModifier, from + c.by);
        EXPECT_TRUE(qtWaitUntil([&] { return scaledAt(bar, c.topLeft); }, 2000))
            << c.name << ": " << qPrintable(describe(bar)) << ", expected " << c.topLeft.x() << ","
            << c.topLeft.y();
    }

    ZkMenu* menu = bar.statusMenu();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    menu->showPos(area.bottomRight() + QPoint(1, 1));
    QMenu* m = menu->mainMenu();
    ASSERT_TRUE(qtWaitUntil([&] { return m->isVisible(); }));
    const QPoint menuAt(kScreenWidth - device(m->width()), kScreenHeight - device(m->height()));
    EXPECT_TRUE(qtWaitUntil([&] { return scaledAt(*m, menuAt); }, 2000))
        << qPrintable(describe(*m)) << ", expected " << device(m->width()) << "x"
        << device(m->height()) << " at " << menuAt.x() << "," << menuAt.y();
    m->hide();
}

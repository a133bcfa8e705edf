// The panel on a desktop scaled through Xft.dpi (LUMO_XFT_DPI): the candidate window is scaled
// and opens at the caret, and what the panel draws is sharp, drawn from the skins' 2x images
// rather than from the 1x ones enlarged. Everything is read back from the X server.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QScreen>

#include <sys/mount.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <cstdlib>
#include <string>

#include "OrvaneCommon.h"
#include "SkinFcitx.h"
#include "SureDialog.h"
#include "TempDir.h"
#include "TestQtCompat.h"
#include "TipWidget.h"
#include "WaitWidget.h"
#include "ZkAboutDialog.h"
#include "ZkUserCbDialog.h"
#include "TestDisplay.h"
#include "XGeometry.h"
#include "controller_fixture.h"
#include "zkstatusdialog.h"

using lumo::test::qtWaitUntil;

namespace {

constexpr double kScale = LUMO_XFT_DPI / 96.0;

// The status bar and the dialogs load their images from the installed product skin. Tests never
// write under /usr: in a mount namespace of this process alone, /usr/share gets an overlay that
// adds the skin from the source tree where the panel looks for it. The layer is a temporary
// folder of the test's own, removed when the program ends.
struct ProductSkinOverlay {
    ProductSkinOverlay() {
        if (lumo::test::listingTests())
            return;
        missing = install();
    }
    ~ProductSkinOverlay() {
        if (!layer.empty())
            lumo::test::removeTree(layer);
    }

    // Empty when the overlay is in place, else why not (it needs root).
    std::string install() {
        if (geteuid() != 0)
            return "the product skin is overlaid onto /usr/share in a mount namespace, which "
                   "needs root";
        layer = lumo::test::makeTempDir("hidpi-share");
        const std::string skins = layer + "/lumoime-revidada/lumoime-skin";
        if (!QDir().mkpath(QString::fromStdString(skins)) ||
            symlink(LUMO_SKINS_SOURCE_DIR "lumoime-default",
                    (skins + "/lumoime-default").c_str()) != 0)
            return "could not lay out the skin in " + layer;
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no mount namespace of its own";
        const std::string options = "lowerdir=" + layer + ":/usr/share";
        if (mount("lumo-hidpi", "/usr/share", "overlay", MS_RDONLY, options.c_str()) != 0)
            return "could not overlay /usr/share";
        return {};
    }

    std::string layer;
    std::string missing;
};
const ProductSkinOverlay productSkin;
const std::string& productSkinMissing = productSkin.missing;

lumo::test::TestDisplay testDisplay("1920x1080x24", LUMO_XFT_DPI);

int device(int logical) {
    return static_cast<int>(std::lround(logical * kScale));
}

// A window's position is whole logical pixels, each `kScale` device pixels wide.
bool near(int actual, int expected) {
    return std::abs(actual - expected) <= static_cast<int>(std::ceil(kScale)) - 1;
}

// The window's pixels as the X server shows them.
QImage xPixels(const QWidget& w) {
    return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// Edge sharpness: the standard deviation of the Laplacian of the grey image (0..1). An image
// enlarged from fewer pixels has softer edges and scores lower.
double sharpness(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    auto at = [&](int x, int y) { return grey.constScanLine(y)[x] / 255.0; };
    double sum = 0;
    double squares = 0;
    int n = 0;
    for (int y = 1; y + 1 < grey.height(); ++y) {
        for (int x = 1; x + 1 < grey.width(); ++x) {
            const double l =
                at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) - 4 * at(x, y);
            sum += l;
            squares += l * l;
            ++n;
        }
    }
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
}

// The widget drawn at 1x (with the 1x images) and then enlarged bilinearly to `size`: what the
// screen would show if the panel only had 1x images.
QImage enlargedFrom1x(QWidget& w, const QSize& size) {
    QImage oneX(w.size(), QImage::Format_ARGB32_Premultiplied);
    oneX.setDevicePixelRatio(1.0);
    oneX.fill(Qt::black);
    w.render(&oneX);
    return oneX.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The largest difference of a colour channel between `want` and `got` at `offset` in it, over
// the pixels of `want` where it is opaque, or over all of them (colours without alpha, as the X
// server keeps them) when `everyPixel`; 256 when `got` is too small to hold `want` there.
int largestDifference(const QImage& got, const QImage& want, QPoint offset = {},
                      bool everyPixel = false) {
    if (!got.rect().contains(QRect(offset, want.size())))
        return 256;
    int worst = 0;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const QRgb w = want.pixel(x, y);
            if (!everyPixel && qAlpha(w) != 255)
                continue;
            const QRgb g = got.pixel(offset.x() + x, offset.y() + y);
            worst = std::max({worst, std::abs(qRed(g) - qRed(w)), std::abs(qGreen(g) - qGreen(w)),
                              std::abs(qBlue(g) - qBlue(w))});
        }
    }
    return worst;
}

}  // namespace

class HiDpiTest : public ControllerFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDisplay.started) << "no X server";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), kScale);
        ControllerFixture::SetUp();
    }

    // Serves with the skin in `skinDir` and shows a page of candidates for a caret at 400,300
    // (device pixels, as fcitx sends it); the skin once the X server has the window scaled
    // with the screen, 10 device pixels below the caret, else null.
    SkinBase* showCandidates(const QString& skinDir) {
        if (!serve())
            return nullptr;
        auto* skin = new SkinFcitx();
        if (!skin->loadSkin(skinDir)) {
            delete skin;
            return nullptr;
        }
        ctrl->setLumoSkinBase(skin, 0);
        KimpanelLookupTable table;
        for (int i = 0; i < 5; ++i)
            table.entries << KimpanelLookupTable::Entry{tenLabels().at(i), tenWords().at(i), {}};
        ctrl->updateSpotRect(400, 300, 2, 20);
        ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
        ctrl->showPreedit(true);
        ctrl->updateLookupTable(table);
        ctrl->showLookupTable(true);
        if (!qtWaitUntil([&] { return top->isVisible() && top->size() == view->size(); }))
            return nullptr;
        const bool placed = qtWaitUntil(
            [&] {
                const QRect x = xGeometry(*top);
                return x.size() == QSize(device(top->width()), device(top->height())) &&
                       near(x.x(), 400) && near(x.y(), 330);
            },
            2000);
        EXPECT_TRUE(placed) << "logical " << top->width() << "x" << top->height() << ", X server "
                            << xGeometry(*top).width() << "x" << xGeometry(*top).height() << " at "
                            << xGeometry(*top).x() << "," << xGeometry(*top).y();
        return placed ? skin : nullptr;
    }
};

TEST_F(HiDpiTest, TheStatusBarIsDrawnFromThe2xImages) {
    if (!productSkinMissing.empty())
        GTEST_SKIP() << productSkinMissing;
    zkstatusdialog bar(nullptr);
    bar.show();
    const QSize size(device(198), device(26));
    ASSERT_TRUE(qtWaitUntil([&] { return xGeometry(bar).size() == size; }, 2000));
    ASSERT_TRUE(qtWaitUntil([&] { return xPixels(bar).size() == size; }, 2000));
    // Until the X server shows what the bar paints (the first frame may be on its way).
    const QImage painted = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), size);
    QImage onScreen;
    ASSERT_TRUE(qtWaitUntil(
        [&] {
            onScreen = xPixels(bar);
            return onScreen == painted;
        },
        2000));
    const double sharp = sharpness(onScreen);
    const double enlarged = sharpness(enlargedFrom1x(bar, size));
    std::printf("status bar at %.2fx: sharpness %.3f, the 1x bar enlarged %.3f (%.2f times)\n",
                kScale, sharp, enlarged, sharp / enlarged);
    EXPECT_GE(sharp, 1.3 * enlarged);

    if (kScale != 2.0)
        return;
    // At 2x the logo (20 x 26, centred in the first button of 22 x 26) is the 2x file's pixels,
    // where that file is opaque; the 1x file enlarged would differ along every edge inside it.
    const QImage logo(ORVANE::iconPath(QStringLiteral("orvane@2x.png")));
    ASSERT_EQ(logo.size(), QSize(40, 52));
    const int worst = largestDifference(onScreen, logo, QPoint(2, 0));
    EXPECT_LE(worst, 4) << "largest difference from the 2x logo";
}

TEST_F(HiDpiTest, TheCandidateWindowIsScaledAtTheCaretWithThe2xBackground) {
    const QString skinDir = QStringLiteral(LUMO_SKINS_SOURCE_DIR "lumoime-default/");
    SkinBase* skin = showCandidates(skinDir);
    ASSERT_TRUE(skin);

    if (kScale != 2.0)
        return;
    // At 2x the background's top left corner, inside the nine-slice margins (logical pixels),
    // is the 2x image's own corner pixel for pixel; the 1x image enlarged would blur it.
    const QImage twice = QImage(skinDir + "input@2x.png").convertToFormat(QImage::Format_ARGB32);
    const QRect corner(0, 0, 2 * skin->marginLeft(), 2 * skin->marginTop());
    const QImage twiceCorner = twice.copy(corner);
    int worst = 256;
    qtWaitUntil(
        [&] {
            worst = largestDifference(xPixels(*top), twiceCorner, {}, true);
            return worst <= 4;
        },
        2000);
    EXPECT_LE(worst, 4) << "largest difference from the 2x image's corner";
}

// A skin with 1x images only (fcitx's own, a user's) is enlarged smoothly: a hard edge in its
// background comes out with blended pixels beside it, not as nearest-neighbour steps of the two
// colours alone.
TEST_F(HiDpiTest, A1xOnlySkinIsEnlargedSmoothly) {
    const std::string dir = lumo::test::makeTempDir("hidpi-skin");
    const QString skinDir = QString::fromStdString(dir) + QLatin1Char('/');
    QImage back(64, 48, QImage::Format_RGB32);
    back.fill(Qt::white);
    // Red left of x = 7 across the top border, a hard edge inside the left margin.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 7; ++x)
            back.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(back.save(skinDir + QStringLiteral("input.png")));
    QFile conf(skinDir + QStringLiteral("fcitx_skin.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(
        "[SkinInputBar]\nBackImg=input.png\nMarginLeft=14\nMarginRight=14\n"
        "MarginTop=10\nMarginBottom=12\n");
    conf.close();
    ASSERT_TRUE(showCandidates(skinDir));

    // Along a row of the top border: red, then white, with blended pixels between.
    const int row = device(3);
    auto blended = [](QRgb p) { return qGreen(p) > 8 && qGreen(p) < 247; };
    int between = 0;
    qtWaitUntil(
        [&] {
            const QImage onScreen = xPixels(*top);
            if (onScreen.width() < device(14) || onScreen.pixel(0, row) != qRgb(255, 0, 0))
                return false;
            between = 0;
            for (int x = 0; x < device(14); ++x)
                between += blended(onScreen.pixel(x, row)) ? 1 : 0;
            return between > 0;
        },
        2000);
    EXPECT_GT(between, 0) << "a hard step from red to white";
    lumo::test::removeTree(dir);
}

// The busy indicator's animation at the screen's scale: read from the 2x file and drawn at the
// 1x animation's size, so that the window keeps its size and, at 2x, shows each frame's pixels.
TEST_F(HiDpiTest, TheBusyAnimationIsDrawnFromThe2xFramesAtItsSize) {
    if (!productSkinMissing.empty())
        GTEST_SKIP() << productSkinMissing;
    WaitWidget wait;
    wait.showPos();
    EXPECT_TRUE(wait.movie()->fileName().endsWith(QLatin1String("logining@2x.gif")))
        << qPrintable(wait.movie()->fileName());
    EXPECT_TRUE(
        qtWaitUntil([&] { return xGeometry(wait).size() == QSize(device(84), device(84)); }, 2000))
        << "X server has " << xGeometry(wait).width() << "x" << xGeometry(wait).height();
    if (kScale != 2.0)
        return;

    QMovie reference(ORVANE::iconPath(QStringLiteral("logining@2x.gif")));
    ASSERT_TRUE(reference.jumpToFrame(0));
    const QImage want = reference.currentImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(want.size(), QSize(168, 168));
    wait.movie()->setPaused(true);
    ASSERT_TRUE(wait.movie()->jumpToFrame(0));
    const QImage got = wait.label()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), want.size());
    const int worst = largestDifference(got, want);
    EXPECT_LE(worst, 4) << "largest difference from the 2x frame";
}

// The images that the dialogs load by file name into a label come from their 2x files, at the
// 1x images' logical size.
TEST_F(HiDpiTest, DialogImagesComeFromTheir2xFiles) {
    if (!productSkinMissing.empty())
        GTEST_SKIP() << productSkinMissing;
    const std::string dir = lumo::test::makeTempDir("hidpi-dialogs");
    const QString config = QString::fromStdString(dir) + QStringLiteral("/absent.ini");
    struct Case {
        const char* label;  // the label's object name
        std::function<QWidget*()> make;
        QSize logical;  // the 1x image's size
    };
    const Case cases[] = {
        {"Yours", [&] { return new ZkAboutDialog(nullptr, config); }, {100, 100}},
        {"ZkLogoLabel", [&] { return new ZkUserCbDialog(nullptr, config); }, {20, 20}},
        {"label", [] { return new TipWidget(); }, {20, 20}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window(c.make());
        const auto* label = window->findChild<QLabel*>(QLatin1String(c.label));
        ASSERT_NE(label, nullptr) << c.label;
        const QPixmap pixmap = lumo::test::labelPixmap(*label);
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0) << c.label;
        EXPECT_EQ(pixmap.size(), c.logical * 2) << c.label;
    }
    lumo::test::removeTree(dir);
}

// A style sheet's image (the confirmation box's warning sign, a border-image) is the 2x file's
// pixels at 2x.
TEST_F(HiDpiTest, StyleSheetImagesComeFromTheir2xFiles) {
    if (!productSkinMissing.empty())
        GTEST_SKIP() << productSkinMissing;
    if (kScale != 2.0)
        GTEST_SKIP() << "compared pixel for pixel at 2x only";
    SureDialog sure;
    auto* sign = sure.findChild<QLabel*>(QStringLiteral("label_2"));
    ASSERT_NE(sign, nullptr);
    const QImage want = QImage(ORVANE::iconPath(QStringLiteral("warn@2x.png")))
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(want.size(), sign->size() * 2);
    const QImage got = sign->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(largestDifference(got, want), 4) << "largest difference from the 2x warning sign";
}

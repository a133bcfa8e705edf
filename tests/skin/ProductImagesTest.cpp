// The images that the status bar, its menu, the voice window and the small dialogs load from the
// product skin: each one is in data/skins/lumoime-default (installed with the skin), readable by
// Qt, of the size its window shows it at, and rendered from a vector source of that size (the
// animations from one source per frame).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QRegularExpression>
#include <QString>

#include <iterator>

namespace {

const QString kSkin = QStringLiteral(LUMO_SKINS_SOURCE_DIR "lumoime-default/");

struct Image {
    const char* file;
    int width;
    int height;
};

void PrintTo(const Image& i, std::ostream* os) {
    *os << i.file;
}

// 13 x 12: the status bar's icon size; 12 x 12: the status menu's icon size; 20 x 20: the
// image buttons of the frameless windows; the backgrounds and the busy indicator are as large as
// their windows.
const Image kImages[] = {
    {"wubi-active.png", 13, 12},
    {"wubi-inactive.png", 13, 12},
    {"pinyin-active.png", 13, 12},
    {"pinyin-inactive.png", 13, 12},
    {"zhongbiao-active.png", 13, 12},
    {"zhongbiao-inactive.png", 13, 12},
    {"yinbiao-active.png", 13, 12},
    {"yinbiao-inactive.png", 13, 12},
    {"zhong-active.png", 13, 12},
    {"zhong-inactive.png", 13, 12},
    {"ying-active.png", 13, 12},
    {"ying-inactive.png", 13, 12},
    {"quanjiao-active.png", 13, 12},
    {"quanjiao-inactive.png", 13, 12},
    {"banjiao-active.png", 13, 12},
    {"banjiao-inactive.png", 13, 12},
    {"fan-active.png", 13, 12},
    {"fan-inactive.png", 13, 12},
    {"jian-active.png", 13, 12},
    {"jian-inactive.png", 13, 12},
    {"quan-active.png", 13, 12},
    {"quan-inactive.png", 13, 12},
    {"shuan-active.png", 13, 12},
    {"shuan-inactive.png", 13, 12},
    {"vic-active.png", 13, 12},
    {"vic-inactive.png", 13, 12},
    {"handwriting-active.png", 13, 12},
    {"handwriting-inactive.png", 13, 12},
    {"orvane.png", 20, 26},
    {"shuxing-active.png", 12, 12},
    {"shuxing-inactive.png", 12, 12},
    {"xiangdao-active.png", 12, 12},
    {"xiangdao-inactive.png", 12, 12},
    {"bangzhu-active.png", 12, 12},
    {"bangzhu-inactive.png", 12, 12},
    {"movie.gif", 64, 30},
    {"checked.png", 16, 16},
    {"key_voice.png", 50, 50},
    {"popup.png", 16, 16},
    {"close.png", 20, 20},
    {"close_red.png", 20, 20},
    {"minialize.png", 20, 20},
    {"vicreg_background.png", 300, 90},
    {"usercb-logo.png", 20, 20},
    {"logo-big.png", 100, 100},
    {"about_background.png", 480, 340},
    {"warn.png", 35, 35},
    {"logining.gif", 84, 84},
};

// The vector source's declared size, from its first element.
QSize declaredSize(const QString& svg) {
    QFile f(svg);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString head = QString::fromUtf8(f.read(200));
    static const QRegularExpression size(QStringLiteral("width=\"(\\d+)\" height=\"(\\d+)\""));
    const QRegularExpressionMatch m = size.match(head);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

class ProductSkinImages : public ::testing::TestWithParam<Image> {};

TEST_P(ProductSkinImages, ThereAtTheSizeShownAndRenderedFromItsSource) {
    const Image& i = GetParam();
    const QString file = kSkin + QLatin1String(i.file);
    QImageReader reader(file);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << file.toStdString() << ": "
                                 << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(i.width, i.height));

    const QFileInfo info(file);
    const QString stem = info.completeBaseName();
    if (info.suffix() == QLatin1String("gif")) {
        // An animation: several frames, each from its own source of the animation's size, with
        // a delay to wait between them.
        QMovie movie(file);
        EXPECT_GT(movie.frameCount(), 1);
        const QDir frames(kSkin + QStringLiteral("src/") + stem + QStringLiteral(".frames"));
        const QStringList sources = frames.entryList({QStringLiteral("*.svg")}, QDir::Files);
        EXPECT_EQ(sources.size(), movie.frameCount());
        for (const QString& svg : sources)
            EXPECT_EQ(declaredSize(frames.filePath(svg)), image.size()) << svg.toStdString();
        QFile delay(frames.filePath(QStringLiteral("delay")));
        ASSERT_TRUE(delay.open(QIODevice::ReadOnly));
        const int centiseconds = delay.readAll().trimmed().toInt();
        EXPECT_GT(centiseconds, 0);
        ASSERT_TRUE(movie.jumpToFrame(0));
        EXPECT_EQ(movie.nextFrameDelay(), centiseconds * 10);
    } else {
        EXPECT_EQ(declaredSize(kSkin + QStringLiteral("src/") + stem + QStringLiteral(".svg")),
                  image.size());
    }
}

INSTANTIATE_TEST_SUITE_P(All, ProductSkinImages, ::testing::ValuesIn(kImages));

// Every image of every skin drawn here, the product skin's and the general skin's, has a 2x file
// beside it for scaled screens ("name@2x.png" beside "name.png"): twice as wide and as high, and
// for an animation as many frames.
TEST(SkinImages, EachHasA2xFileOfTwiceItsSize) {
    const QDir skins(QStringLiteral(LUMO_SKINS_SOURCE_DIR));
    int checked = 0;
    for (const QString& skin : skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(skins.filePath(skin));
        for (const QFileInfo& info :
             dir.entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.gif")}, QDir::Files)) {
            if (info.completeBaseName().endsWith(QLatin1String("@2x")))
                continue;
            const QString twin =
                dir.filePath(info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
            const std::string name = (skin + QLatin1Char('/') + info.fileName()).toStdString();
            const QImage image(info.filePath());
            const QImage twice(twin);
            ASSERT_FALSE(twice.isNull()) << name << ": no 2x file";
            EXPECT_EQ(twice.size(), image.size() * 2) << name;
            if (info.suffix() == QLatin1String("gif")) {
                EXPECT_EQ(QMovie(twin).frameCount(), QMovie(info.filePath()).frameCount()) << name;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, int(std::size(kImages)));
}

}  // namespace

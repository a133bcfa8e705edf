/*
 * Tests the loader that fills a skin from fcitx_skin.conf in a skin directory, or from the same
 * bytes already in memory. Each case writes the file into a fresh temporary directory, creates any
 * image it names, loads, and then compares all of SkinBase's properties in both orientations
 * against the defaults with the case's own values laid over them. Later tests cover files that
 * cannot be read, oversized files, which images may reach the scene as URLs, and the skins
 * installed on the system or kept in the source tree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FinishesWithin.h"
#include "MainModel.h"
#include "SkinFcitx.h"
#include "TempDir.h"

namespace {

// The URL the loader gives the scene for an existing file.
QString fileUrl(const QString& path) {
    // canonicalFilePath() resolves links and ".." and is empty for a file that does not exist, so
    // an expected URL names the real file the path ends at.
    return QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString();
}

// A skin directory of its own (path ending with "/", as the skin menu hands it over).
class SkinDir {
public:
    // The trailing "/" is part of the path handed to the loader, which appends file names straight
    // onto it; the destructor removes the whole tree.
    SkinDir() : mPath(QString::fromStdString(lumo::test::makeTempDir("skin")) + "/") {}
    ~SkinDir() { lumo::test::removeTree(mPath.toStdString()); }
    const QString& path() const { return mPath; }
    QString url(const QString& file) const { return fileUrl(mPath + file); }
    // A small real image under the skin directory (folders made as needed).
    void image(const QString& file, int w = 20, int h = 10) const {
        // mkpath creates intermediate folders for names such as "sub dir/x.png".
        QDir().mkpath(QFileInfo(mPath + file).path());
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::gray);
        // ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(img.save(mPath + file, "PNG")) << file.toStdString();
    }
    void file(const QString& file, const QByteArray& bytes) const {
        QFile f(mPath + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        f.write(bytes);
    }
    // Always writes the loader's fixed file name, so a case supplies only the contents.
    void write(const QByteArray& text) const {
        QFile f(mPath + "fcitx_skin.conf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private:
    QString mPath;
};

void setHorizontal(bool horizontal) {
    MainModel::self()->setIsHorizontal(horizontal);
}

// Leaves the process-wide orientation as it set it, so the last call decides what later getter
// calls see.
QVariant read(const SkinBase& skin, const char* property, bool horizontal) {
    setHorizontal(horizontal);
    return skin.property(property);
}

// Every property of a fresh skin, by name.
std::map<std::string, QVariant> defaults() {
    // A fresh SkinBase, not SkinFcitx, supplies the defaults, and iterating from propertyOffset()
    // takes only SkinBase's own properties.
    SkinBase fresh;
    std::map<std::string, QVariant> values;
    const QMetaObject* meta = fresh.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values[meta->property(i).name()] = meta->property(i).read(&fresh);
    return values;
}

// Expected reads of one property in each orientation. Strings starting with "@" name a file
// of the skin directory and stand for its URL.
struct Expect {
    const char* property;
    QVariant horizontal;
    QVariant vertical;
};

// Only strings beginning with "@" change: "@input.png" becomes the file URL of input.png in dir,
// while ints, colours and other strings pass through.
QVariant resolve(const QVariant& v, const SkinDir& dir) {
    if (v.userType() == QMetaType::QString && v.toString().startsWith('@'))
        return dir.url(v.toString().mid(1));
    return v;
}

// Checks the listed properties and that every other one still reads its default.
void expectSkin(const SkinBase& skin, const std::vector<Expect>& expects, const SkinDir& dir,
                const std::string& context) {
    // Both maps start from the full default set, so a property the loader sets without a matching
    // Expect shows up as a mismatch.
    std::map<std::string, QVariant> expectedH = defaults(), expectedV = defaults();
    for (const Expect& e : expects) {
        // An Expect naming an unknown property would otherwise add a new key that no read could
        // satisfy; this assertion stops expectSkin early instead.
        ASSERT_TRUE(expectedH.count(e.property)) << e.property;
        expectedH[e.property] = resolve(e.horizontal, dir);
        expectedV[e.property] = resolve(e.vertical, dir);
    }
    for (const auto& [name, value] : expectedH)
        EXPECT_EQ(read(skin, name.c_str(), true), value)
            << context << ": " << name << " horizontal";
    for (const auto& [name, value] : expectedV)
        EXPECT_EQ(read(skin, name.c_str(), false), value) << context << ": " << name << " vertical";
}

struct LoaderCase {
    const char* name;
    const char* file;
    std::vector<Expect> expects;
};

const QColor kNoColour(Qt::color0);

const std::vector<LoaderCase>& loaderCases() {
    // Built on the first call and reused afterwards. In "value ends at the second =",
    // FontSize=12=13 reads 12; in "blank before = makes another key", "FontSize " is no known key
    // while " 21" still reads 21. A vertical MarginTop of 0 counts as absent, so both orientations
    // read 6. Cases whose only effect is a value equal to the default, such as "abc" reading 0 or
    // colour text that is not three blank-separated numbers reading Qt::color0, list no Expect.
    static const std::vector<LoaderCase> cases = {
        {"font size only", "[SkinFont]\nFontSize=20\n", {{"fontSize", 20, 20}}},
        {"vertical font size",
         "[SkinFont]\nFontSize=12\n[SkinFontVertical]\nFontSize=16\n",
         {{"fontSize", 12, 16}}},
        {"background image in the skin directory",
         "[SkinInputBar]\nBackImg=input.png\n",
         {{"inputBackImg", "@input.png", "@input.png"}}},
        {"header with a trailing blank names no section", "[SkinFont] \nFontSize=20\n", {}},
        {"header in another case names no section", "[skinfont]\nFontSize=20\n", {}},
        {"value ends at the second =", "[SkinFont]\nFontSize=12=13\n", {{"fontSize", 12, 12}}},
        {"empty value is skipped", "[SkinFont]\nFontSize=20\nFontSize=\n", {{"fontSize", 20, 20}}},
        {"line without = is skipped", "[SkinFont]\nFontSize\nFontSize20\n", {}},
        {"key in lower case is ignored", "[SkinFont]\nfontsize=20\n", {}},
        {"blank before = makes another key",
         "[SkinFont]\nFontSize =20\nFontSize= 21\n",
         {{"fontSize", 21, 21}}},
        {"input-bar key under the font section is ignored", "[SkinFont]\nMarginLeft=7\n", {}},
        {"font key under the input-bar section is ignored", "[SkinInputBar]\nFontSize=20\n", {}},
        {"keys before the first header are ignored", "FontSize=20\nBackImg=a.png\n", {}},
        {"another section stops reading keys",
         "[SkinFont]\nFontSize=20\n[SkinMainBar]\nFontSize=30\nBackImg=bar.png\n",
         {{"fontSize", 20, 20}}},
        {"comment inside a section",
         "[SkinFont]\n#FontSize=20\nFontSize=14\n#FontSize=30\n",
         {{"fontSize", 14, 14}}},
        {"blank then # is an unknown key, not a comment", "[SkinFont]\n #FontSize=20\n", {}},
        {"later line wins", "[SkinFont]\nFontSize=14\nFontSize=15\n", {{"fontSize", 15, 15}}},
        {"carriage return before the line feed is dropped",
         "[SkinFont]\r\nFontSize=17\r\nInputColor=1 2 3\r\n",
         {{"fontSize", 17, 17}, {"inputColor", QColor(1, 2, 3), QColor(1, 2, 3)}}},
        {"last line without a line end", "[SkinFont]\nCandFontSize=19", {{"candFontSize", 19, 19}}},
        {"integer that is not a number reads 0", "[SkinInputBar]\nMarginLeft=abc\n", {}},
        {"vertical 0 falls back to the horizontal value",
         "[SkinInputBar]\nMarginTop=6\n[SkinInputBarVertical]\nMarginTop=0\n",
         {{"marginTop", 6, 6}}},
        {"colours",
         "[SkinFont]\nIndexColor=255 0 0\nOtherColor=10,20,30\nInputColor=#102030\n",
         {{"indexColor", QColor(255, 0, 0), QColor(255, 0, 0)}}},
        {"every font key, both sets",
         "[SkinFont]\nFontSize=14\nCandFontSize=16\nInputColor=1 2 3\nIndexColor=4 5 6\n"
         "FirstCandColor=7 8 9\nOtherColor=10 11 12\n"
         "[SkinFontVertical]\nFontSize=15\nCandFontSize=17\nInputColor=21 22 23\n"
         "IndexColor=24 25 26\nFirstCandColor=27 28 29\nOtherColor=30 31 32\n",
         {{"fontSize", 14, 15},
          {"candFontSize", 16, 17},
          {"inputColor", QColor(1, 2, 3), QColor(21, 22, 23)},
          {"indexColor", QColor(4, 5, 6), QColor(24, 25, 26)},
          {"firstCandColor", QColor(7, 8, 9), QColor(27, 28, 29)},
          {"otherColor", QColor(10, 11, 12), QColor(30, 31, 32)}}},
        {"every input-bar key, both sets",
         "[SkinInputBar]\nBackImg=h.png\nTipsImg=ht.png\nAdjustWidth=1\nAdjustHeight=2\n"
         "MarginLeft=3\nMarginTop=4\nMarginRight=5\nMarginBottom=6\nhorizontalTileMode=Repeat\n"
         "verticalTileMode=Round\nInputStringPosX=7\nInputStringPosY=8\nOutputCandPosX=9\n"
         "OutputCandPosY=10\nBackArrowPosX=-11\nBackArrowPosY=12\nForwardArrowPosX=-13\n"
         "ForwardArrowPosY=14\nBackArrow=hb.png\nForwardArrow=hf.png\n"
         "[SkinInputBarVertical]\nBackImg=v.png\nTipsImg=vt.png\nAdjustWidth=21\n"
         "AdjustHeight=22\nMarginLeft=23\nMarginTop=24\nMarginRight=25\nMarginBottom=26\n"
         "horizontalTileMode=Stretch\nverticalTileMode=Repeat\nInputStringPosX=27\n"
         "InputStringPosY=28\nOutputCandPosX=29\nOutputCandPosY=30\nBackArrowPosX=31\n"
         "BackArrowPosY=32\nForwardArrowPosX=33\nForwardArrowPosY=34\nBackArrow=vb.png\n"
         "ForwardArrow=vf.png\n",
         {{"inputBackImg", "@h.png", "@v.png"},
          {"tipsImg", "@ht.png", "@vt.png"},
          {"adjustWidth", 1, 21},
          {"adjustHeight", 2, 22},
          {"marginLeft", 3, 23},
          {"marginTop", 4, 24},
          {"marginRight", 5, 25},
          {"marginBottom", 6, 26},
          {"horizontalTileMode", "Repeat", "Stretch"},
          {"verticalTileMode", "Round", "Repeat"},
          {"inputStringPosX", 7, 27},
          {"inputStringPosY", 8, 28},
          {"outputCandPosX", 9, 29},
          {"outputCandPosY", 10, 30},
          {"backArrowPosX", -11, 31},
          {"backArrowPosY", 12, 32},
          {"forwardArrowPosX", -13, 33},
          {"forwardArrowPosY", 14, 34},
          {"backArrowImg", "@hb.png", "@vb.png"},
          {"forwardArrowImg", "@hf.png", "@vf.png"}}},
        {"tile mode names pass unchanged",
         "[SkinInputBar]\nhorizontalTileMode=Whatever\n",
         {{"horizontalTileMode", "Whatever", "Whatever"}}},
        {"image in a folder of the skin directory",
         "[SkinInputBar]\nBackArrow=sub dir/x.png\n",
         {{"backArrowImg", "@sub dir/x.png", "@sub dir/x.png"}}},
        {"empty file", "", {}},
    };
    return cases;
}

// Every "@" value gets a real image first, because a named image that does not exist is left out
// and its property stays empty.
TEST(SkinFcitx, LoaderRules) {
    for (const LoaderCase& c : loaderCases()) {
        SkinDir dir;
        dir.write(c.file);
        for (const Expect& e : c.expects)
            for (const QVariant& v : {e.horizontal, e.vertical})
                if (v.userType() == QMetaType::QString && v.toString().startsWith('@'))
                    dir.image(v.toString().mid(1));
        SkinFcitx skin;
        EXPECT_TRUE(skin.loadSkin(dir.path())) << c.name;
        expectSkin(skin, c.expects, dir, c.name);
        // The file's contents already in memory read the same, over a skin that held values.
        SkinFcitx fromMemory;
        // The first load fills this skin with other values; the second must replace all of them,
        // so loadSkinData starts again from the defaults.
        fromMemory.loadSkinData(dir.path(),
                                "[SkinFont]\nFontSize=30\n[SkinInputBar]\nTipsImg=t.png\n");
        fromMemory.loadSkinData(dir.path(), QByteArray(c.file));
        expectSkin(fromMemory, c.expects, dir, std::string(c.name) + " (in memory)");
    }
}

// After a second load nothing of the first survives: font size, colour, vertical image and
// vertical margin all return to their defaults and only marginTop reads 5.
TEST(SkinFcitx, SecondLoadStartsFromDefaults) {
    SkinDir first, second;
    first.write(
        "[SkinFont]\nFontSize=20\nInputColor=1 2 3\n[SkinInputBarVertical]\n"
        "BackImg=v.png\nMarginLeft=4\n");
    second.write("[SkinInputBar]\nMarginTop=5\n");
    SkinFcitx skin;
    ASSERT_TRUE(skin.loadSkin(first.path()));
    ASSERT_TRUE(skin.loadSkin(second.path()));
    expectSkin(skin, {{"marginTop", 5, 5}}, second, "second load");
}

// A load changes values without emitting their notify signals; the spies stay at 0 for both a font
// and an image property.
TEST(SkinFcitx, LoadingEmitsNothing) {
    SkinDir dir;
    dir.write("[SkinFont]\nFontSize=20\n[SkinInputBar]\nBackImg=a.png\n");
    SkinFcitx skin;
    QSignalSpy font(&skin, &SkinBase::fontSizeChanged);
    QSignalSpy image(&skin, &SkinBase::inputBackImgChanged);
    skin.loadSkin(dir.path());
    EXPECT_EQ(font.count(), 0);
    EXPECT_EQ(image.count(), 0);
}

// Each failing directory is loaded over a skin that already holds FontSize=20, so passing shows
// the failed load returned false and reset every property to its default. The four kinds are no
// file, a directory, a FIFO and a file with no permissions.
TEST(SkinFcitx, UnreadableFileLeavesDefaults) {
    SkinDir withValues;
    withValues.write("[SkinFont]\nFontSize=20\n");

    SkinDir missing;  // no file
    SkinDir directory;
    ASSERT_TRUE(QDir().mkdir(directory.path() + "fcitx_skin.conf"));
    SkinDir fifo;
    // Opening a FIFO for reading waits for a writer, which is what the time limit below guards
    // against.
    ASSERT_EQ(::mkfifo((fifo.path() + "fcitx_skin.conf").toLocal8Bit().constData(), 0600), 0);
    SkinDir unreadable;
    unreadable.write("[SkinFont]\nFontSize=20\n");
    ::chmod((unreadable.path() + "fcitx_skin.conf").toLocal8Bit().constData(), 0);
    // Root bypasses the 0 permission bits, so that case would read successfully and is skipped.
    const bool runsAsRoot = ::geteuid() == 0;

    for (const SkinDir* dir : {&missing, &directory, &fifo, &unreadable}) {
        if (dir == &unreadable && runsAsRoot)
            continue;  // root reads it anyway
        // The lambda holds its own copies of the shared pointers, so the skin and the result flag
        // stay alive as long as the lambda does, even past this loop iteration.
        auto skin = std::make_shared<SkinFcitx>();
        ASSERT_TRUE(skin->loadSkin(withValues.path()));
        // Starts true so the EXPECT_FALSE below passes only when loadSkin itself returned false.
        auto loaded = std::make_shared<std::atomic<bool>>(true);
        const QString path = dir->path();
        // A FIFO without a writer must not block the panel.
        ASSERT_TRUE(lumo::test::finishesWithin(5000, [skin, loaded, path] {
            *loaded = skin->loadSkin(path);
        })) << path.toStdString();
        EXPECT_FALSE(*loaded) << path.toStdString();
        expectSkin(*skin, {}, *dir, path.toStdString());
    }
}

// The IHDR chunk's checksum, which the PNG reader verifies before it believes the header.
quint32 crc32(const QByteArray& bytes) {
    // Bitwise CRC-32 as PNG uses it: start from all ones, fold each byte into the low bits, shift
    // eight times while XOR-ing the reversed polynomial in whenever the dropped bit was 1 (0u -
    // (crc & 1u) is all ones or zero), and invert at the end.
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v) {
    // PNG stores lengths, sizes and checksums most significant byte first: 13 becomes 00 00 00 0D.
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    return b;
}

// The start of a PNG that declares a picture of w by h pixels: what a reader sees before it
// starts decoding (a decompression bomb of 30000 by 30000 grey pixels is under a megabyte).
QByteArray pngHeader(quint32 w, quint32 h) {
    // The 13 bytes of IHDR data are width, height and five one-byte fields, and the checksum
    // covers the chunk type as well, which is why "IHDR" sits inside ihdr. Nothing follows the
    // empty IDAT, so the file cannot be decoded, yet a reader that trusted the header would need
    // 30000 × 30000 × 4 = 3.6 billion bytes.
    QByteArray ihdr = "IHDR" + bigEndian(w) + bigEndian(h);
    ihdr.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    const QByteArray idat = "IDAT";          // empty: the header is all a reader looks at first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr)) +
           bigEndian(0) + idat + bigEndian(crc32(idat));
}

// One image value of a skin file, the files around it, and the file the scene must load for it
// (relative to the skin directory; null when the image is to be left out).
struct ImageCase {
    const char* name;
    QByteArray value;
    std::function<void(const SkinDir&)> make;
    const char* shown;
};

void makeFifo(const SkinDir& dir, const char* name) {
    ASSERT_EQ(::mkfifo((dir.path() + name).toLocal8Bit().constData(), 0600), 0);
}

// QFile::link makes a symbolic link; a relative target such as "good.png" is resolved against the
// link's own folder.
void makeLink(const SkinDir& dir, const char* name, const QString& target) {
    ASSERT_TRUE(QFile::link(target, dir.path() + name)) << name;
}

// Images are decoded whole, on the GUI thread, by the scene, which reads the image's text as a
// URL. Whatever the value says, the scene gets the URL of exactly the file that was checked, or
// nothing: no image that would block it (a FIFO) or take an enormous amount of memory, nothing
// that is not an image, and no scale-grid file, which would have it load another image unchecked.
TEST(SkinFcitx, SceneLoadsExactlyTheCheckedImage) {
    const QByteArray bomb = pngHeader(30000, 30000);
    // Characters that mean something in a URL (#, ? and %) must stay part of the file name rather
    // than point the scene at another file such as the huge bomb.png. A side of 4096 by 1 still
    // loads, while a side of 1000000 is refused.
    const std::vector<ImageCase> cases = {
        {"plain image", "good.png", [](const SkinDir& d) { d.image("good.png"); }, "good.png"},
        {"image of the largest side", "edge.png",
         [](const SkinDir& d) { d.image("edge.png", 4096, 1); }, "edge.png"},
        {"# ? % and blanks are part of the name", "a#b?c %41 d.png",
         [](const SkinDir& d) { d.image("a#b?c %41 d.png"); }, "a#b?c %41 d.png"},
        {"a name that is a huge image's name with a fragment", "bomb.png#x",
         [&](const SkinDir& d) {
             // Both files exist; the URL must name "bomb.png#x" itself, not the huge bomb.png that
             // the text before the # would reach.
             d.file("bomb.png", bomb);
             d.image("bomb.png#x");
         },
         "bomb.png#x"},
        {"fragment after a huge image's name, no such file", "bomb.png#x",
         [&](const SkinDir& d) { d.file("bomb.png", bomb); }, nullptr},
        {"percent escape of a huge image's name", "%62omb.png",
         [&](const SkinDir& d) { d.file("bomb.png", bomb); }, nullptr},
        {"query after an image's name", "good.png?x", [](const SkinDir& d) { d.image("good.png"); },
         nullptr},
        {"missing file", "missing.png", [](const SkinDir&) {}, nullptr},
        {"NUL after an image's name", QByteArray("good.png\0.png", 13),
         [](const SkinDir& d) { d.image("good.png"); }, nullptr},
        {"scale-grid file naming an image", "grid.sci",
         [](const SkinDir& d) {
             // The image the scale-grid file names passes every check, yet the .sci file itself is
             // refused.
             d.image("good.png");
             d.file("grid.sci", "border.left: 1\nsource: good.png\n");
         },
         nullptr},
        {"scale-grid file in capitals", "GRID.SCI",
         [](const SkinDir& d) { d.file("GRID.SCI", "source: http://example.invalid/x.png\n"); },
         nullptr},
        {"scale-grid file holding an image", "image.sci",
         [](const SkinDir& d) { d.image("image.sci"); }, nullptr},
        {"huge image", "bomb.png", [&](const SkinDir& d) { d.file("bomb.png", bomb); }, nullptr},
        {"one side too long", "wide.png",
         [](const SkinDir& d) { d.file("wide.png", pngHeader(1000000, 1)); }, nullptr},
        {"text under an image's name", "text.png",
         [](const SkinDir& d) { d.file("text.png", "not an image\n"); }, nullptr},
        {"empty file", "empty.png", [](const SkinDir& d) { d.file("empty.png", ""); }, nullptr},
        {"FIFO", "fifo.png", [](const SkinDir& d) { makeFifo(d, "fifo.png"); }, nullptr},
        {"folder", "folder.png", [](const SkinDir& d) { QDir().mkdir(d.path() + "folder.png"); },
         nullptr},
        {"link to an image", "link.png",
         [](const SkinDir& d) {
             // A link to a valid image is accepted, and the comparison below resolves it to
             // good.png.
             d.image("good.png");
             makeLink(d, "link.png", "good.png");
         },
         "good.png"},
        {"link to a FIFO", "link.png",
         [](const SkinDir& d) {
             // A link whose target is a FIFO is refused like the FIFO, without the loader blocking
             // on it.
             makeFifo(d, "fifo");
             makeLink(d, "link.png", "fifo");
         },
         nullptr},
        {"link to a scale-grid file", "link.png",
         [](const SkinDir& d) {
             // Only the link's name ends in .png; its target is a scale-grid file and is refused.
             d.image("good.png");
             d.file("grid.sci", "source: good.png\n");
             makeLink(d, "link.png", "grid.sci");
         },
         nullptr},
        {"link to nothing", "link.png",
         [](const SkinDir& d) { makeLink(d, "link.png", "gone.png"); }, nullptr},
        {"way through a folder and back", "sub/../good.png",
         [](const SkinDir& d) {
             // The empty folder "sub" lets "sub/../good.png" resolve, and the file shown is
             // good.png itself.
             d.image("good.png");
             QDir().mkdir(d.path() + "sub");
         },
         "good.png"},
    };
    for (const ImageCase& c : cases) {
        SkinDir dir;
        // The value goes in as raw bytes, so a NUL or a blank reaches the loader unchanged.
        dir.write(QByteArray("[SkinInputBar]\nBackImg=") + c.value + "\n");
        c.make(dir);
        auto skin = std::make_shared<SkinFcitx>();
        const QString path = dir.path();
        // A FIFO could block the load, so it runs under a 5000 ms limit with the skin held by
        // shared pointer.
        ASSERT_TRUE(lumo::test::finishesWithin(5000, [skin, path] { skin->loadSkin(path); }))
            << c.name << ": the loader blocked";
        // Only the horizontal set is written, and the vertical read would fall back to it, so
        // horizontal is the orientation to read.
        setHorizontal(true);
        const QString url = skin->inputBackImg();
        if (!c.shown) {
            // A refused image leaves the property empty rather than holding any URL.
            EXPECT_TRUE(url.isEmpty()) << c.name << ": " << url.toStdString();
            continue;
        }
        // Read as the scene reads it: the file it opens.
        const QUrl parsed(url);
        EXPECT_TRUE(parsed.isLocalFile()) << c.name << ": " << url.toStdString();
        // Canonical paths on both sides make a link or a ".." path compare equal to the file it
        // ends at.
        EXPECT_EQ(QFileInfo(parsed.toLocalFile()).canonicalFilePath().toStdString(),
                  QFileInfo(path + c.shown).canonicalFilePath().toStdString())
            << c.name << ": " << url.toStdString();
    }
}

// A skin file is a few kilobytes. One of gigabytes (a damaged or hostile skin) was read and
// decoded whole: the panel ran out of memory and died at every start while it was the
// stored skin. It is refused like an unreadable one; one just within the bound still loads.
TEST(SkinFcitx, OversizedFileIsRefusedWithItsDefaults) {
    const QByteArray text = "[SkinFont]\nFontSize=20\n";
    SkinDir oversized, largest;
    oversized.write(text);
    largest.write(text);
    // The bound is 1024 × 1024 = 1048576 bytes: a file one byte longer is refused and reset to
    // defaults, while one of exactly that length loads.
    const qint64 bound = 1024 * 1024;
    // resize() pads with zero bytes after the text; the second load shows the padding does not
    // stop FontSize=20 from being read.
    ASSERT_TRUE(QFile(oversized.path() + "fcitx_skin.conf").resize(bound + 1));  // sparse
    ASSERT_TRUE(QFile(largest.path() + "fcitx_skin.conf").resize(bound));

    SkinFcitx skin;
    EXPECT_FALSE(skin.loadSkin(oversized.path()));
    expectSkin(skin, {}, oversized, "oversized");
    EXPECT_TRUE(skin.loadSkin(largest.path()));
    expectSkin(skin, {{"fontSize", 20, 20}}, largest, "largest");
}

// A directory that does not exist and an empty path both fail and leave defaults; the temporary
// SkinDir is there only because expectSkin takes one.
TEST(SkinFcitx, MissingDirectoryLeavesDefaults) {
    SkinFcitx skin;
    EXPECT_FALSE(skin.loadSkin("/nonexistent-skin-dir/"));
    EXPECT_FALSE(skin.loadSkin(QString()));
    SkinDir dir;
    expectSkin(skin, {}, dir, "missing directory");
}

}  // namespace

namespace {

// The skins Debian's fcitx-ui-classic installs, read back as their files say. fcitx names its
// arrow positions BackArrowX and so on, which this loader does not read: the arrows are placed
// automatically.
struct FcitxSkin {
    // Margins and colours that each installed skin's file gives; font size and image names are the
    // same for all three and are listed in the test.
    const char* name;
    int marginLeft, marginRight, marginTop, marginBottom;
    QColor input, index, firstCand, other;
};

const FcitxSkin kFcitxSkins[] = {
    {"classic", 5, 30, 3, 3, QColor(255, 0, 132), QColor(0, 66, 200), QColor(255, 0, 132),
     QColor(56, 134, 230)},
    {"dark", 10, 10, 10, 10, QColor(220, 220, 220), QColor(180, 180, 180), QColor(118, 147, 255),
     QColor(220, 220, 220)},
    {"default", 10, 30, 8, 8, QColor(0, 0, 0), QColor(101, 153, 209), QColor(250, 42, 0),
     QColor(101, 153, 209)},
};

// Absolute system path; the test skips when the default skin's file is not there.
const char kFcitxSkinDir[] = "/usr/share/fcitx/skin/";

TEST(SkinFcitx, DebianFcitxSkins) {
    if (!QFile::exists(QString(kFcitxSkinDir) + "default/fcitx_skin.conf"))
        GTEST_SKIP() << "fcitx-ui-classic is not installed";
    // Every skin the package installs is one of those checked here.
    QStringList checked;
    for (const FcitxSkin& s : kFcitxSkins)
        checked << QString::fromLatin1(s.name);
    // entryList sorted by name must equal the table exactly, so a skin added or removed on the
    // system fails here instead of going unchecked.
    EXPECT_EQ(QDir(QString(kFcitxSkinDir)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              checked);
    for (const FcitxSkin& s : kFcitxSkins) {
        const QString path = QString(kFcitxSkinDir) + s.name + "/";
        SkinFcitx skin;
        ASSERT_TRUE(skin.loadSkin(path)) << s.name;
        // Full file URLs of the skin's own directory; they hold no "@", so the unused SkinDir
        // passed below resolves nothing.
        const auto url = [&](const char* file) { return fileUrl(path + file); };
        const std::vector<Expect> expects = {
            {"fontSize", 13, 13},
            {"inputColor", s.input, s.input},
            {"indexColor", s.index, s.index},
            {"firstCandColor", s.firstCand, s.firstCand},
            {"otherColor", s.other, s.other},
            {"inputBackImg", url("input.png"), url("input.png")},
            {"backArrowImg", url("prev.png"), url("prev.png")},
            {"forwardArrowImg", url("next.png"), url("next.png")},
            {"marginLeft", s.marginLeft, s.marginLeft},
            {"marginRight", s.marginRight, s.marginRight},
            {"marginTop", s.marginTop, s.marginTop},
            {"marginBottom", s.marginBottom, s.marginBottom},
        };
        SkinDir unused;
        expectSkin(skin, expects, unused, s.name);
        // The images the file names are there.
        for (const char* image : {"input.png", "prev.png", "next.png"})
            EXPECT_TRUE(QFile::exists(path + image)) << s.name << " " << image;
    }
}

}  // namespace

namespace {

// This project's two skins, from the source tree: each reads back as its file says, and every
// image it names is there (rendered from its vector source).
TEST(SkinFcitx, ProductSkin) {
    // LUMO_SKINS_SOURCE_DIR is joined by literal concatenation, so it must be a string literal
    // that ends with a separator. This skin differs by orientation in candFontSize (18 and 17),
    // its background image, marginLeft (14 and 18) and the input and candidate X positions (0 and
    // 19).
    const QString path = LUMO_SKINS_SOURCE_DIR "lumoime-default/";
    SkinFcitx skin;
    ASSERT_TRUE(skin.loadSkin(path));
    const auto url = [&](const char* file) { return fileUrl(path + file); };
    const std::vector<Expect> expects = {
        {"fontSize", 16, 16},
        {"candFontSize", 18, 17},
        {"inputColor", QColor(43, 52, 64), QColor(43, 52, 64)},
        {"indexColor", QColor(138, 148, 163), QColor(138, 148, 163)},
        {"firstCandColor", QColor(26, 111, 224), QColor(26, 111, 224)},
        {"otherColor", QColor(34, 38, 44), QColor(34, 38, 44)},
        {"inputBackImg", url("input.png"), url("input-vertical.png")},
        {"tipsImg", url("tips.png"), url("tips.png")},
        {"backArrowImg", url("prev.png"), url("prev.png")},
        {"forwardArrowImg", url("next.png"), url("next.png")},
        {"marginLeft", 14, 18},
        {"marginRight", 14, 14},
        {"marginTop", 10, 10},
        {"marginBottom", 12, 12},
        {"adjustHeight", 4, 4},
        {"inputStringPosX", 0, 19},
        {"outputCandPosX", 0, 19},
    };
    SkinDir unused;
    expectSkin(skin, expects, unused, "lumoime-default");
}

// Every value of this skin reads the same in both orientations.
TEST(SkinFcitx, GeneralDarkSkin) {
    const QString path = LUMO_SKINS_SOURCE_DIR "revidada-dark1/";
    SkinFcitx skin;
    ASSERT_TRUE(skin.loadSkin(path));
    const auto url = [&](const char* file) { return fileUrl(path + file); };
    const std::vector<Expect> expects = {
        {"fontSize", 15, 15},
        {"candFontSize", 17, 17},
        {"inputColor", QColor(232, 235, 240), QColor(232, 235, 240)},
        {"indexColor", QColor(128, 137, 150), QColor(128, 137, 150)},
        {"firstCandColor", QColor(255, 179, 64), QColor(255, 179, 64)},
        {"otherColor", QColor(214, 218, 225), QColor(214, 218, 225)},
        {"inputBackImg", url("input.png"), url("input.png")},
        {"tipsImg", url("tips.png"), url("tips.png")},
        {"backArrowImg", url("prev.png"), url("prev.png")},
        {"forwardArrowImg", url("next.png"), url("next.png")},
        {"marginLeft", 12, 12},
        {"marginRight", 12, 12},
        {"marginTop", 9, 9},
        {"marginBottom", 11, 11},
        {"adjustHeight", 4, 4},
    };
    SkinDir unused;
    expectSkin(skin, expects, unused, "revidada-dark1");
}

// Each image a skin names exists, has its vector source, and was rendered at the size the
// source declares; its nine-slice borders fit inside it.
TEST(SkinFcitx, ProjectSkinImagesAreRenderedFromTheirSources) {
    // For each of the four images in each orientation: it must decode, and its vector source
    // src/<complete base name>.svg beside it must state the image's width and height within its
    // first 200 bytes; input-vertical.png, for instance, is checked against
    // src/input-vertical.svg.
    for (const char* name : {"lumoime-default", "revidada-dark1"}) {
        const QString path = QString(LUMO_SKINS_SOURCE_DIR) + name + "/";
        SkinFcitx skin;
        ASSERT_TRUE(skin.loadSkin(path));
        for (bool horizontal : {true, false}) {
            setHorizontal(horizontal);
            for (const QString& url : {skin.inputBackImg(), skin.tipsImg(), skin.backArrowImg(),
                                       skin.forwardArrowImg()}) {
                const QString file = QUrl(url).toLocalFile();
                const QImage image(file);
                ASSERT_FALSE(image.isNull()) << file.toStdString();
                const QString svg =
                    QFileInfo(file).path() + "/src/" + QFileInfo(file).completeBaseName() + ".svg";
                QFile source(svg);
                ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << svg.toStdString();
                const QByteArray head = source.read(200);
                EXPECT_TRUE(head.contains(QStringLiteral("width=\"%1\" height=\"%2\"")
                                              .arg(image.width())
                                              .arg(image.height())
                                              .toUtf8()))
                    << svg.toStdString();
            }
            // Left plus right margin must be narrower than the background, and top plus bottom
            // shorter than it, so the nine-slice centre keeps at least one pixel.
            const QImage back(QUrl(skin.inputBackImg()).toLocalFile());
            EXPECT_LT(skin.marginLeft() + skin.marginRight(), back.width()) << name;
            EXPECT_LT(skin.marginTop() + skin.marginBottom(), back.height()) << name;
        }
    }
}

}  // namespace

// libFuzzer target for the fcitx skin file loader: arbitrary bytes as a skin file. Besides
// surviving the input, a load must start from the defaults whatever was loaded before, and
// every image it hands the scene must be a local plain image file that the scene can decode
// within the skin image bounds: the skin directory holds such images and some that are not.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMetaProperty>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtGlobal>

#include "FuzzTarget.h"
#include "MainModel.h"
#include "SkinFcitx.h"

namespace {

// The skin directory, ending with "/" as the skin menu hands it over, with the files that the
// seed "images" of the corpus names.
const QString& skinPath() {
    static const lumo::fuzz::ScratchDir dir("skin-loader-fuzz");
    static const QString path = QFile::decodeName(dir.path().c_str()) + QLatin1Char('/');
    return path;
}

void makeSkinFiles() {
    const QString& dir = skinPath();
    QImage small(8, 4, QImage::Format_ARGB32);
    small.fill(Qt::gray);
    for (const char* name : {"a.png", "a#b.png", "b?.png", "image.sci"})
        lumo::fuzz::require(small.save(dir + name, "PNG"), "cannot write a skin image");
    QImage wide(5000, 1, QImage::Format_ARGB32);
    wide.fill(Qt::gray);
    lumo::fuzz::require(wide.save(dir + "wide.png", "PNG"), "cannot write a skin image");
    lumo::fuzz::writeFile((dir + "grid.sci").toStdString(), "border.left: 1\nsource: a.png\n");
    lumo::fuzz::writeFile((dir + "text.png").toStdString(), "not an image\n");
}

// Every property as the scene reads it, in both orientations.
QVariantList readBack(const SkinBase& skin) {
    QVariantList values;
    const QMetaObject* meta = skin.metaObject();
    for (bool horizontal : {true, false}) {
        MainModel::self()->setIsHorizontal(horizontal);
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            values << meta->property(i).read(&skin);
    }
    return values;
}

bool safeImage(const QString& url) {
    if (url.isEmpty())
        return true;
    const QUrl parsed(url);  // as the scene reads it
    if (!parsed.isLocalFile())
        return false;
    const QString file = parsed.toLocalFile();
    if (!QFileInfo(file).isFile() || file.endsWith(QLatin1String("sci"), Qt::CaseInsensitive))
        return false;
    const QSize size = QImageReader(file).size();
    return size.isValid() && size.width() <= 4096 && size.height() <= 4096;
}

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

// Qt's warnings about colours out of range would be written for many inputs and slow the run;
// the loader's own log is not opened here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(dropMessage);
    makeSkinFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Both kept across inputs: each load starts where the previous input left its skin, and
    // one of them has just read a file that sets many fields, when the input says so.
    static SkinFcitx plain, overwritten;
    static const QByteArray other = QByteArrayLiteral(
        "[SkinFont]\nFontSize=99\nCandFontSize=7\nInputColor=1 2 3\n"
        "[SkinInputBar]\nBackImg=old.png\nMarginLeft=5\n"
        "[SkinInputBarVertical]\nTipsImg=t.png\n");

    plain.loadSkinData(skinPath(), text);
    if (size > 0 && (data[0] & 1))
        overwritten.loadSkinData(skinPath(), other);
    overwritten.loadSkinData(skinPath(), text);
    // Nothing of what a skin held before may survive a load.
    lumo::fuzz::require(readBack(plain) == readBack(overwritten), "a load kept an earlier value");

    for (bool horizontal : {true, false}) {
        MainModel::self()->setIsHorizontal(horizontal);
        for (const QString& url :
             {plain.inputBackImg(), plain.tipsImg(), plain.backArrowImg(), plain.forwardArrowImg()})
            lumo::fuzz::require(safeImage(url), "an image the scene must not be given");
    }
    return 0;
}

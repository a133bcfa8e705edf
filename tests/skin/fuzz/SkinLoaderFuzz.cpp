// libFuzzer target for the fcitx skin file loader: arbitrary bytes as a skin file. Besides
// surviving the input, a load must start from the defaults whatever was loaded before, and
// every image it names must lie in the skin's own directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QtGlobal>
#include <QMetaProperty>
#include <QString>
#include <QVariantList>

#include "MainModel.h"
#include "SkinFcitx.h"

namespace {

const QString kSkinPath = QStringLiteral("/usr/share/lumoime-revidada/skin/fuzz/");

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

bool imageInSkinDir(const QString& url) {
    return url.isEmpty() || url.startsWith(QStringLiteral("file:/") + kSkinPath);
}

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

// Qt's warnings about colours out of range would be written for many inputs and slow the run;
// the loader's own log is not opened here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(dropMessage);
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

    plain.loadSkinData(kSkinPath, text);
    if (size > 0 && (data[0] & 1))
        overwritten.loadSkinData(kSkinPath, other);
    overwritten.loadSkinData(kSkinPath, text);
    // Nothing of what a skin held before may survive a load.
    if (readBack(plain) != readBack(overwritten))
        abort();

    for (bool horizontal : {true, false}) {
        MainModel::self()->setIsHorizontal(horizontal);
        for (const QString& url :
             {plain.inputBackImg(), plain.tipsImg(), plain.backArrowImg(), plain.forwardArrowImg()})
            if (!imageInSkinDir(url))
                abort();
    }
    return 0;
}

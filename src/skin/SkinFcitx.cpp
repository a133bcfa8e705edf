#include "SkinFcitx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>
#include <QUrl>
#include <iterator>

#include <Lumo_Log.h>

#include "FcitxDialect.h"

namespace {

// Skins come from anywhere (a user's own skin folder, themes passed around), and the scene
// decodes their images whole on the GUI thread. A few hundred kilobytes of PNG can declare a
// picture of 30000 by 30000 pixels that takes gigabytes once decoded, so an image is held to
// what a skin can use: at most this many pixels a side and in all.
constexpr int kMaxImageSide = 4096;
constexpr qint64 kMaxImagePixels = 4096LL * 1024;

// A skin file is a few kilobytes; read whole and decoded to text, one of gigabytes would take
// the panel's memory (and the stored skin is loaded at every start).
constexpr qint64 kMaxSkinFileBytes = 1024 * 1024;

enum class Section { None, Font, InputBar, FontVertical, InputBarVertical };

// One recognised key: the setter of its horizontal ([0]) and vertical ([1]) field. Exactly one
// of the three setter pairs is filled, after the kind of value the key holds.
struct KeyRule {
    const char* key;
    void (SkinBase::*integer[2])(int);
    void (SkinBase::*colour[2])(const QColor&);
    void (SkinBase::*text[2])(const QString&);
    bool image;  // text made into a URL inside the skin directory
};

constexpr KeyRule integer(const char* key, void (SkinBase::*h)(int), void (SkinBase::*v)(int)) {
    return {key, {h, v}, {nullptr, nullptr}, {nullptr, nullptr}, false};
}
constexpr KeyRule colour(const char* key, void (SkinBase::*h)(const QColor&),
                         void (SkinBase::*v)(const QColor&)) {
    return {key, {nullptr, nullptr}, {h, v}, {nullptr, nullptr}, false};
}
constexpr KeyRule text(const char* key, void (SkinBase::*h)(const QString&),
                       void (SkinBase::*v)(const QString&), bool image = false) {
    return {key, {nullptr, nullptr}, {nullptr, nullptr}, {h, v}, image};
}
constexpr KeyRule image(const char* key, void (SkinBase::*h)(const QString&),
                        void (SkinBase::*v)(const QString&)) {
    return text(key, h, v, true);
}

constexpr KeyRule kFontKeys[] = {
    integer("FontSize", &SkinBase::setFontSize, &SkinBase::setFontSizeVertical),
    integer("CandFontSize", &SkinBase::setCandFontSize, &SkinBase::setCandFontSizeVertical),
    colour("InputColor", &SkinBase::setInputColor, &SkinBase::setInputColorVertical),
    colour("IndexColor", &SkinBase::setIndexColor, &SkinBase::setIndexColorVertical),
    colour("FirstCandColor", &SkinBase::setFirstCandColor, &SkinBase::setFirstCandColorVertical),
    colour("OtherColor", &SkinBase::setOtherColor, &SkinBase::setOtherColorVertical),
};

constexpr KeyRule kInputBarKeys[] = {
    image("BackImg", &SkinBase::setInputBackImg, &SkinBase::setInputBackImgVertical),
    image("TipsImg", &SkinBase::setTipsImg, &SkinBase::setTipsImgVertical),
    integer("AdjustWidth", &SkinBase::setAdjustWidth, &SkinBase::setAdjustWidthVertical),
    integer("AdjustHeight", &SkinBase::setAdjustHeight, &SkinBase::setAdjustHeightVertical),
    integer("MarginLeft", &SkinBase::setMarginLeft, &SkinBase::setMarginLeftVertical),
    integer("MarginTop", &SkinBase::setMarginTop, &SkinBase::setMarginTopVertical),
    integer("MarginRight", &SkinBase::setMarginRight, &SkinBase::setMarginRightVertical),
    integer("MarginBottom", &SkinBase::setMarginBottom, &SkinBase::setMarginBottomVertical),
    text("horizontalTileMode", &SkinBase::setHorizontalTileMode,
         &SkinBase::setHorizontalTileModeVertical),
    text("verticalTileMode", &SkinBase::setVerticalTileMode,
         &SkinBase::setVerticalTileModeVertical),
    integer("InputStringPosX", &SkinBase::setInputStringPosX,
            &SkinBase::setInputStringPosXVertical),
    integer("InputStringPosY", &SkinBase::setInputStringPosY,
            &SkinBase::setInputStringPosYVertical),
    integer("OutputCandPosX", &SkinBase::setOutputCandPosX, &SkinBase::setOutputCandPosXVertical),
    integer("OutputCandPosY", &SkinBase::setOutputCandPosY, &SkinBase::setOutputCandPosYVertical),
    integer("BackArrowPosX", &SkinBase::setBackArrowPosX, &SkinBase::setBackArrowPosXVertical),
    integer("BackArrowPosY", &SkinBase::setBackArrowPosY, &SkinBase::setBackArrowPosYVertical),
    integer("ForwardArrowPosX", &SkinBase::setForwardArrowPosX,
            &SkinBase::setForwardArrowPosXVertical),
    integer("ForwardArrowPosY", &SkinBase::setForwardArrowPosY,
            &SkinBase::setForwardArrowPosYVertical),
    image("BackArrow", &SkinBase::setBackArrowImg, &SkinBase::setBackArrowImgVertical),
    image("ForwardArrow", &SkinBase::setForwardArrowImg, &SkinBase::setForwardArrowImgVertical),
};

// The whole line is the header: no trimming, so "[SkinFont] " names no section we read.
Section sectionOf(const QString& line) {
    if (line == QLatin1String("[SkinFont]"))
        return Section::Font;
    if (line == QLatin1String("[SkinInputBar]"))
        return Section::InputBar;
    if (line == QLatin1String("[SkinFontVertical]"))
        return Section::FontVertical;
    if (line == QLatin1String("[SkinInputBarVertical]"))
        return Section::InputBarVertical;
    return Section::None;
}

const KeyRule* findRule(Section section, const QString& key) {
    const bool font = section == Section::Font || section == Section::FontVertical;
    const KeyRule* begin = font ? std::begin(kFontKeys) : std::begin(kInputBarKeys);
    const KeyRule* end = font ? std::end(kFontKeys) : std::end(kInputBarKeys);
    for (const KeyRule* rule = begin; rule != end; ++rule)
        if (key == QLatin1String(rule->key))
            return rule;
    return nullptr;
}

// Opens without waiting and only a plain file, so that a FIFO or a device put under the
// skin's file name can neither block the panel nor feed it without end.
bool openPlainFile(const QString& fileName, QFile& file) {
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// The URL of the image file `named` for the scene, or an empty text with `refusal` set when
// the scene must not be given it. The URL is built from the resolved path by QUrl, never by
// pasting text after "file:", so that "#", "?" and "%" in a folder or file name stay part of
// the name: the scene then loads exactly the file checked here and nothing else. Only the
// header is read.
QString imageUrl(const QString& named, QString& refusal) {
    // The system reads a file name only up to a NUL, Qt's URL and file classes the whole text:
    // the file opened here would not be the one the URL names.
    if (named.contains(QChar(0))) {
        refusal = QStringLiteral("a NUL character in the name");
        return QString();
    }
    const QString file = QFileInfo(named).canonicalFilePath();
    if (file.isEmpty()) {
        refusal = QStringLiteral("no such file");
        return QString();
    }
    // The scene's border image takes a name ending in "sci" for a scale-grid description and
    // loads whatever image that text names, local or remote, unchecked.
    if (file.endsWith(QLatin1String("sci"), Qt::CaseInsensitive)) {
        refusal = QStringLiteral("a scale-grid description (.sci), not an image");
        return QString();
    }
    // A FIFO or a device would block or feed the scene's reader for ever.
    QFile device;
    if (!openPlainFile(file, device)) {
        refusal = QStringLiteral("not a readable plain file");
        return QString();
    }
    QImageReader reader(&device);
    if (!reader.canRead()) {
        refusal = QStringLiteral("no image header Qt can read");
        return QString();
    }
    const QSize size = reader.size();
    if (!size.isValid()) {
        refusal = QStringLiteral("an image whose header does not tell its size");
        return QString();
    }
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        static_cast<qint64>(size.width()) * size.height() > kMaxImagePixels) {
        refusal =
            QStringLiteral("%1x%2 pixels, more than a skin image may have (%3 a side, %4 in all)")
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxImageSide)
                .arg(kMaxImagePixels);
        return QString();
    }
    return QUrl::fromLocalFile(file).toString();
}

void apply(SkinBase& skin, const KeyRule& rule, bool vertical, const QString& value,
           const QString& skinPath) {
    const auto integer = vertical ? rule.integer[1] : rule.integer[0];
    const auto colour = vertical ? rule.colour[1] : rule.colour[0];
    const auto text = vertical ? rule.text[1] : rule.text[0];
    if (integer) {
        (skin.*integer)(value.toInt(nullptr, 10));
    } else if (colour) {
        (skin.*colour)(SkinBase::value2color(value));
    } else if (rule.image) {
        QString refusal;
        const QString url = imageUrl(skinPath + value, refusal);
        if (refusal.isEmpty()) {
            (skin.*text)(url);
        } else {
            LUMO_WARN("SkinFcitx::loadSkin | %s %s left out: %s", rule.key,
                      qUtf8Printable(skinPath + value), qUtf8Printable(refusal));
        }
    } else {
        (skin.*text)(value);
    }
}

// The lines of the skin file: only the four sections and their keys count.
void readSkinData(SkinBase& skin, const QByteArray& data, const QString& skinPath) {
    QTextStream stream(data);
    Section section = Section::None;
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            section = sectionOf(line);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.section(QLatin1Char('='), 1, 1);
        if (value.isEmpty() || section == Section::None)
            continue;
        if (const KeyRule* rule = findRule(section, key)) {
            const bool vertical =
                section == Section::FontVertical || section == Section::InputBarVertical;
            apply(skin, *rule, vertical, value, skinPath);
        }
    }
}

}  // namespace

SkinFcitx::SkinFcitx() = default;

bool SkinFcitx::loadSkin(const QString& skinPath) {
    init();
    const QString fileName = skinPath + QLatin1String(FcitxDialect::kSkinFile);
    LUMO_INFO("SkinFcitx::loadSkin | skinPath:%s, fcitxSkinConfFile:%s", qUtf8Printable(skinPath),
              qUtf8Printable(fileName));

    QFile file;
    if (!openPlainFile(fileName, file)) {
        LUMO_WARN("SkinFcitx::loadSkin | cannot read %s, the skin keeps its defaults",
                  qUtf8Printable(fileName));
        return false;
    }
    // Read up to one byte past the bound, so that a file growing meanwhile is caught too.
    const QByteArray data = file.read(kMaxSkinFileBytes + 1);
    file.close();
    if (data.size() > kMaxSkinFileBytes) {
        LUMO_WARN(
            "SkinFcitx::loadSkin | %s is larger than a skin file may be (%lld bytes), the skin "
            "keeps its defaults",
            qUtf8Printable(fileName), static_cast<long long>(kMaxSkinFileBytes));
        return false;
    }
    readSkinData(*this, data, skinPath);
    return true;
}

void SkinFcitx::loadSkinData(const QString& skinPath, const QByteArray& data) {
    init();
    readSkinData(*this, data, skinPath);
}

/*
 * Keeps the candidate window's skin values in paired horizontal and vertical fields and serves
 * each property through choose(). choose() asks MainModel's singleton for the orientation on every
 * read, so no result is cached and the singleton must exist whenever a getter runs. The
 * constructor runs init() to give every field a default, a loader fills fields through the
 * setters, and reloadSkin() makes bindings read again. The isGiven() overloads, one per stored
 * type, decide whether a vertical value counts as set. value2color() turns "R G B" text into
 * colours.
 */
#include "SkinBase.h"

#include <QStringList>

#include <Lumo_Log.h>
#include "MainModel.h"

namespace {

// A string counts as given when it is non-empty, so an empty vertical image path falls back to the
// horizontal one.
bool isGiven(const QString& value) {
    return !value.isEmpty();
}
// Zero means not given, so a vertical value can never be 0 while the horizontal one is non-zero:
// marginLeft 4 with vertical 0 reads 4 in both orientations.
bool isGiven(int value) {
    return value != 0;
}
// Qt::color0 is the unset marker that init() writes and that value2color() returns on short input;
// any other colour counts as given.
bool isGiven(const QColor& value) {
    return value != QColor(Qt::color0);
}

// Which of a property's two values a read returns; decided per property at every read.
template <typename T>
T choose(const T& horizontal, const T& vertical) {
    // Horizontal orientation returns the horizontal value even when that value is itself unset;
    // only vertical falls back.
    if (MainModel::self()->isHorizontal())
        return horizontal;
    // Example: fontSize 13 with vertical 0 reads 13 in either orientation, while a vertical value
    // of 16 reads 16 only when the model is vertical.
    return isGiven(vertical) ? vertical : horizontal;
}

}  // namespace

// The int members have no in-class initializers, so init() must run before any getter can return a
// defined value.
SkinBase::SkinBase(QObject* parent) : QObject(parent) {
    init();
}

// Only mFontSize (13) and the two horizontal tile modes ("Stretch") get non-neutral defaults, and
// every vertical field starts unset, so a fresh skin reads the same in both orientations. Nothing
// is emitted here, so bindings keep their old values until reloadSkin().
void SkinBase::init() {
    mInputBackImg = QString();
    mCustomImg0 = QString();
    mCustomImg1 = QString();
    mTipsImg = QString();
    mMarginLeft = 0;
    mMarginRight = 0;
    mMarginTop = 0;
    mMarginBottom = 0;
    mBackArrowImg = QString();
    mForwardArrowImg = QString();
    mFontSize = 13;
    mCandFontSize = 0;
    // Colours start at the marker that isGiven() tests, not at a default-constructed QColor, so
    // they count as unset.
    mInputColor = QColor(Qt::color0);
    mIndexColor = QColor(Qt::color0);
    mFirstCandColor = QColor(Qt::color0);
    mOtherColor = QColor(Qt::color0);
    mInputStringPosX = 0;
    mInputStringPosY = 0;
    mOutputCandPosX = 0;
    mOutputCandPosY = 0;
    mBackArrowPosX = 0;
    mBackArrowPosY = 0;
    mForwardArrowPosX = 0;
    mForwardArrowPosY = 0;
    mAdjustWidth = 0;
    mAdjustHeight = 0;
    mHorizontalTileMode = QStringLiteral("Stretch");
    mVerticalTileMode = QStringLiteral("Stretch");
    mInputBackImgVertical = QString();
    mCustomImgVertical0 = QString();
    mCustomImgVertical1 = QString();
    mTipsImgVertical = QString();
    mMarginLeftVertical = 0;
    mMarginRightVertical = 0;
    mMarginTopVertical = 0;
    mMarginBottomVertical = 0;
    mBackArrowImgVertical = QString();
    mForwardArrowImgVertical = QString();
    mFontSizeVertical = 0;
    mCandFontSizeVertical = 0;
    mInputColorVertical = QColor(Qt::color0);
    mIndexColorVertical = QColor(Qt::color0);
    mFirstCandColorVertical = QColor(Qt::color0);
    mOtherColorVertical = QColor(Qt::color0);
    mInputStringPosXVertical = 0;
    mInputStringPosYVertical = 0;
    mOutputCandPosXVertical = 0;
    mOutputCandPosYVertical = 0;
    mBackArrowPosXVertical = 0;
    mBackArrowPosYVertical = 0;
    mForwardArrowPosXVertical = 0;
    mForwardArrowPosYVertical = 0;
    mAdjustWidthVertical = 0;
    mAdjustHeightVertical = 0;
    mHorizontalTileModeVertical = QString();
    mVerticalTileModeVertical = QString();
}

// Logs the path and reports failure; the fields keep whatever init() or the setters left.
bool SkinBase::loadSkin(const QString& skinPath) {
    LUMO_INFO("SkinBase::loadSkin | skinPath:%s", qUtf8Printable(skinPath));
    return false;
}

// The signals carry no values. Each bound getter runs again and re-evaluates choose() against the
// orientation at that moment, which is also the only way values written through the setters reach
// the scene.
void SkinBase::reloadSkin() {
    LUMO_INFO("SkinBase::reloadSkin | ");
    emit inputBackImgChanged();
    emit customImg0Changed();
    emit customImg1Changed();
    emit tipsImgChanged();
    emit marginLeftChanged();
    emit marginRightChanged();
    emit marginTopChanged();
    emit marginBottomChanged();
    emit backArrowImgChanged();
    emit forwardArrowImgChanged();
    emit fontSizeChanged();
    emit candFontSizeChanged();
    emit inputColorChanged();
    emit indexColorChanged();
    emit firstCandColorChanged();
    emit otherColorChanged();
    emit inputStringPosXChanged();
    emit inputStringPosYChanged();
    emit outputCandPosXChanged();
    emit outputCandPosYChanged();
    emit backArrowPosXChanged();
    emit backArrowPosYChanged();
    emit forwardArrowPosXChanged();
    emit forwardArrowPosYChanged();
    emit adjustWidthChanged();
    emit adjustHeightChanged();
    emit horizontalTileModeChanged();
    emit verticalTileModeChanged();
}

QColor SkinBase::value2color(const QString& value) {
    // Empty pieces are kept, so each single space separates one field: "255  0 0" gives "255", "",
    // "0", "0" and reads as 255, 0, 0, because an empty piece converts to 0.
    const QStringList pieces = value.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // Fewer than three pieces, including an empty string, yields the unset marker.
    if (pieces.size() < 3)
        return QColor(Qt::color0);
    // Non-numeric pieces read as 0, and pieces after the third are ignored: "10 20 30 40" gives
    // 10, 20, 30.
    const int r = pieces.at(0).toInt(nullptr, 10);
    const int g = pieces.at(1).toInt(nullptr, 10);
    const int b = pieces.at(2).toInt(nullptr, 10);
    QColor color;
    // Alpha is always 255. A component outside 0..255 makes QColor::setRgb leave the colour
    // invalid; that colour is logged below and still returned.
    color.setRgb(r, g, b, 255);
    if (!color.isValid())
        LUMO_WARN("SkinBase::value2color | component out of range:%s", qUtf8Printable(value));
    return color;
}

// Every getter is a single choose() call on its pair, so the same orientation rule holds for all
// 28 properties.
QString SkinBase::inputBackImg() const {
    return choose(mInputBackImg, mInputBackImgVertical);
}
QString SkinBase::customImg0() const {
    return choose(mCustomImg0, mCustomImgVertical0);
}
QString SkinBase::customImg1() const {
    return choose(mCustomImg1, mCustomImgVertical1);
}
QString SkinBase::tipsImg() const {
    return choose(mTipsImg, mTipsImgVertical);
}
int SkinBase::marginLeft() const {
    return choose(mMarginLeft, mMarginLeftVertical);
}
int SkinBase::marginRight() const {
    return choose(mMarginRight, mMarginRightVertical);
}
int SkinBase::marginTop() const {
    return choose(mMarginTop, mMarginTopVertical);
}
int SkinBase::marginBottom() const {
    return choose(mMarginBottom, mMarginBottomVertical);
}
QString SkinBase::backArrowImg() const {
    return choose(mBackArrowImg, mBackArrowImgVertical);
}
QString SkinBase::forwardArrowImg() const {
    return choose(mForwardArrowImg, mForwardArrowImgVertical);
}
int SkinBase::fontSize() const {
    return choose(mFontSize, mFontSizeVertical);
}
int SkinBase::candFontSize() const {
    return choose(mCandFontSize, mCandFontSizeVertical);
}
QColor SkinBase::inputColor() const {
    return choose(mInputColor, mInputColorVertical);
}
QColor SkinBase::indexColor() const {
    return choose(mIndexColor, mIndexColorVertical);
}
QColor SkinBase::firstCandColor() const {
    return choose(mFirstCandColor, mFirstCandColorVertical);
}
QColor SkinBase::otherColor() const {
    return choose(mOtherColor, mOtherColorVertical);
}
int SkinBase::inputStringPosX() const {
    return choose(mInputStringPosX, mInputStringPosXVertical);
}
int SkinBase::inputStringPosY() const {
    return choose(mInputStringPosY, mInputStringPosYVertical);
}
int SkinBase::outputCandPosX() const {
    return choose(mOutputCandPosX, mOutputCandPosXVertical);
}
int SkinBase::outputCandPosY() const {
    return choose(mOutputCandPosY, mOutputCandPosYVertical);
}
int SkinBase::backArrowPosX() const {
    return choose(mBackArrowPosX, mBackArrowPosXVertical);
}
int SkinBase::backArrowPosY() const {
    return choose(mBackArrowPosY, mBackArrowPosYVertical);
}
int SkinBase::forwardArrowPosX() const {
    return choose(mForwardArrowPosX, mForwardArrowPosXVertical);
}
int SkinBase::forwardArrowPosY() const {
    return choose(mForwardArrowPosY, mForwardArrowPosYVertical);
}
int SkinBase::adjustWidth() const {
    return choose(mAdjustWidth, mAdjustWidthVertical);
}
int SkinBase::adjustHeight() const {
    return choose(mAdjustHeight, mAdjustHeightVertical);
}
// The horizontal tile modes default to "Stretch" and the vertical ones to empty, so vertical reads
// return "Stretch" until a skin sets a vertical tile mode.
QString SkinBase::horizontalTileMode() const {
    return choose(mHorizontalTileMode, mHorizontalTileModeVertical);
}
QString SkinBase::verticalTileMode() const {
    return choose(mVerticalTileMode, mVerticalTileModeVertical);
}

// Setters store the value as given, with no range check and no signal, and they never compare it
// with the old value.
void SkinBase::setInputBackImg(const QString& value) {
    mInputBackImg = value;
}
void SkinBase::setCustomImg0(const QString& value) {
    mCustomImg0 = value;
}
void SkinBase::setCustomImg1(const QString& value) {
    mCustomImg1 = value;
}
void SkinBase::setTipsImg(const QString& value) {
    mTipsImg = value;
}
void SkinBase::setMarginLeft(int value) {
    mMarginLeft = value;
}
void SkinBase::setMarginRight(int value) {
    mMarginRight = value;
}
void SkinBase::setMarginTop(int value) {
    mMarginTop = value;
}
void SkinBase::setMarginBottom(int value) {
    mMarginBottom = value;
}
void SkinBase::setBackArrowImg(const QString& value) {
    mBackArrowImg = value;
}
void SkinBase::setForwardArrowImg(const QString& value) {
    mForwardArrowImg = value;
}
// Setting 0 here makes fontSize read 0 in horizontal layout, and in vertical layout too unless a
// non-zero vertical size is set.
void SkinBase::setFontSize(int value) {
    mFontSize = value;
}
void SkinBase::setCandFontSize(int value) {
    mCandFontSize = value;
}
void SkinBase::setInputColor(const QColor& value) {
    mInputColor = value;
}
void SkinBase::setIndexColor(const QColor& value) {
    mIndexColor = value;
}
void SkinBase::setFirstCandColor(const QColor& value) {
    mFirstCandColor = value;
}
void SkinBase::setOtherColor(const QColor& value) {
    mOtherColor = value;
}
void SkinBase::setInputStringPosX(int value) {
    mInputStringPosX = value;
}
void SkinBase::setInputStringPosY(int value) {
    mInputStringPosY = value;
}
void SkinBase::setOutputCandPosX(int value) {
    mOutputCandPosX = value;
}
void SkinBase::setOutputCandPosY(int value) {
    mOutputCandPosY = value;
}
void SkinBase::setBackArrowPosX(int value) {
    mBackArrowPosX = value;
}
void SkinBase::setBackArrowPosY(int value) {
    mBackArrowPosY = value;
}
void SkinBase::setForwardArrowPosX(int value) {
    mForwardArrowPosX = value;
}
void SkinBase::setForwardArrowPosY(int value) {
    mForwardArrowPosY = value;
}
void SkinBase::setAdjustWidth(int value) {
    mAdjustWidth = value;
}
void SkinBase::setAdjustHeight(int value) {
    mAdjustHeight = value;
}
void SkinBase::setHorizontalTileMode(const QString& value) {
    mHorizontalTileMode = value;
}
void SkinBase::setVerticalTileMode(const QString& value) {
    mVerticalTileMode = value;
}

// Writing 0, an empty string or Qt::color0 through these setters does not force that value in
// vertical layout: choose() treats it as unset and serves the horizontal value.
void SkinBase::setInputBackImgVertical(const QString& value) {
    mInputBackImgVertical = value;
}
void SkinBase::setTipsImgVertical(const QString& value) {
    mTipsImgVertical = value;
}
void SkinBase::setMarginLeftVertical(int value) {
    mMarginLeftVertical = value;
}
void SkinBase::setMarginRightVertical(int value) {
    mMarginRightVertical = value;
}
void SkinBase::setMarginTopVertical(int value) {
    mMarginTopVertical = value;
}
void SkinBase::setMarginBottomVertical(int value) {
    mMarginBottomVertical = value;
}
void SkinBase::setBackArrowImgVertical(const QString& value) {
    mBackArrowImgVertical = value;
}
void SkinBase::setForwardArrowImgVertical(const QString& value) {
    mForwardArrowImgVertical = value;
}
void SkinBase::setFontSizeVertical(int value) {
    mFontSizeVertical = value;
}
void SkinBase::setCandFontSizeVertical(int value) {
    mCandFontSizeVertical = value;
}
void SkinBase::setInputColorVertical(const QColor& value) {
    mInputColorVertical = value;
}
void SkinBase::setIndexColorVertical(const QColor& value) {
    mIndexColorVertical = value;
}
void SkinBase::setFirstCandColorVertical(const QColor& value) {
    mFirstCandColorVertical = value;
}
void SkinBase::setOtherColorVertical(const QColor& value) {
    mOtherColorVertical = value;
}
void SkinBase::setInputStringPosXVertical(int value) {
    mInputStringPosXVertical = value;
}
void SkinBase::setInputStringPosYVertical(int value) {
    mInputStringPosYVertical = value;
}
void SkinBase::setOutputCandPosXVertical(int value) {
    mOutputCandPosXVertical = value;
}
void SkinBase::setOutputCandPosYVertical(int value) {
    mOutputCandPosYVertical = value;
}
void SkinBase::setBackArrowPosXVertical(int value) {
    mBackArrowPosXVertical = value;
}
void SkinBase::setBackArrowPosYVertical(int value) {
    mBackArrowPosYVertical = value;
}
void SkinBase::setForwardArrowPosXVertical(int value) {
    mForwardArrowPosXVertical = value;
}
void SkinBase::setForwardArrowPosYVertical(int value) {
    mForwardArrowPosYVertical = value;
}
void SkinBase::setAdjustWidthVertical(int value) {
    mAdjustWidthVertical = value;
}
void SkinBase::setAdjustHeightVertical(int value) {
    mAdjustHeightVertical = value;
}
void SkinBase::setHorizontalTileModeVertical(const QString& value) {
    mHorizontalTileModeVertical = value;
}
void SkinBase::setVerticalTileModeVertical(const QString& value) {
    mVerticalTileModeVertical = value;
}

#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// Kinds of skin file a skin menu entry can name.
enum SkinClass { FCITX = 0 };

// The look of the candidate window (context name "mainSkin"): images, margins, font sizes,
// colours, the positions of the preedit line, the candidate list and the paging arrows, and
// the background's tile modes.
//
// A skin holds two sets of values, one for the horizontal candidate layout and one for the
// vertical. Every read asks the main model for the current orientation: horizontal reads the
// horizontal set; vertical reads the vertical value when the skin gave one (a non-empty
// string, a non-zero number, a colour other than Qt::color0) and falls back to the horizontal
// value otherwise. Writes through the properties land in the horizontal set and emit
// nothing; reloadSkin() makes every binding read again.
class SkinBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString inputBackImg READ inputBackImg WRITE setInputBackImg NOTIFY inputBackImgChanged)
    Q_PROPERTY(QString customImg0 READ customImg0 WRITE setCustomImg0 NOTIFY customImg0Changed)
    Q_PROPERTY(QString customImg1 READ customImg1 WRITE setCustomImg1 NOTIFY customImg1Changed)
    Q_PROPERTY(QString tipsImg READ tipsImg WRITE setTipsImg NOTIFY tipsImgChanged)
    Q_PROPERTY(int marginLeft READ marginLeft WRITE setMarginLeft NOTIFY marginLeftChanged)
    Q_PROPERTY(int marginRight READ marginRight WRITE setMarginRight NOTIFY marginRightChanged)
    Q_PROPERTY(int marginTop READ marginTop WRITE setMarginTop NOTIFY marginTopChanged)
    Q_PROPERTY(int marginBottom READ marginBottom WRITE setMarginBottom NOTIFY marginBottomChanged)
    Q_PROPERTY(
        QString backArrowImg READ backArrowImg WRITE setBackArrowImg NOTIFY backArrowImgChanged)
    Q_PROPERTY(QString forwardArrowImg READ forwardArrowImg WRITE setForwardArrowImg NOTIFY
                   forwardArrowImgChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(int candFontSize READ candFontSize WRITE setCandFontSize NOTIFY candFontSizeChanged)
    Q_PROPERTY(QColor inputColor READ inputColor WRITE setInputColor NOTIFY inputColorChanged)
    Q_PROPERTY(QColor indexColor READ indexColor WRITE setIndexColor NOTIFY indexColorChanged)
    Q_PROPERTY(QColor firstCandColor READ firstCandColor WRITE setFirstCandColor NOTIFY
                   firstCandColorChanged)
    Q_PROPERTY(QColor otherColor READ otherColor WRITE setOtherColor NOTIFY otherColorChanged)
    Q_PROPERTY(int inputStringPosX READ inputStringPosX WRITE setInputStringPosX NOTIFY
                   inputStringPosXChanged)
    Q_PROPERTY(int inputStringPosY READ inputStringPosY WRITE setInputStringPosY NOTIFY
                   inputStringPosYChanged)
    Q_PROPERTY(
        int outputCandPosX READ outputCandPosX WRITE setOutputCandPosX NOTIFY outputCandPosXChanged)
    Q_PROPERTY(
        int outputCandPosY READ outputCandPosY WRITE setOutputCandPosY NOTIFY outputCandPosYChanged)
    Q_PROPERTY(
        int backArrowPosX READ backArrowPosX WRITE setBackArrowPosX NOTIFY backArrowPosXChanged)
    Q_PROPERTY(
        int backArrowPosY READ backArrowPosY WRITE setBackArrowPosY NOTIFY backArrowPosYChanged)
    Q_PROPERTY(int forwardArrowPosX READ forwardArrowPosX WRITE setForwardArrowPosX NOTIFY
                   forwardArrowPosXChanged)
    Q_PROPERTY(int forwardArrowPosY READ forwardArrowPosY WRITE setForwardArrowPosY NOTIFY
                   forwardArrowPosYChanged)
    Q_PROPERTY(int adjustWidth READ adjustWidth WRITE setAdjustWidth NOTIFY adjustWidthChanged)
    Q_PROPERTY(int adjustHeight READ adjustHeight WRITE setAdjustHeight NOTIFY adjustHeightChanged)
    Q_PROPERTY(QString horizontalTileMode READ horizontalTileMode WRITE setHorizontalTileMode NOTIFY
                   horizontalTileModeChanged)
    Q_PROPERTY(QString verticalTileMode READ verticalTileMode WRITE setVerticalTileMode NOTIFY
                   verticalTileModeChanged)

public:
    explicit SkinBase(QObject* parent = nullptr);

    // Every field back to its default (a fresh skin).
    void init();
    // Fills the fields from the skin at `skinPath`; the base holder has nothing to load.
    virtual bool loadSkin(const QString& skinPath);
    // Emits every change signal once, in property order, so the scene re-reads the skin
    // (after an orientation switch, which changes what the reads return).
    void reloadSkin();
    // "R G B" (decimal, single spaces) to an opaque colour; fewer than three pieces give
    // Qt::color0, the colour that means "not given".
    static QColor value2color(const QString& value);

    QString inputBackImg() const;
    QString customImg0() const;
    QString customImg1() const;
    QString tipsImg() const;
    int marginLeft() const;
    int marginRight() const;
    int marginTop() const;
    int marginBottom() const;
    QString backArrowImg() const;
    QString forwardArrowImg() const;
    int fontSize() const;
    int candFontSize() const;
    QColor inputColor() const;
    QColor indexColor() const;
    QColor firstCandColor() const;
    QColor otherColor() const;
    int inputStringPosX() const;
    int inputStringPosY() const;
    int outputCandPosX() const;
    int outputCandPosY() const;
    int backArrowPosX() const;
    int backArrowPosY() const;
    int forwardArrowPosX() const;
    int forwardArrowPosY() const;
    int adjustWidth() const;
    int adjustHeight() const;
    QString horizontalTileMode() const;
    QString verticalTileMode() const;

    void setInputBackImg(const QString& value);
    void setCustomImg0(const QString& value);
    void setCustomImg1(const QString& value);
    void setTipsImg(const QString& value);
    void setMarginLeft(int value);
    void setMarginRight(int value);
    void setMarginTop(int value);
    void setMarginBottom(int value);
    void setBackArrowImg(const QString& value);
    void setForwardArrowImg(const QString& value);
    void setFontSize(int value);
    void setCandFontSize(int value);
    void setInputColor(const QColor& value);
    void setIndexColor(const QColor& value);
    void setFirstCandColor(const QColor& value);
    void setOtherColor(const QColor& value);
    void setInputStringPosX(int value);
    void setInputStringPosY(int value);
    void setOutputCandPosX(int value);
    void setOutputCandPosY(int value);
    void setBackArrowPosX(int value);
    void setBackArrowPosY(int value);
    void setForwardArrowPosX(int value);
    void setForwardArrowPosY(int value);
    void setAdjustWidth(int value);
    void setAdjustHeight(int value);
    void setHorizontalTileMode(const QString& value);
    void setVerticalTileMode(const QString& value);

    void setInputBackImgVertical(const QString& value);
    void setTipsImgVertical(const QString& value);
    void setMarginLeftVertical(int value);
    void setMarginRightVertical(int value);
    void setMarginTopVertical(int value);
    void setMarginBottomVertical(int value);
    void setBackArrowImgVertical(const QString& value);
    void setForwardArrowImgVertical(const QString& value);
    void setFontSizeVertical(int value);
    void setCandFontSizeVertical(int value);
    void setInputColorVertical(const QColor& value);
    void setIndexColorVertical(const QColor& value);
    void setFirstCandColorVertical(const QColor& value);
    void setOtherColorVertical(const QColor& value);
    void setInputStringPosXVertical(int value);
    void setInputStringPosYVertical(int value);
    void setOutputCandPosXVertical(int value);
    void setOutputCandPosYVertical(int value);
    void setBackArrowPosXVertical(int value);
    void setBackArrowPosYVertical(int value);
    void setForwardArrowPosXVertical(int value);
    void setForwardArrowPosYVertical(int value);
    void setAdjustWidthVertical(int value);
    void setAdjustHeightVertical(int value);
    void setHorizontalTileModeVertical(const QString& value);
    void setVerticalTileModeVertical(const QString& value);

signals:
    void inputBackImgChanged();
    void customImg0Changed();
    void customImg1Changed();
    void tipsImgChanged();
    void marginLeftChanged();
    void marginRightChanged();
    void marginTopChanged();
    void marginBottomChanged();
    void backArrowImgChanged();
    void forwardArrowImgChanged();
    void fontSizeChanged();
    void candFontSizeChanged();
    void inputColorChanged();
    void indexColorChanged();
    void firstCandColorChanged();
    void otherColorChanged();
    void inputStringPosXChanged();
    void inputStringPosYChanged();
    void outputCandPosXChanged();
    void outputCandPosYChanged();
    void backArrowPosXChanged();
    void backArrowPosYChanged();
    void forwardArrowPosXChanged();
    void forwardArrowPosYChanged();
    void adjustWidthChanged();
    void adjustHeightChanged();
    void horizontalTileModeChanged();
    void verticalTileModeChanged();

private:
    QString mInputBackImg;
    QString mCustomImg0;
    QString mCustomImg1;
    QString mTipsImg;
    int mMarginLeft;
    int mMarginRight;
    int mMarginTop;
    int mMarginBottom;
    QString mBackArrowImg;
    QString mForwardArrowImg;
    int mFontSize;
    int mCandFontSize;
    QColor mInputColor;
    QColor mIndexColor;
    QColor mFirstCandColor;
    QColor mOtherColor;
    int mInputStringPosX;
    int mInputStringPosY;
    int mOutputCandPosX;
    int mOutputCandPosY;
    int mBackArrowPosX;
    int mBackArrowPosY;
    int mForwardArrowPosX;
    int mForwardArrowPosY;
    int mAdjustWidth;
    int mAdjustHeight;
    QString mHorizontalTileMode;
    QString mVerticalTileMode;

    QString mInputBackImgVertical;
    QString mCustomImgVertical0;
    QString mCustomImgVertical1;
    QString mTipsImgVertical;
    int mMarginLeftVertical;
    int mMarginRightVertical;
    int mMarginTopVertical;
    int mMarginBottomVertical;
    QString mBackArrowImgVertical;
    QString mForwardArrowImgVertical;
    int mFontSizeVertical;
    int mCandFontSizeVertical;
    QColor mInputColorVertical;
    QColor mIndexColorVertical;
    QColor mFirstCandColorVertical;
    QColor mOtherColorVertical;
    int mInputStringPosXVertical;
    int mInputStringPosYVertical;
    int mOutputCandPosXVertical;
    int mOutputCandPosYVertical;
    int mBackArrowPosXVertical;
    int mBackArrowPosYVertical;
    int mForwardArrowPosXVertical;
    int mForwardArrowPosYVertical;
    int mAdjustWidthVertical;
    int mAdjustHeightVertical;
    QString mHorizontalTileModeVertical;
    QString mVerticalTileModeVertical;
};

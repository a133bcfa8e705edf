/*
 * Checks SkinBase, the object the scene binds its skin properties to: its 28 own properties in a
 * fixed order with their defaults, how each read picks the vertical or the horizontal value from
 * the process-wide orientation flag of MainModel::self(), what writes from QML do, how reset and
 * reload behave, and how colour text is parsed. Because that flag outlives each test, every test
 * sets it before reading instead of relying on what an earlier test left behind.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <functional>
#include <memory>

#include "MainModel.h"
#include "SkinBase.h"

namespace {

// The scene binds by these names, and the notify signals follow this order.
const char* const kProperties[] = {
    "inputBackImg",    "customImg0",      "customImg1",         "tipsImg",
    "marginLeft",      "marginRight",     "marginTop",          "marginBottom",
    "backArrowImg",    "forwardArrowImg", "fontSize",           "candFontSize",
    "inputColor",      "indexColor",      "firstCandColor",     "otherColor",
    "inputStringPosX", "inputStringPosY", "outputCandPosX",     "outputCandPosY",
    "backArrowPosX",   "backArrowPosY",   "forwardArrowPosX",   "forwardArrowPosY",
    "adjustWidth",     "adjustHeight",    "horizontalTileMode", "verticalTileMode",
};

// Default each property reads on a fresh skin. The two name rules are checked first, so fontSize
// reads 13 and both tile modes read "Stretch" whatever their type; after that ints read 0, colours
// read Qt::color0 and everything else an empty string.
QVariant expectedDefault(const QString& name, int type) {
    if (name == "fontSize")
        return 13;
    if (name.endsWith("TileMode"))
        return QString("Stretch");
    switch (type) {
        case QMetaType::Int:
            return 0;
        case QMetaType::QColor:
            return QColor(Qt::color0);
        default:
            return QString();
    }
}

// Flips the orientation that every SkinBase read consults; it stays set after the test ends.
void setHorizontal(bool horizontal) {
    MainModel::self()->setIsHorizontal(horizontal);
}

// propertyOffset() skips the properties inherited from QObject, so index i lines up with
// kProperties[i]; the outer loop shows that no default depends on the orientation.
TEST(SkinBase, PropertiesInOrderWithDefaultsInBothOrientations) {
    SkinBase skin;
    const QMetaObject* meta = skin.metaObject();
    ASSERT_EQ(meta->propertyCount() - meta->propertyOffset(), 28);
    for (bool horizontal : {true, false}) {
        setHorizontal(horizontal);
        for (int i = 0; i < 28; ++i) {
            const QMetaProperty p = meta->property(meta->propertyOffset() + i);
            EXPECT_STREQ(p.name(), kProperties[i]);
            EXPECT_TRUE(p.isWritable()) << p.name();
            EXPECT_STREQ(p.notifySignal().name().constData(),
                         (QByteArray(kProperties[i]) + "Changed").constData());
            EXPECT_EQ(p.read(&skin), expectedDefault(p.name(), p.userType()))
                << p.name() << (horizontal ? " horizontal" : " vertical");
        }
    }
}

// One orientation rule: prepare fills a fresh skin, horizontal picks the orientation, and reading
// property must give expected.
struct ChoiceCase {
    const char* name;
    bool horizontal;
    std::function<void(SkinBase&)> prepare;
    const char* property;
    QVariant expected;
};

// A vertical value of 0, an empty string or Qt::color0 counts as not given, so the read falls back
// to the horizontal value; any other vertical value wins in vertical mode, including a negative
// position such as -25 over -40.
const ChoiceCase kChoiceCases[] = {
    {"vertical font size given", false, [](SkinBase& s) { s.setFontSizeVertical(18); }, "fontSize",
     18},
    {"vertical font size 0 falls back", false, [](SkinBase& s) { s.setFontSizeVertical(0); },
     "fontSize", 13},
    {"horizontal ignores the vertical set", true, [](SkinBase& s) { s.setFontSizeVertical(18); },
     "fontSize", 13},
    {"empty vertical tile mode falls back", false,
     [](SkinBase& s) { s.setHorizontalTileMode("Repeat"); }, "horizontalTileMode",
     QString("Repeat")},
    {"vertical tile mode given", false, [](SkinBase& s) { s.setVerticalTileModeVertical("Round"); },
     "verticalTileMode", QString("Round")},
    {"customImg0 has no vertical value", false, [](SkinBase& s) { s.setCustomImg0("a.png"); },
     "customImg0", QString("a.png")},
    {"vertical image given", false,
     [](SkinBase& s) {
         s.setInputBackImg("h.png");
         s.setInputBackImgVertical("v.png");
     },
     "inputBackImg", QString("v.png")},
    // White is Qt::color0, the "no value" colour.
    {"white vertical colour counts as not given", false,
     [](SkinBase& s) {
         s.setFirstCandColor(QColor(10, 20, 30));
         s.setFirstCandColorVertical(QColor(255, 255, 255));
     },
     "firstCandColor", QColor(10, 20, 30)},
    {"vertical colour given", false,
     [](SkinBase& s) {
         s.setOtherColor(QColor(10, 20, 30));
         s.setOtherColorVertical(QColor(200, 0, 0));
     },
     "otherColor", QColor(200, 0, 0)},
    {"negative vertical position given", false,
     [](SkinBase& s) {
         s.setBackArrowPosX(-40);
         s.setBackArrowPosXVertical(-25);
     },
     "backArrowPosX", -25},
    // A genuine zero in the vertical set cannot override the horizontal value.
    {"zero vertical margin falls back", false,
     [](SkinBase& s) {
         s.setMarginLeft(6);
         s.setMarginLeftVertical(0);
     },
     "marginLeft", 6},
};

// The orientation is set after prepare, so the choice is made when the property is read and not
// when the values are stored.
TEST(SkinBase, ReadChoosesTheSetByOrientation) {
    for (const ChoiceCase& c : kChoiceCases) {
        SkinBase skin;
        c.prepare(skin);
        setHorizontal(c.horizontal);
        EXPECT_EQ(skin.property(c.property), c.expected) << c.name;
    }
}

// Values stored once follow every later flip: the same skin reads 9 in vertical and then 4 in
// horizontal, with no reload in between.
TEST(SkinBase, OrientationIsReadAtEveryAccess) {
    SkinBase skin;
    skin.setMarginTopVertical(9);
    skin.setMarginTop(4);
    setHorizontal(false);
    EXPECT_EQ(skin.marginTop(), 9);
    setHorizontal(true);
    EXPECT_EQ(skin.marginTop(), 4);
}

// A QML assignment lands in the horizontal set and emits no notify signal; in vertical mode the
// vertical value set earlier still shadows it, while a property with no vertical value shows the
// written one.
TEST(SkinBase, SceneWritesLandInTheHorizontalSetSilently) {
    SkinBase skin;
    skin.setInputStringPosXVertical(40);
    setHorizontal(false);

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("mainSkin", &skin);
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick 2.0\n"
        "QtObject { Component.onCompleted: { mainSkin.inputStringPosX = 7;"
        " mainSkin.inputStringPosY = 3 } }",
        QUrl());
    // The spy is connected before create() runs Component.onCompleted, so any emission from the
    // two writes would be counted.
    QSignalSpy spy(&skin, SIGNAL(inputStringPosXChanged()));
    // create() hands back an object the caller owns; the unique_ptr deletes it when the test ends,
    // and a null result fails with the component's errors.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(skin.inputStringPosX(), 40);  // the vertical value still wins
    EXPECT_EQ(skin.inputStringPosY(), 3);   // no vertical value: the written one shows
    setHorizontal(true);
    EXPECT_EQ(skin.inputStringPosX(), 7);
}

// init() clears the horizontal and the vertical set alike: the font size returns to 13, the
// vertical tips image to empty and the vertical tile mode to "Stretch".
TEST(SkinBase, InitForgetsEverything) {
    SkinBase skin;
    skin.setFontSize(20);
    skin.setTipsImgVertical("t.png");
    skin.setHorizontalTileModeVertical("Repeat");
    skin.init();
    setHorizontal(false);
    EXPECT_EQ(skin.fontSize(), 13);
    EXPECT_EQ(skin.tipsImg(), "");
    EXPECT_EQ(skin.horizontalTileMode(), "Stretch");
}

struct ColorCase {
    const char* text;
    QColor expected;
};

// Only three blank-separated numbers make a colour: fewer pieces, other separators and white give
// Qt::color0, a fourth piece is dropped, a piece that is not a number reads 0, and a number
// outside 0 to 255 gives an invalid QColor. In "10  20 30" the double blank makes an empty second
// piece, so the pieces used are 10, empty (0) and 20.
const ColorCase kColorCases[] = {
    {"10 20 30", QColor(10, 20, 30, 255)},
    {"10 20", QColor(Qt::color0)},
    {"", QColor(Qt::color0)},
    {"10  20 30", QColor(10, 0, 20, 255)},  // an empty piece reads 0
    {"red green blue", QColor(0, 0, 0, 255)},
    {"10 20 30 40", QColor(10, 20, 30, 255)},
    {"10,20,30", QColor(Qt::color0)},
    {"#0a141e", QColor(Qt::color0)},
    {"0 0 0", QColor(Qt::black)},
    {"255 255 255", QColor(Qt::color0)},
    {"300 0 0", QColor()},  // out of range: invalid
    {"-1 0 0", QColor()},
};

TEST(SkinBase, Value2Color) {
    for (const ColorCase& c : kColorCases)
        EXPECT_EQ(SkinBase::value2color(c.text), c.expected) << c.text;
}

// Records which signals fired, in order.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    QList<int> fired;
public slots:
    // senderSignalIndex() is the sender's method index of the signal that called this slot, the
    // same number QMetaMethod::methodIndex() gives.
    void hit() { fired.append(senderSignalIndex()); }
};

// All 28 notify signals share one slot, so fired holds the exact emission order; reloadSkin() must
// emit each one once, in property order, although no value changed.
TEST(SkinBase, ReloadSkinEmitsEveryChangeSignalOnceInOrder) {
    SkinBase skin;
    SignalRecorder recorder;
    const QMetaObject* meta = skin.metaObject();
    const QMetaMethod hit =
        recorder.metaObject()->method(recorder.metaObject()->indexOfSlot("hit()"));
    QList<int> expected;
    for (int i = 0; i < 28; ++i) {
        const QMetaMethod signal = meta->property(meta->propertyOffset() + i).notifySignal();
        expected.append(signal.methodIndex());
        QObject::connect(&skin, signal, &recorder, hit);
    }
    QSignalSpy firstCand(&skin, SIGNAL(firstCandColorChanged()));

    skin.reloadSkin();
    EXPECT_EQ(recorder.fired, expected);
    EXPECT_EQ(firstCand.count(), 1);
}

// The base loader reads nothing from any path: it reports failure and the defaults stay.
TEST(SkinBase, BaseLoadsNothing) {
    SkinBase skin;
    EXPECT_FALSE(skin.loadSkin("/nonexistent/skin"));
    EXPECT_EQ(skin.fontSize(), 13);
}

}  // namespace

#include "SkinBaseTest.moc"

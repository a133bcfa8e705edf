/*
 * Checks that MyAction keeps a KimpanelProperty, a skin directory and a skin class beside the text
 * and icon QAction already holds. A bare action carries an empty property, an empty path and the
 * FCITX class. A menu given as parent deletes the action along with itself.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>

#include "MyAction.h"

namespace {

// Every field of the property is set, so a comparison after setProp catches any field that was not
// kept.
KimpanelProperty imProperty() {
    KimpanelProperty prop;
    prop.key = QStringLiteral("/Fcitx/im/pinyin");
    prop.label = QStringLiteral("拼音");
    prop.icon = QStringLiteral("fcitx-pinyin");
    prop.tip = QStringLiteral("Pinyin");
    prop.state = KimpanelProperty::Active;
    return prop;
}

TEST(MyAction, PlainEntryCarriesNothing) {
    MyAction action(QStringLiteral("Restart"), nullptr);
    EXPECT_EQ(action.text(), QStringLiteral("Restart"));
    EXPECT_TRUE(action.getProp().key.isEmpty());
    EXPECT_EQ(action.getProp(), KimpanelProperty());
    EXPECT_TRUE(action.getSkinPath().isEmpty());
    EXPECT_EQ(action.getSkinClass(), FCITX);
}

TEST(MyAction, CarriesPropertyWithIcon) {
    const QIcon icon = QIcon::fromTheme(QStringLiteral("help-contents"));
    MyAction action(icon, QStringLiteral("拼音"), nullptr);
    action.setProp(imProperty());
    EXPECT_EQ(action.getProp(), imProperty());
    EXPECT_EQ(action.text(), QStringLiteral("拼音"));
    EXPECT_EQ(action.icon().name(), icon.name());
    // Read through the QAction a menu hands back.
    QAction* asAction = &action;
    // The cast must give back the same object, so a menu's plain QAction can still be read as a
    // MyAction.
    EXPECT_EQ(qobject_cast<MyAction*>(asAction)->getProp().key, QStringLiteral("/Fcitx/im/pinyin"));
}

TEST(MyAction, CarriesSkinDirectoryAndClass) {
    MyAction action(QStringLiteral("dark"), nullptr);
    action.setSkinPath(QStringLiteral("/usr/share/fcitx/skin/dark/"));
    // A class other than the default one: storing nothing would read back the default.
    const auto other = static_cast<SkinClass>(1);
    action.setSkinClass(other);
    EXPECT_EQ(action.getSkinPath(), QStringLiteral("/usr/share/fcitx/skin/dark/"));
    EXPECT_EQ(action.getSkinClass(), other);
    EXPECT_TRUE(action.getProp().key.isEmpty());
}

TEST(MyAction, OwnedByItsMenu) {
    // QPointer turns null once its object is destroyed, which shows the menu deleted the action.
    QPointer<MyAction> action;
    {
        QMenu menu;
        action = new MyAction(QStringLiteral("A"), &menu);
        // addAction does not take ownership. The parent passed to the constructor is what ties the
        // action's lifetime to the menu.
        menu.addAction(action);
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(qobject_cast<MyAction*>(menu.actions().first()), action.data());
    }
    EXPECT_TRUE(action.isNull());
}

}  // namespace

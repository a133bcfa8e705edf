/*
 * Tests SkinMenu, which lists skin directories from a DirsSource for one of two slots picked by
 * its title: "LumoSkin" (or its translation) reads the product directory, any other title reads
 * user, share and fcitx. At construction it checks the entry of the controller's stored name and
 * installs that skin, and it reads the list again at every opening. Picking an entry installs a
 * fresh skin and stores the name. Each test builds its directories in a SkinTree, gets the
 * controller in SetUp and deletes it in TearDown. publishedSkin and sceneItem read the result back
 * from the window's QML scene.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSettings>
#include <QTranslator>
#include <iterator>
#include <memory>

#include "MainController.h"
#include "MainModel.h"
#include "MyAction.h"
#include "QtWait.h"
#include "SkinFcitx.h"
#include "SkinMenu.h"
#include "TempDir.h"
#include "TopLevel.h"
#include "lumo_config.h"
#include "QtCompat.h"

namespace {

using lumo::test::qtWaitUntil;

// Temporary stand-ins for the product, user, share and fcitx skin directories.
class SkinTree {
public:
    // The root is a new temporary directory for each tree, and the destructor removes all of it,
    // so each test starts with no skins.
    SkinTree() : mRoot(QString::fromStdString(lumo::test::makeTempDir("skins"))) {}
    ~SkinTree() { lumo::test::removeTree(mRoot.toStdString()); }

    QString dir(const QString& name) const { return mRoot + "/" + name; }
    // A skin directory `name` under `where` whose file sets the font size.
    QString addSkin(const QString& where, const QString& name, int fontSize = 13) const {
        const QString path = dir(where) + "/" + name;
        QDir().mkpath(path);
        QFile f(path + "/fcitx_skin.conf");
        f.open(QIODevice::WriteOnly);
        // Each skin gets its own font size, so a test can tell which one was loaded by reading
        // fontSize() of the published skin.
        f.write(QStringLiteral("[SkinFont]\nFontSize=%1\n").arg(fontSize).toUtf8());
        // The trailing slash matches the path form that the menu's entries report, which the tests
        // compare with.
        return path + "/";
    }
    SkinDirs dirs() const {
        // The fcitx list keeps fcitx1 before fcitx2, and the general-slot test expects their
        // entries in that order.
        return {dir("product"), dir("user"), dir("share"), {dir("fcitx1"), dir("fcitx2")}};
    }
    SkinMenu::DirsSource source() const {
        const SkinDirs d = dirs();
        // The lambda holds a copy of the directories, so it does not refer to the tree object when
        // the menu calls it at a later opening.
        return [d] { return d; };
    }

private:
    QString mRoot;
};

// Returns the "mainSkin" context property of the first TopLevel whose centre widget is a
// QQuickWidget, or nullptr if there is none. Tests compare these pointers to see whether a new
// skin was installed.
SkinBase* publishedSkin() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* top = qobject_cast<TopLevel*>(w))
            if (auto* view = qobject_cast<QQuickWidget*>(top->centerWidget()))
                return qobject_cast<SkinBase*>(
                    view->rootContext()->contextProperty("mainSkin").value<QObject*>());
    return nullptr;
}

struct Entry {
    QString text;
    QString path;
    bool checked;
};

// Fails the test, without aborting it, for any action that is not a checkable MyAction of class
// FCITX. Non-MyAction entries are left out of the list.
std::vector<Entry> entries(const QMenu& menu) {
    std::vector<Entry> list;
    for (QAction* a : menu.actions()) {
        auto* e = qobject_cast<MyAction*>(a);
        EXPECT_NE(e, nullptr);
        if (!e)
            continue;
        EXPECT_TRUE(e->isCheckable());
        EXPECT_EQ(e->getSkinClass(), FCITX);
        list.push_back({e->text(), e->getSkinPath(), e->isChecked()});
    }
    return list;
}

// Reads "base/<key>" from the user-scope settings. Callers poll it with qtWaitUntil because the
// write need not be done when the pick returns.
QString storedSetting(const char* key) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "lumoime-revidada", "main");
    QtCompat::useUtf8(settings);
    return settings.value(QStringLiteral("base/") + key).toString();
}

class SkinMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctrl = MainController::self();
        // Aborts the test unless the new controller has already put a skin into the window.
        ASSERT_NE(publishedSkin(), nullptr);
    }
    void TearDown() override { delete ctrl; }

    MainController* ctrl = nullptr;
    SkinTree tree;
};

// Only product directories that hold fcitx_skin.conf are listed. "c" has only skin.ini, ".hidden"
// is hidden, plain-file is not a directory, and the user directory belongs to the other slot. The
// sort ignores case, so "A" comes before "b".
TEST_F(SkinMenuTest, ProductSlotListsSkinDirectoriesByNameIgnoringCase) {
    const QString b = tree.addSkin("product", "b");
    const QString a = tree.addSkin("product", "A");
    QDir().mkpath(tree.dir("product/c"));
    QFile(tree.dir("product/c/skin.ini")).open(QIODevice::WriteOnly);
    tree.addSkin("product", ".hidden");
    QFile(tree.dir("product/plain-file")).open(QIODevice::WriteOnly);
    tree.addSkin("user", "general-only");

    ctrl->setLumoSkinName("b");
    SkinMenu menu("LumoSkin", nullptr, tree.source());
    const auto list = entries(menu);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "A");
    EXPECT_EQ(list[0].path, a);
    EXPECT_FALSE(list[0].checked);
    EXPECT_EQ(list[1].text, "b");
    EXPECT_EQ(list[1].path, b);
    EXPECT_TRUE(list[1].checked);
    EXPECT_EQ(menu.title(), "LumoSkin");
}

// The general slot reads user, then share, then each fcitx directory in order. The user's dark
// hides share's dark, giving user dark and Light, then fcitx1 dark, then fcitx2's classic and
// dark, sorted by name. That makes five entries.
TEST_F(SkinMenuTest, GeneralSlotSameNameRules) {
    const QString userDark = tree.addSkin("user", "dark", 14);
    tree.addSkin("share", "dark", 15);
    const QString light = tree.addSkin("share", "Light");
    const QString fcitxDark = tree.addSkin("fcitx1", "dark", 16);
    const QString fcitxDark2 = tree.addSkin("fcitx2", "dark", 17);
    const QString classic = tree.addSkin("fcitx2", "classic");

    ctrl->setSkinName("dark");
    SkinMenu menu("Skin", nullptr, tree.source());
    const auto list = entries(menu);
    ASSERT_EQ(list.size(), 5u);
    // The user's dark hides the shipped one; fcitx's are listed whatever the names.
    EXPECT_EQ(list[0].path, userDark);
    EXPECT_EQ(list[1].path, light);
    EXPECT_EQ(list[2].path, fcitxDark);
    EXPECT_EQ(list[3].path, classic);
    EXPECT_EQ(list[4].path, fcitxDark2);
    EXPECT_EQ(list[0].text, "dark");
    EXPECT_EQ(list[2].text, "dark");
    EXPECT_EQ(list[4].text, "dark");
    // Of the entries of the current name, the first listed is the one checked and loaded.
    const auto checked = [](const std::vector<Entry>& l) {
        std::vector<int> rows;
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].checked)
                rows.push_back(static_cast<int>(i));
        return rows;
    };
    EXPECT_EQ(checked(list), std::vector<int>({0}));
    ASSERT_TRUE(qobject_cast<SkinFcitx*>(publishedSkin()));
    MainModel::self()->setIsHorizontal(true);
    // 14 is the user dark's size, not share's 15 or fcitx's 16 and 17, so the first listed entry
    // of the name is the one loaded.
    EXPECT_EQ(publishedSkin()->fontSize(), 14);

    // Another entry of that name picked: it alone is checked at the next opening.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(publishedSkin()->fontSize(), 16);
    // Rows 0, 2 and 4 all carry the name "dark", so the check landing on row 2 shows that the menu
    // goes by the picked path and not only the name.
    emit menu.aboutToShow();
    EXPECT_EQ(checked(entries(menu)), std::vector<int>({2}));
}

// The window's item of that name in the scene now shown.
QObject* sceneItem(const char* name) {
    // Searches the root item of the first TopLevel's QQuickWidget for a child with that object
    // name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* top = qobject_cast<TopLevel*>(w))
            if (auto* view = qobject_cast<QQuickWidget*>(top->centerWidget()))
                if (QQuickItem* root = view->rootObject())
                    return root->findChild<QObject*>(name);
    return nullptr;
}

// The scene draws a skin's images wherever the skin lies: characters that mean something in a
// URL are part of the folder's name.
TEST_F(SkinMenuTest, SceneShowsTheImagesOfSkinsInAnyFolder) {
    // Each name holds a character that has a meaning in a URL. "s%232" has a literal percent
    // sequence that must not be read as an escape for '#'.
    const char* const folders[] = {"s2", "s#2", "s?2", "s%2", "s%232", "s 2"};
    for (int i = 0; i < static_cast<int>(std::size(folders)); ++i) {
        const char* folder = folders[i];
        const QString path = tree.addSkin("product", folder);
        // A size of its own, so that an image of another skin would show.
        const QSize size(40 + i, 30);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::darkGray);
        ASSERT_TRUE(image.save(path + "input.png", "PNG"));
        QFile conf(path + "fcitx_skin.conf");
        // Opened for appending, so the FontSize line that addSkin wrote stays in the file.
        ASSERT_TRUE(conf.open(QIODevice::Append));
        conf.write("[SkinInputBar]\nBackImg=input.png\n");
        conf.close();

        ctrl->setLumoSkinName(folder);
        // The name is stored before construction, so the menu installs this folder's skin at once.
        SkinMenu menu("LumoSkin", nullptr, tree.source());
        QObject* back = sceneItem("inputBack");
        ASSERT_NE(back, nullptr) << folder;
        // The border image's status: 1 is Ready (3 Error, for a file it did not find).
        EXPECT_TRUE(qtWaitUntil([&] { return back->property("status").toInt() == 1; }))
            << folder << ": status " << back->property("status").toInt();
        EXPECT_EQ(back->property("sourceSize").toSize(), size) << folder;
    }
}

// Construction alone installs the stored skin (size 21, not alpha's 14) and leaves the stored name
// as it was.
TEST_F(SkinMenuTest, StoredNameIsCheckedAndLoadedAtConstruction) {
    tree.addSkin("product", "alpha", 14);
    tree.addSkin("product", "beta", 21);
    ctrl->setLumoSkinName("beta");
    SkinMenu menu("LumoSkin", nullptr, tree.source());

    SkinBase* skin = publishedSkin();
    ASSERT_TRUE(qobject_cast<SkinFcitx*>(skin));
    MainModel::self()->setIsHorizontal(true);
    EXPECT_EQ(skin->fontSize(), 21);
    EXPECT_EQ(ctrl->getLumoSkinName(), "beta");
    const auto list = entries(menu);
    EXPECT_FALSE(list[0].checked);
    EXPECT_TRUE(list[1].checked);
}

// "gone" matches no entry, so the first entry after sorting, eta (before zeta), is checked,
// installed with size 17, and stored as the general name. The product name stays the same.
TEST_F(SkinMenuTest, UnknownStoredNameLoadsAndStoresTheFirstSkin) {
    tree.addSkin("share", "zeta", 22);
    tree.addSkin("share", "eta", 17);
    ctrl->setSkinName("gone");
    const QString lumoBefore = ctrl->getLumoSkinName();
    SkinMenu menu("Skin", nullptr, tree.source());

    const auto list = entries(menu);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].checked);
    EXPECT_FALSE(list[1].checked);
    EXPECT_EQ(ctrl->getSkinName(), "eta");
    EXPECT_TRUE(qtWaitUntil([] { return storedSetting("CurtSkinType") == "eta"; }));
    EXPECT_EQ(ctrl->getLumoSkinName(), lumoBefore);  // the other slot is untouched
    MainModel::self()->setIsHorizontal(true);
    EXPECT_EQ(publishedSkin()->fontSize(), 17);
}

// "empty" has no fcitx_skin.conf, so it is not listed. With no entries neither menu installs
// anything, and the stored general name is kept.
TEST_F(SkinMenuTest, NoSkinsLoadsNothing) {
    QDir().mkpath(tree.dir("share/empty"));
    SkinBase* before = publishedSkin();
    ctrl->setSkinName("dark");
    SkinMenu general("Skin", nullptr, tree.source());
    SkinMenu product("LumoSkin", nullptr, tree.source());
    EXPECT_TRUE(general.actions().isEmpty());
    EXPECT_TRUE(product.actions().isEmpty());
    EXPECT_EQ(publishedSkin(), before);
    EXPECT_EQ(ctrl->getSkinName(), "dark");
}

TEST_F(SkinMenuTest, ListIsReadAgainAtEveryOpening) {
    tree.addSkin("product", "one", 15);
    const QString two = tree.addSkin("product", "two", 16);
    ctrl->setLumoSkinName("one");
    SkinMenu menu("LumoSkin", nullptr, tree.source());
    // QPointer becomes null if the controller deletes this skin, which lets later lines tell
    // "unchanged" from "replaced".
    QPointer<SkinBase> current = publishedSkin();
    ASSERT_EQ(entries(menu).size(), 2u);

    // Removing "one" and adding "three" makes the next reading sort to three, two.
    lumo::test::removeTree(tree.dir("product/one").toStdString());
    tree.addSkin("product", "three");
    emit menu.aboutToShow();
    const auto list = entries(menu);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "three");
    EXPECT_EQ(list[1].path, two);
    // The stored name is gone: the first entry is checked, but nothing is loaded or stored.
    EXPECT_TRUE(list[0].checked);
    EXPECT_EQ(ctrl->getLumoSkinName(), "one");
    ASSERT_FALSE(current.isNull());
    EXPECT_EQ(publishedSkin(), current.data());
    MainModel::self()->setIsHorizontal(true);
    EXPECT_EQ(current->fontSize(), 15);
}

// Each pick installs a new object and the previous one is deleted, so the QPointers to earlier
// skins become null.
TEST_F(SkinMenuTest, PickLoadsAFreshSkinEachTime) {
    tree.addSkin("product", "one", 15);
    tree.addSkin("product", "two", 16);
    ctrl->setLumoSkinName("one");
    const QString generalBefore = ctrl->getSkinName();
    SkinMenu menu("LumoSkin", nullptr, tree.source());
    QPointer<SkinBase> first = publishedSkin();

    menu.actions().at(1)->trigger();
    QPointer<SkinBase> second = publishedSkin();
    EXPECT_TRUE(first.isNull());  // the controller let the replaced skin go
    ASSERT_FALSE(second.isNull());
    MainModel::self()->setIsHorizontal(true);
    EXPECT_EQ(second->fontSize(), 16);
    EXPECT_EQ(ctrl->getLumoSkinName(), "two");
    EXPECT_TRUE(qtWaitUntil([] { return storedSetting("CurtLumoSkinType") == "two"; }));
    EXPECT_EQ(ctrl->getSkinName(), generalBefore);

    // The same entry again: another fresh object.
    menu.actions().at(1)->trigger();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(publishedSkin()->fontSize(), 16);
}

TEST_F(SkinMenuTest, PickInTheGeneralSlotStoresTheGeneralName) {
    tree.addSkin("user", "mine", 19);
    tree.addSkin("fcitx1", "theirs", 20);
    ctrl->setSkinName("mine");
    const QString lumoBefore = ctrl->getLumoSkinName();
    SkinMenu menu("Skin", nullptr, tree.source());
    // Row 0 is the user's mine and row 1 is fcitx1's theirs.
    menu.actions().at(1)->trigger();
    EXPECT_EQ(ctrl->getSkinName(), "theirs");
    EXPECT_TRUE(qtWaitUntil([] { return storedSetting("CurtSkinType") == "theirs"; }));
    EXPECT_EQ(ctrl->getLumoSkinName(), lumoBefore);
    MainModel::self()->setIsHorizontal(true);
    EXPECT_EQ(publishedSkin()->fontSize(), 20);
}

TEST_F(SkinMenuTest, SkinWithoutReadableFileIsStillInstalledWithDefaults) {
    const QString path = tree.addSkin("product", "broken");
    QFile::remove(path + "fcitx_skin.conf");
    // A directory where the conf file should be cannot be read as a file. The skin is still
    // installed, and its font size of 13 comes from the loader's defaults because no file was
    // read.
    QDir().mkpath(path + "fcitx_skin.conf");  // a directory under the file's name
    ctrl->setLumoSkinName("broken");
    SkinMenu menu("LumoSkin", nullptr, tree.source());
    ASSERT_EQ(menu.actions().size(), 1);
    ASSERT_TRUE(qobject_cast<SkinFcitx*>(publishedSkin()));
    EXPECT_EQ(publishedSkin()->fontSize(), 13);
}

TEST_F(SkinMenuTest, EntryOfAnotherClassStoresTheNameButLoadsNothing) {
    tree.addSkin("product", "one");
    ctrl->setLumoSkinName("one");
    SkinMenu menu("LumoSkin", nullptr, tree.source());
    SkinBase* before = publishedSkin();
    auto* other = qobject_cast<MyAction*>(menu.actions().at(0));
    // The action is given class value 1 and a new text. menuItemOnClick stores that text as the
    // product name, but the published skin stays the same object.
    other->setSkinClass(static_cast<SkinClass>(1));
    other->setText("other");
    menu.menuItemOnClick(other);
    EXPECT_EQ(ctrl->getLumoSkinName(), "other");
    EXPECT_EQ(publishedSkin(), before);
}

// A translation of the product menu's title still selects the product slot.
class TitleTranslator : public QTranslator {
public:
    // Only this context and source get a translation. The empty string returned for anything else
    // leaves other texts untranslated.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "SystemTrayMenu") == 0 && qstrcmp(source, "LumoSkin") == 0)
            return QStringLiteral("络墨皮肤");
        return QString();
    }
    // Reports itself as non-empty so that QCoreApplication consults it.
    bool isEmpty() const override { return false; }
};

// The menu gets the translated title, yet it lists only the product skin "mine" and not share's
// "general", so the translated title still selects the product slot. The translator is removed
// once the menu is built.
TEST_F(SkinMenuTest, TranslatedProductTitleSelectsTheProductSlot) {
    tree.addSkin("product", "mine", 18);
    tree.addSkin("share", "general");
    TitleTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const QString title = QCoreApplication::translate("SystemTrayMenu", "LumoSkin");
    ASSERT_EQ(title, QStringLiteral("络墨皮肤"));
    ctrl->setLumoSkinName("mine");
    SkinMenu menu(title, nullptr, tree.source());
    QCoreApplication::removeTranslator(&translator);

    const auto list = entries(menu);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "mine");
    EXPECT_EQ(ctrl->getLumoSkinName(), "mine");
}

TEST(SkinDirsTest, InstalledLocations) {
    // The variable is saved so that it can be restored at the end, since the test unsets and sets
    // it.
    const QByteArray saved = qgetenv("LUMO_SKIN_DIRS");
    qunsetenv("LUMO_SKIN_DIRS");
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    SkinDirs dirs = SkinDirs::installed();
    EXPECT_EQ(dirs.product, LUMO_SHARE_DIR "lumoime-skin");
    EXPECT_EQ(dirs.share, LUMO_SHARE_DIR "skin");
    EXPECT_EQ(dirs.user, home + "/.config/lumoime-revidada/skin/");
    // fcitx's own order: the user's fcitx directory, then the system's.
    ASSERT_GE(dirs.fcitx.size(), 2);
    EXPECT_TRUE(dirs.fcitx.first().startsWith(home)) << dirs.fcitx.first().toStdString();
    EXPECT_TRUE(dirs.fcitx.first().endsWith("/fcitx/skin"));
    EXPECT_EQ(dirs.fcitx.last(), "/usr/share/fcitx/skin");

    qunsetenv("HOME");
    // With HOME unset, the user path starts with an empty home.
    EXPECT_EQ(SkinDirs::installed().user, "/.config/lumoime-revidada/skin/");
    qputenv("HOME", home.toLocal8Bit());

    // Colon-separated, the first element is the product directory, the second is share, and the
    // rest are fcitx. The empty element between "/f1" and "/f2" is dropped, and the user path
    // still comes from HOME.
    qputenv("LUMO_SKIN_DIRS", "/p:/s:/f1::/f2");
    dirs = SkinDirs::installed();
    EXPECT_EQ(dirs.product, "/p");
    EXPECT_EQ(dirs.share, "/s");
    EXPECT_EQ(dirs.fcitx, QStringList({"/f1", "/f2"}));
    EXPECT_EQ(dirs.user, home + "/.config/lumoime-revidada/skin/");
    qputenv("LUMO_SKIN_DIRS", saved);
}

// The panel's first start: the controller's menus load the stored skins of both slots, the
// product skin last, so the window shows it.
TEST(SkinMenuStartTest, ControllerLoadsTheInstalledSkinsAtStart) {
    // This test has no fixture: LUMO_SKIN_DIRS points installed() at the tree before
    // MainController::self() builds the controller. The general skin (24) and then the product
    // skin (23) are loaded, so the window shows 23.
    SkinTree tree;
    tree.addSkin("share", "revidada-dark1", 24);
    tree.addSkin("product", "lumoime-default", 23);
    qputenv("LUMO_SKIN_DIRS", (tree.dir("product") + ":" + tree.dir("share")).toLocal8Bit());
    MainController* ctrl = MainController::self();
    SkinBase* skin = publishedSkin();
    ASSERT_TRUE(qobject_cast<SkinFcitx*>(skin));
    MainModel::self()->setIsHorizontal(true);
    EXPECT_EQ(skin->fontSize(), 23);
    EXPECT_EQ(ctrl->getSkinName(), "revidada-dark1");
    EXPECT_EQ(ctrl->getLumoSkinName(), "lumoime-default");
    delete ctrl;
}

}  // namespace

#include "SkinMenu.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include <Lumo_Log.h>
#include "FcitxDialect.h"
#include "MyAction.h"
#include "SkinFcitx.h"
#include "SkinInstaller.h"

namespace {
const char kLumoSlot[] = "LumoSkin";
}  // namespace

SkinMenu::SkinMenu(const QString& title, QWidget* parent, DirsSource dirs)
    : QMenu(title, parent), mtitle(title), mDirs(std::move(dirs)) {
    triggerUpdateSkinListMenu();
    if (mSkinNameMenu)
        menuItemOnClick(mSkinNameMenu);
    connect(this, &QMenu::aboutToShow, this, &SkinMenu::triggerUpdateSkinListMenu);
    connect(this, &QMenu::triggered, this, &SkinMenu::menuItemOnClick);
}

// The tray menu titles the product menu with the translation of "LumoSkin": a translated
// title must select the product slot too, or under that translation the product skin would
// never be loaded.
bool SkinMenu::isLumoSlot() const {
    return mtitle == QLatin1String(kLumoSlot) ||
           mtitle == QCoreApplication::translate("SystemTrayMenu", kLumoSlot);
}

SkinInstaller::Slot SkinMenu::slot() const {
    return isLumoSlot() ? SkinInstaller::Slot::Product : SkinInstaller::Slot::General;
}

void SkinMenu::triggerUpdateSkinListMenu() {
    // The entries go with the menu's clear(); the remembered one may be among them.
    clear();
    mSkinNameMenu = nullptr;
    LUMO_INFO("SkinMenu::triggerUpdateSkinListMenu | mtitle:%s", qUtf8Printable(mtitle));

    const SkinInstaller* installer = SkinInstaller::instance();
    const QString current = installer ? installer->storedSkinName(slot()) : QString();
    const SkinDirs dirs = mDirs();
    if (isLumoSlot()) {
        addSkins(dirs.product, true);
    } else {
        // A user's skin hides a shipped one of the same name; fcitx's skins are all listed.
        addSkins(dirs.user, false);
        addSkins(dirs.share, true);
        for (const QString& dir : dirs.fcitx)
            addSkins(dir, false);
    }

    const QList<QAction*> entries = actions();
    if (entries.isEmpty())
        return;
    // The stored name may stand for several entries (fcitx's skins are listed even when their
    // names are taken): the one in use is the one loaded last, and before any load the first
    // one listed. Only that one is checked (and loaded at construction); with none, the first
    // entry.
    MyAction* first = nullptr;
    for (QAction* action : entries) {
        auto* entry = qobject_cast<MyAction*>(action);
        if (!entry || entry->text() != current)
            continue;
        if (!first)
            first = entry;
        if (entry->getSkinPath() == mLoadedPath) {
            mSkinNameMenu = entry;
            break;
        }
    }
    if (!mSkinNameMenu)
        mSkinNameMenu = first ? first : qobject_cast<MyAction*>(entries.first());
    if (mSkinNameMenu)
        mSkinNameMenu->setChecked(true);
}

void SkinMenu::addSkins(const QString& dir, bool skipSameName) {
    const QDir root(dir);
    if (dir.isEmpty() || !root.exists())
        return;
    const QFileInfoList skins =
        root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& skin : skins) {
        if (!QFileInfo::exists(skin.absoluteFilePath() + QLatin1Char('/') +
                               FcitxDialect::kSkinFile))
            continue;
        const QString name = skin.fileName();
        if (skipSameName) {
            const QList<QAction*> entries = actions();
            if (std::any_of(entries.begin(), entries.end(),
                            [&](QAction* a) { return a->text() == name; }))
                continue;
        }
        auto* entry = new MyAction(name, this);
        entry->setSkinPath(skin.absoluteFilePath() + QLatin1Char('/'));
        entry->setSkinClass(FCITX);
        addAction(entry);
        entry->setCheckable(true);
    }
}

void SkinMenu::menuItemOnClick(QAction* action) {
    auto* entry = qobject_cast<MyAction*>(action);
    if (!entry)
        return;
    SkinInstaller* installer = SkinInstaller::instance();
    if (!installer) {
        LUMO_WARN("SkinMenu::menuItemOnClick | no skin installer, %s left unused",
                  qUtf8Printable(entry->text()));
        return;
    }
    installer->rememberSkinName(slot(), entry->text());

    if (entry->getSkinClass() != FCITX) {
        qDebug() << "Load skin failed!";
        return;
    }
    SkinBase* skin = new SkinFcitx();
    skin->loadSkin(entry->getSkinPath());
    mLoadedPath = entry->getSkinPath();
    LUMO_INFO("SkinMenu::menuItemOnClick | loadSkin:%s", qUtf8Printable(entry->getSkinPath()));
    installer->useSkin(slot(), skin, entry->getSkinClass());
}

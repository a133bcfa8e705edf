#pragma once

#include <QMenu>
#include <QString>
#include <functional>

#include "SkinDirs.h"
#include "SkinInstaller.h"

class MyAction;

// A submenu listing the installed skins of one slot: the product's own skins (title exactly
// "LumoSkin") or the general fcitx-style skins (any other title). The list is read from disk
// at every opening, the current skin is checked, and a pick loads a fresh skin and hands it to
// the skin installer. At construction the stored skin of the slot (or, failing that, the first one
// found) is loaded at once.
class SkinMenu : public QMenu {
    Q_OBJECT

public:
    using DirsSource = std::function<SkinDirs()>;

    SkinMenu(const QString& title, QWidget* parent = nullptr,
             DirsSource dirs = &SkinDirs::installed);

public slots:
    void triggerUpdateSkinListMenu();
    void menuItemOnClick(QAction* action);

private:
    bool isLumoSlot() const;
    SkinInstaller::Slot slot() const;
    void addSkins(const QString& dir, bool skipSameName);

    MyAction* mSkinNameMenu = nullptr;  // the entry to load at construction; owned by the menu
    QString mtitle;
    QString mLoadedPath;  // the skin path of the entry loaded last
    DirsSource mDirs;
};

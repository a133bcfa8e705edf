#pragma once

#include <QList>
#include <QMenu>
#include <QString>

#include "KimpanelProperty.h"

class PanelAgent;
class ProgramLauncher;
class SkinMenu;

// The tray icon's menu: the input method's status properties, the virtual-keyboard and
// input-method submenus (filled on demand from the framework's "ExecMenu" answer), the product
// skin submenu and the fixed entries for help, configuration, desktop tools, restart and exit.
// The main menu is rebuilt each time it opens. On Unity the input methods sit in the main menu
// itself and three desktop entries are added.
class SystemTrayMenu : public QMenu {
    Q_OBJECT

public:
    // What the next "ExecMenu" from the framework answers.
    enum ExecMenuType { nullExecMenuType = 0, updateVKListMenu = 1, updateIMListMenu = 2 };

    explicit SystemTrayMenu(PanelAgent* agent);
    ~SystemTrayMenu() override;

    // Creates the submenus (the skin menus load the stored skins at once) and wires the menu
    // to the agent. Called once.
    void init();

    // Replaces this process with a freshly started panel: once the new process runs, this one
    // ends with status 0. When the new one cannot be started, that is logged and this one goes
    // on. Returns at once either way.
    void restart();
    // Starts `file` (looked up in PATH) fully detached: no zombie is left behind and none of
    // the panel's descriptors reach it (its standard streams are the null device). `argv`
    // begins with the program name and ends with a null pointer. A failed start is logged.
    static void startChildApp(const char* file, const char* const* argv);

signals:
    // Just before a restart ends this process: the last chance to write anything out.
    void aboutToRestart();

public slots:
    void registerProperties(const QList<KimpanelProperty>& props);
    void updateProperty(const KimpanelProperty& prop);
    void execMenu(const QList<KimpanelProperty>& props);

private slots:
    void triggerUpdateMainMenu();
    void triggerUpdateVKListMenu();
    void triggerUpdateIMListMenu();
    void menuItemOnClick(QAction* action);

private:
    static bool isUnity();
    void appendIMListToMenu(QMenu* menu, const QList<KimpanelProperty>& props);
    void appendPropertyEntries(QMenu* menu, const QList<KimpanelProperty>& props, bool checkable);
    bool runFixedEntry(const QString& text);
    void openConfigTool();
    void showKeyboardLayoutChart();
    static void startChildApp(const char* file);
    void startReplacement(bool tellFcitx);
    [[noreturn]] static void endForReplacement();

    PanelAgent* mAgent;
    QString mCurtIMLabel;
    QList<KimpanelProperty> mIMList;
    QList<KimpanelProperty> mStatusMenuList;
    SkinMenu* mSkinMenu = nullptr;
    SkinMenu* mLumoSkinMenu = nullptr;
    QMenu* mVKListMenu = nullptr;
    QMenu* mIMListMenu = nullptr;
    ExecMenuType mExecMenuType = nullExecMenuType;
    ProgramLauncher* mReplacement = nullptr;  // the new panel of a restart under way
};

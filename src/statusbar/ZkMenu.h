#pragma once

#include <QWidget>
#include <memory>

#include "OrvaneCommon.h"
#include "QZkCMenu.h"

class ProgramLauncher;
class QAction;
class ZkAboutDialog;

namespace ORVANE1 {
class QTMyIconStyle;
}

// The status bar's context menu: toggles for width, punctuation, simplified/traditional output
// and the bar itself, launchers for three tool programs, and a help submenu with the feedback
// and about dialogs. The toggles change nothing themselves: they ask the status bar to trigger
// fcitx's property, and the entries follow the states the status bar reports back.
class ZkMenu : public QWidget {
    Q_OBJECT

public:
    explicit ZkMenu(QWidget* parent = nullptr);
    ~ZkMenu() override;

    // Shows the main menu with its bottom right corner at `pos`, or as near to it as the
    // available area of the screen under `pos` allows.
    void showPos(const QPoint& pos);
    // Not owned; the status bar keeps it.
    void setAboutDialog(ZkAboutDialog* dialog);

    ORVANE::QZkCMenu* mainMenu() const { return pMenu; }
    ORVANE::QZkCMenu* helpMenu() const { return help_menu.get(); }
    // The entry carrying `data` (the help submenu's own entry for MENU_HELP_DATA_HELP_CENTER).
    QAction* entry(ORVANE::MHD data) const;
    // A toggle whose property fcitx did not register is shown dimmed and does nothing.
    void setEntryEnabled(ORVANE::MHD data, bool enabled);
    // The launcher behind a program entry (settings, wizard, symbols), or null.
    ProgramLauncher* launcher(ORVANE::MHD data) const;
    QWidget* feedbackDialog() const { return usr_callback_dlg.get(); }

signals:
    void zkFcitxChttrans();
    void zkFcitxFullwidth();
    void zkFcitxZHEN();
    void zkFcitxStatusBarState();

public slots:
    void onTaskBoxContextMenuFullwidthEvent(ORVANE::IME_SBST state);
    void onTaskBoxContextMenuZhEnEvent(ORVANE::IME_SBST state);
    void onTaskBoxContextMenuJianFanEvent(ORVANE::IME_SBST state);
    void onTaskBoxContextMenuStatusBarEvent(ORVANE::IME_SBST state);
    void onTaskBoxContextMenuTriggerEvent(bool checked);
    void onTaskBoxContextMenuHoveredEvent();
    void mouseLeaveEventMenu(QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createZkMenu();
    QAction* addEntry(ORVANE::QZkCMenu* menu, const QString& text, ORVANE::MHD data);
    // The image of an entry by its data and the current states; empty for entries without one.
    QString imageFor(int data, bool active) const;
    void setImage(QAction* entry, const QString& image);
    void paintMenuControl(int except);
    void openFeedbackDialog();

    ORVANE::QZkCMenu* pMenu;                      // child of this widget
    std::unique_ptr<ORVANE::QZkCMenu> help_menu;  // no parent
    ZkAboutDialog* about_dialog = nullptr;
    std::unique_ptr<QWidget> usr_callback_dlg;
    // Until the status bar reports: half width, Chinese punctuation, simplified output.
    ORVANE::IME_SBST m_statusBarStatus_cepun = ORVANE::IME_CHINA_TOKEN;
    ORVANE::IME_SBST m_statusBarStatus_fh = ORVANE::IME_BAN_JIAO;
    ORVANE::IME_SBST m_statusBarStatus_jf = ORVANE::IME_JIAN_METHOD;
    std::unique_ptr<ORVANE1::QTMyIconStyle> m_pMyStyle;
    ProgramLauncher* gQProcessSet;  // children of this widget
    ProgramLauncher* gQProcessWizard;
    ProgramLauncher* gQProcessSymbols;
};

#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <utility>
#include <memory>

#include "KimpanelProperty.h"
#include "OrvaneCommon.h"
#include "TextAttribute.h"

class FramelessDrag;
class PanelAgent;
class ProgramLauncher;
class QPushButton;
class ZkAboutDialog;
class ZkMenu;
class ZkVoiceDialog;

namespace Ui {
class zkstatusdialog;
}

// The floating status bar: a row of mode buttons that show the states fcitx registers and flip
// them by asking fcitx to trigger the matching property (the bar follows fcitx's next
// registration, never its own click). It owns its context menu, the voice window and the about
// dialog, and starts the handwriting program.
class zkstatusdialog : public QDialog {
    Q_OBJECT

public:
    explicit zkstatusdialog(QWidget* parent = nullptr);
    ~zkstatusdialog() override;

    void setPanelAgent(PanelAgent* agent);
    // Shows the bar unless the user hid it through its property; the rectangle is not used.
    void showStatusDlg(const QRect& rect);
    void hiddenStatusDlg();
    void invokeShowMenu();
    void invokeMsgToFcitx(const QString& key);

    ZkMenu* statusMenu() const { return menu.get(); }
    ZkVoiceDialog* voiceDialog() const { return voice_dialog.get(); }
    ZkAboutDialog* aboutDialog() const { return about_dialog.get(); }
    ProgramLauncher* handwritingLauncher() const { return gQProcessHandwrite; }
    bool statusBarWanted() const { return m_showStatusBarFlags; }

signals:
    void invokeFullwidthSignals(ORVANE::IME_SBST state);
    void invokeZhEnTokenSignals(ORVANE::IME_SBST state);
    void invokeStatusBarSignals(ORVANE::IME_SBST state);
    void invokeJianFanSignals(ORVANE::IME_SBST state);

public slots:
    void registerProperties(const QList<KimpanelProperty>& props);
    void updateProperty(const KimpanelProperty& prop);
    void updateAux(const QString& text, const QList<TextAttribute>& attr);
    void zkRecordVoiceWorking();
    void __zkFcitxChttrans();
    void __zkFcitxFullwidth();
    void __zkFcitxZHENToken();
    void __zkFcitxStatusBarState();
    void on_ZkLogo_customContextMenuRequested(const QPoint& pos);
    void on_WuPinChgBtn_customContextMenuRequested(const QPoint& pos);
    void on_CNChgBtn_customContextMenuRequested(const QPoint& pos);
    void on_FHChgBtn_customContextMenuRequested(const QPoint& pos);
    void on_CEPunBtn_customContextMenuRequested(const QPoint& pos);
    void on_MicrVoiceBtn_customContextMenuRequested(const QPoint& pos);
    void on_HandWritingBtn_customContextMenuRequested(const QPoint& pos);
    void on_QSPinBtn_customContextMenuRequested(const QPoint& pos);
    void on_JFLanBtn_customContextMenuRequested(const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyProperty(const KimpanelProperty& prop);
    // Enables the buttons and menu entries whose property the last registration carried.
    void updateAvailability();
    void leftClick(QObject* target);
    void paintStatusBarControl(const QWidget* hovered);
    void paintUnderMouse();
    QString imageFor(const QPushButton* button, bool active) const;
    QList<QPushButton*> stateButtons() const;
    QList<QPushButton*> allButtons() const;
    // The buttons that trigger (or need) a property of fcitx, with its key.
    QList<std::pair<QPushButton*, const char*>> propertyButtons() const;

    std::unique_ptr<Ui::zkstatusdialog> ui;
    std::unique_ptr<ZkMenu> menu;
    std::unique_ptr<ZkVoiceDialog> voice_dialog;
    std::unique_ptr<ZkAboutDialog> about_dialog;
    PanelAgent* m_agent = nullptr;
    FramelessDrag* m_drag;  // child of this dialog: drags it by any button or its background
    bool m_leftbtn_keydown = false;
    bool m_showStatusBarFlags = true;
    // fcitx left the bus; the bar stays hidden until it registers this product's input method.
    bool m_fcitxGone = false;
    QSet<QString> m_registeredKeys;
    // Until fcitx registers: Chinese punctuation and input, half width, full pinyin,
    // simplified output, the pinyin scheme.
    ORVANE::IME_SBST m_statusBarStatus_cepun = ORVANE::IME_CHINA_TOKEN;
    ORVANE::IME_SBST m_statusBarStatus_cn = ORVANE::IME_CHINA_INPUT;
    ORVANE::IME_SBST m_statusBarStatus_fh = ORVANE::IME_BAN_JIAO;
    ORVANE::IME_SBST m_statusBarStatus_qs = ORVANE::IME_QUAN_PIN_MOTHOD;
    ORVANE::IME_SBST m_statusBarStatus_jf = ORVANE::IME_JIAN_METHOD;
    ORVANE::IME_SBST m_statusBarStatus_wubi = ORVANE::IME_INPUT_PINYI;
    ProgramLauncher* gQProcessHandwrite;  // child of this dialog
};

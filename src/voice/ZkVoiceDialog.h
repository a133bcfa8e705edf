#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <memory>

#include "KimpanelLookupTable.h"
#include "QZkCMenu.h"

class FramelessDrag;
class QAction;
class QMovie;
class TipWidget;

namespace Ui {
class ZkVoiceDialog;
}

// The voice-input window: a record button, an animation while fcitx recognises, the speaking
// hint and the language choice. It records nothing itself: the record button asks the status
// bar to trigger fcitx's voice property, and the state comes back as that property's label.
class ZkVoiceDialog : public QDialog {
    Q_OBJECT

public:
    explicit ZkVoiceDialog(QWidget* parent = nullptr);
    ~ZkVoiceDialog() override;

    // Re-reads the state and the stored language, then shows the window.
    void __showVoiceDialogWindow();
    // Stops a running recognition, then hides the window.
    void __hiddenVoiceDialogWindow();
    // Applies the label of fcitx's voice property.
    void updateRecordVioceStatus(const QString& label);

    bool isRecordRunning() const { return m_bRecordRunning; }
    int language() const { return m_fanyan_flag; }
    ORVANE::QZkCMenu* languageMenu() const { return lan_menu.get(); }
    TipWidget* tipWidget() const { return m_tipWidget.get(); }
    QMovie* movie() const { return movie_; }

signals:
    void zkRecordVoice();
    void invokeLangChg();

public slots:
    void updateSpotRect(int x, int y, int w, int h);
    void updateLookupTableFull(const KimpanelLookupTable& table, int cursor, int layout);
    void popmenu();
    void on_VicCloseBtn_clicked();
    void onTaskBoxContextLanguageTriggerEvent(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initVoiceMenuSetting();
    void initVoiceStatus();
    void setFanYanFlag(int number);
    void markLanguage(QAction* entry);
    void stopMovie();
    void showIdle();
    // The hint and the animation of the recognition state; the animation runs only while
    // the window is on screen.
    void showRecognitionState();
    // Asks fcitx once to stop the running recognition: every further toggle before fcitx
    // reports "voiceidle" would start it again.
    void stopRecognition();

    std::unique_ptr<Ui::ZkVoiceDialog> ui;
    std::unique_ptr<ORVANE::QZkCMenu> lan_menu;
    QMovie* movie_ = nullptr;  // child of this dialog
    FramelessDrag* m_drag;     // child of this dialog
    // Read once: the window is repainted under every frame of the recognition animation.
    QPixmap m_background;
    bool m_left_key_down = false;
    int m_fanyan_flag = 1;
    int voice_stat = 1;
    bool m_bRecordRunning = false;
    bool m_stopSent = false;  // the running recognition was asked to stop
    std::unique_ptr<TipWidget> m_tipWidget;
};

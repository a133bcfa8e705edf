#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <memory>

#include "OrvaneCommon.h"

namespace Ui {
class ZkAboutDialog;
}

// The versions of the input method and its engines, a visit-us link and the agreement links,
// all from section "aboutime" of the panel's configuration file, read once at construction.
// Hidden, never destroyed, when the user closes it.
class ZkAboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit ZkAboutDialog(QWidget* parent = nullptr,
                           const QString& configFile = ORVANE::ime_config);
    ~ZkAboutDialog() override;

    // Centres the window on the available area of the default screen and shows it.
    void showPos();

public slots:
    void updateVersionInfo(ORVANE::ADV kind, const QString& text);
    void openUserProtocol(const QString& link);
    void openVisitUsHtml(const QString& link);
    void on_CheckUpdate_clicked();
    void cancelAboutDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void readConfig(const QString& configFile);
    static void openLink(const QString& link);

    std::unique_ptr<Ui::ZkAboutDialog> ui;
    QPixmap m_background;  // read once: the window is repainted whenever its text changes
    QString m_update_url;
};

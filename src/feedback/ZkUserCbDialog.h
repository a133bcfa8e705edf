#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <memory>

#include "OrvaneCommon.h"

class QTimer;
class UploadUserCallbackMsg;
class WaitWidget;

namespace Ui {
class ZkUserCbDialog;
}

// The feedback form: description, problem type, contact and attachments; submitting uploads
// the report (blocking the GUI thread for the transfer) behind a busy indicator and shows the
// outcome in a confirmation box. The form keeps its content after any outcome.
class ZkUserCbDialog : public QDialog {
    Q_OBJECT

public:
    // `configFile` and `endpoint` are handed to each upload.
    explicit ZkUserCbDialog(QWidget* parent = nullptr,
                            const QString& configFile = ORVANE::ime_config,
                            const QString& endpoint = ORVANE::onlineUserCallbackURL);
    ~ZkUserCbDialog() override;

    // How long a submission may wait for its upload to begin (20 s).
    void setUploadTimeOut(int ms) { m_uploadTimeOutMs = ms; }

    // Connected by hand (not by name) to the pool task, the upload and the time-out timer.
    void ProblemDescEdit_textChanged();
    void on_triggerUserCBupLoad();
    void on_userCallbackCB(const QString& code);
    void on_Timeout_timeout();

public slots:
    void on_AddAppendixBtn_clicked();
    void on_ProblemSubmitBtn_clicked();
    void on_TelphoneEdit_textChanged(const QString& text);
    void on_fujianEdit_textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the file picker; the picked paths joined by ";", or empty when cancelled.
    QString retieveFileList();
    void initalizeTimeout();
    void closeWidgetWnd();
    void setSubmitEnabled(bool enabled);
    void showResult(const QString& message);

    std::unique_ptr<Ui::ZkUserCbDialog> ui;
    bool m_left_key_down = false;
    QPoint m_startPoint;
    QPoint m_windowPoint;
    std::unique_ptr<UploadUserCallbackMsg> ucb;
    std::unique_ptr<WaitWidget> wg;
    QTimer* timer = nullptr;  // child of this dialog while a submission is under way
    QString m_configFile;
    QString m_endpoint;
    int m_uploadTimeOutMs = 20000;
};

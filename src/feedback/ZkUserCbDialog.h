#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "OrvaneCommon.h"

class QTimer;
class WaitWidget;

namespace Ui {
class ZkUserCbDialog;
}

// The feedback form: description, problem type, contact and attachments; submitting uploads
// the report on a pool thread behind a busy indicator and shows the outcome in a confirmation
// box, and which attachments did not go with it. The form keeps its content after any outcome.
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

    // Connected by hand (not by name) to the upload task and the time-out timer.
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

private:
    // Runs the file picker; the picked paths, or none when cancelled.
    QStringList retieveFileList();
    void initalizeTimeout();
    void closeWidgetWnd();
    void setSubmitEnabled(bool enabled);
    void showResult(const QString& message);
    static QString fileLines(const QStringList& paths);

    std::unique_ptr<Ui::ZkUserCbDialog> ui;
    // Set when the submission under way no longer wants its outcome (time-out, closing); each
    // submission has its own, shared with its upload task.
    std::shared_ptr<std::atomic_bool> m_abandoned;
    QStringList m_leftOut;  // of the submission under way
    std::unique_ptr<WaitWidget> wg;
    QTimer* timer = nullptr;  // child of this dialog while a submission is under way
    QString m_configFile;
    QString m_endpoint;
    int m_uploadTimeOutMs = 20000;
};

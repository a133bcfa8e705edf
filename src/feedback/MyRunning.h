#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

// One submitted report as the form held it when it was submitted.
struct FeedbackForm {
    QString type;  // index of the problem type, as decimal text
    QString desc;
    QString contact;
    QStringList attachments;
};

// A pool task that uploads one report off the GUI thread: reading the attachments, packing and
// the HTTP transfer (bounded by the client's time limits) all run here, and the outcome goes
// out through the signals, which the dialog receives queued. Once `abandoned` is set (the
// dialog timed out or closed), a task that has not yet begun sends nothing and a transfer under
// way is cut short.
class MyRunning : public QObject, public QRunnable {
    Q_OBJECT

public:
    MyRunning(FeedbackForm form, QString configFile, QString endpoint,
              std::shared_ptr<const std::atomic_bool> abandoned);
    void run() override;

signals:
    // The upload's own signals, passed on from the pool thread.
    void attachmentsLeftOut(const QStringList& paths);
    void userCallbackCB(const QString& code);
    // The task is done, whether or not it uploaded.
    void finished();

private:
    FeedbackForm m_form;
    QString m_configFile;
    QString m_endpoint;
    std::shared_ptr<const std::atomic_bool> m_abandoned;
};

#pragma once
// One feedback report: built from the filled-in form, packed (serialised, gzipped, scrambled),
// checked against the size limit of the configuration file, posted to the endpoint, and its
// answer's result code reported through userCallbackCB.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "OrvaneCommon.h"

class Param;
class ReportAttachments;
class ZkHttpRequest;

class UploadUserCallbackMsg : public QObject {
    Q_OBJECT

public:
    // `configFile` and `endpoint` are the installed ones unless a test points elsewhere.
    explicit UploadUserCallbackMsg(QObject* parent = nullptr,
                                   const QString& configFile = ORVANE::ime_config,
                                   const QString& endpoint = ORVANE::onlineUserCallbackURL);
    ~UploadUserCallbackMsg() override;

    // `title` is the problem type as decimal text, `append` the attachment paths. Blocks for
    // the whole transfer. Returns -1 when the attachments or the packed report exceed the
    // configured limit (nothing is sent, the code is "111111"), 0 otherwise; userCallbackCB
    // has been emitted exactly once before it returns, after attachmentsLeftOut when listed
    // files were not sent.
    int sendUserCallbackMsg(const QString& title, const QString& desc, const QString& telephone,
                            const QStringList& append);

    // Ends the transfer early once `*flag` is true; see ZkHttpRequest::setAbortFlag.
    void setAbortFlag(const std::atomic_bool* flag);

    // gzip, then scramble with `key` and the length of the gzip stream.
    static QByteArray requestEncrypt(const QByteArray& data, const QString& key);
    // Reads the attachments, `budget` bytes in all: pictures become appendImages and add code
    // 2, the archive becomes extralogs; a file that cannot be read is left out. False when the
    // files hold more than the budget (they grew since they were measured).
    static bool setUserCallbackParms(Param* params, ReportAttachments* attachments, qint64 budget,
                                     QSet<int>* mode);
    // The codes in ascending order, joined by ","; nothing for an empty list.
    static void modeListToQString(QList<int> list, Param* params);

signals:
    void userCallbackCB(const QString& code);
    // Listed paths that the report went without (not of a sent kind, not a regular file,
    // unreadable, or an archive replaced by a later one).
    void attachmentsLeftOut(const QStringList& paths);

private:
    // Logs that `what` of `size` bytes cannot be sent within `limit` and answers "too large".
    int refuseTooLarge(const char* what, qint64 size, qint64 limit);

    QString m_curr_time;  // stamp of the upload under way ("yyyyMMddhhmmsszzz"), its key base
    std::unique_ptr<ZkHttpRequest> m_pHttpRequest;
    QString m_configFile;
    QString m_endpoint;
};

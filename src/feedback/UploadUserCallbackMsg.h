#pragma once
// One feedback report: built from the filled-in form, packed (serialised, gzipped, scrambled),
// checked against the size limit of the configuration file, posted to the endpoint, and its
// answer's result code reported through userCallbackCB.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "OrvaneCommon.h"

class Param;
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
    // the whole transfer. Returns -1 when the packed report exceeds the configured limit
    // (nothing is sent, the code is "111111"), 0 otherwise; userCallbackCB has been emitted
    // exactly once before it returns.
    int sendUserCallbackMsg(const QString& title, const QString& desc, const QString& telephone,
                            const QStringList& append);

    // gzip, then scramble with `key` and the length of the gzip stream.
    static QByteArray requestEncrypt(const QByteArray& data, const QString& key);
    // Pictures (".png", ".jpeg", ".bmp") become appendImages and add code 2; the last archive
    // (".zip", ".rar") becomes extralogs. Other or missing files are skipped.
    static void setUserCallbackParms(Param* params, const QStringList& append, QSet<int>* mode);
    // The codes in ascending order, joined by ","; nothing for an empty list.
    static void modeListToQString(QList<int> list, Param* params);

signals:
    void userCallbackCB(const QString& code);

private:
    QString m_curr_time;  // stamp of the upload under way ("yyyyMMddhhmmsszzz"), its key base
    std::unique_ptr<ZkHttpRequest> m_pHttpRequest;
    QString m_configFile;
    QString m_endpoint;
};

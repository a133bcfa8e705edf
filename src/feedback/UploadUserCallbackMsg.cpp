/*
 * Builds one feedback request from the filled-in form, attaches files within the configured size
 * limit, packs it, posts it synchronously and reports the server's result code.
 * sendUserCallbackMsg reads the usercallback section of the configuration file and sets
 * m_curr_time, which goes into the URL and also keys both the packing of the request and the
 * unpacking of the answer. It then fills the protobuf base and param blocks and hands the
 * attachments to setUserCallbackParms with the whole limit as budget. Size is checked three times:
 * the measured files, the bytes actually read, and the packed body. Every return path emits
 * userCallbackCB exactly once.
 */
#include "UploadUserCallbackMsg.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <climits>

#include "FeedbackAnswer.h"
#include "ImeGetMac.h"
#include "IniFile.h"
#include "Lumo_Log.h"
#include "OrvaneHelpers.h"
#include "ReportAttachments.h"
#include "UserCallbackMsg.pb.h"
#include "ZkHttpRequest.h"

namespace {

// Every configuration value used here is read from this one section.
const char kSection[] = "usercallback";
// Entries of the mode list: 0 is added when a description is given, and 2 when at least one
// picture is read.
constexpr int kCodeInfo = 0;
constexpr int kCodePicture = 2;

// Every text field of the request passes through this, because the protobuf setters take
// std::string.
std::string utf8(const QString& text) {
    return ORVANE::qStringToBytes(text).toStdString();
}

}  // namespace

UploadUserCallbackMsg::UploadUserCallbackMsg(QObject* parent, const QString& configFile,
                                             const QString& endpoint)
    : QObject(parent),
      m_pHttpRequest(std::make_unique<ZkHttpRequest>()),
      m_configFile(configFile),
      m_endpoint(endpoint) {
    // The URL is left empty because sendUserCallbackMsg sets a fresh one for each report with
    // resetUrl. Init also runs libcurl's global initialisation and creates the easy handle.
    m_pHttpRequest->Init("");
}

UploadUserCallbackMsg::~UploadUserCallbackMsg() = default;

void UploadUserCallbackMsg::setAbortFlag(const std::atomic_bool* flag) {
    m_pHttpRequest->setAbortFlag(flag);
}

// Compression comes first and scrambling second, so the receiver has to undo them in the reverse
// order. The key passed by sendUserCallbackMsg is m_curr_time, the same stamp that is sent as the
// t parameter of the URL.
QByteArray UploadUserCallbackMsg::requestEncrypt(const QByteArray& data, const QString& key) {
    QByteArray packed = ORVANE::gZlibCompress(data);
    return ORVANE::xOrEncrypt(packed, key);
}

// Each read is given only the budget that is left. For example, with a limit of 102400 bytes, a
// 60000-byte picture leaves 42400, so a following file that has grown to 50000 comes back TooLarge
// and the whole call fails. An unreadable file is only recorded through leaveOut and skipped.
bool UploadUserCallbackMsg::setUserCallbackParms(Param* params, ReportAttachments* attachments,
                                                 qint64 budget, QSet<int>* mode) {
    for (const ReportAttachments::File& file : attachments->files()) {
        QByteArray bytes;
        switch (ORVANE::readRegularFile(file.path, budget, &bytes)) {
            case ORVANE::FileRead::Read:
                break;
            case ORVANE::FileRead::TooLarge:
                LUMO_WARN("UploadUserCallbackMsg::setUserCallbackParms | %s grew past the limit",
                          file.path.toUtf8().constData());
                return false;
            default:
                LUMO_WARN("UploadUserCallbackMsg::setUserCallbackParms | cannot read %s",
                          file.path.toUtf8().constData());
                attachments->leaveOut(file.path);
                continue;
        }
        budget -= bytes.size();
        if (file.kind == AttachmentKind::Picture) {
            params->add_appendimages(bytes.constData(), static_cast<size_t>(bytes.size()));
            mode->insert(kCodePicture);
        } else {
            params->set_extralogs(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
    }
    return true;
}

// The list is taken by value so it can be sorted in place; QSet::values has no fixed order. For
// example, {2, 0} becomes "0,2". An empty list leaves mode unset.
void UploadUserCallbackMsg::modeListToQString(QList<int> list, Param* params) {
    if (list.isEmpty())
        return;
    std::sort(list.begin(), list.end());
    QStringList codes;
    for (int code : list)
        codes << QString::number(code);
    params->set_mode(utf8(codes.join(QLatin1Char(','))));
}

// Returns -1 so that callers can return its result directly.
int UploadUserCallbackMsg::refuseTooLarge(const char* what, qint64 size, qint64 limit) {
    LUMO_WARN(
        "UploadUserCallbackMsg::sendUserCallbackMsg | %s of %lld bytes over the limit of %lld",
        what, static_cast<long long>(size), static_cast<long long>(limit));
    emit userCallbackCB(QString::fromLatin1(kFeedbackTooLarge));
    return -1;
}

int UploadUserCallbackMsg::sendUserCallbackMsg(const QString& title, const QString& desc,
                                               const QString& telephone,
                                               const QStringList& append) {
    inifile::IniFile ini;
    // A failed load is only logged. Every value then falls back to its default: empty strings, and
    // a maxPkgSize of 0. A limit of 0 refuses any attachment of non-zero size.
    if (ini.Load(m_configFile.toStdString()) != inifile::RET_OK)
        LUMO_WARN("UploadUserCallbackMsg::sendUserCallbackMsg | cannot read %s: %s",
                  qPrintable(m_configFile), ini.GetErrMsg().c_str());
    auto text = [&ini](const char* key) {
        std::string value;
        ini.GetStringValueOrDefault(kSection, key, &value, std::string());
        return value;
    };
    // The value is in KiB and is multiplied by 1024 below. For example, 2048 gives a limit of
    // 2097152 bytes.
    int maxPkgSize = 0;
    ini.GetIntValueOrDefault(kSection, "maxPkgSize", &maxPkgSize, 0);

    const QDateTime now = QDateTime::currentDateTime();
    // The stamp has millisecond resolution and is replaced on every call.
    m_curr_time = now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString url = QStringLiteral("%1?c=%2&v=%3&t=%4")
                            .arg(m_endpoint, QString::fromStdString(text("command")),
                                 QString::fromStdString(text("pversion")), m_curr_time);

    // clearHeader also empties the remembered content type. Because of that, setContentType
    // further down appends its line again instead of skipping it as a repeat.
    m_pHttpRequest->clearHeader();
    m_pHttpRequest->resetUrl(url.toUtf8().constData());

    FeedbackRequest request;
    CommonRequest* base = request.mutable_base();
    const std::string appId = text("appid"), pkgName = text("pkgName"), version = text("version"),
                      osid = text("osid"), df = text("df");
    if (!appId.empty())
        base->set_appid(appId);
    if (!pkgName.empty())
        base->set_pkgname(pkgName);
    if (!version.empty())
        base->set_version(version);
    base->set_time(utf8(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    if (!osid.empty())
        base->set_osid(osid);
    if (!df.empty())
        base->set_df(df);
    const std::string mac = ime_getmac();
    if (!mac.empty())
        base->set_imei(mac);

    Param* params = request.mutable_param();
    QSet<int> mode;
    if (!title.isEmpty())
        params->set_type(utf8(title));
    if (!telephone.isEmpty())
        params->set_contact(utf8(telephone));
    if (!desc.isEmpty()) {
        mode.insert(kCodeInfo);
        params->set_info(utf8(desc));
    }

    // Files are measured before anything is read: a report whose attachments alone exceed the
    // limit cannot be sent, and none of it is read.
    const qint64 limit = static_cast<qint64>(maxPkgSize) * 1024;
    // Paths are filtered and measured here, before any file is opened.
    ReportAttachments attachments(append);
    if (attachments.totalSize() > limit)
        return refuseTooLarge("attachments", attachments.totalSize(), limit);
    if (!setUserCallbackParms(params, &attachments, limit, &mode)) {
        // It has said which file passed the limit as it was read.
        emit userCallbackCB(QString::fromLatin1(kFeedbackTooLarge));
        return -1;
    }
    // This must run after setUserCallbackParms, since that call is what adds code 2 for pictures.
    modeListToQString(mode.values(), params);

    const size_t size = request.ByteSizeLong();
    if (size > static_cast<size_t>(INT_MAX)) {
        // Beyond what one buffer holds, and far beyond any limit.
        LUMO_ERROR("UploadUserCallbackMsg::sendUserCallbackMsg | report of %zu bytes", size);
        emit userCallbackCB(QString::fromLatin1(kFeedbackTooLarge));
        return -1;
    }
    // The cast to int holds because of the INT_MAX check just above.
    QByteArray serialised(static_cast<int>(size), Qt::Uninitialized);
    request.SerializeToArray(serialised.data(), serialised.size());
    const QByteArray packed = requestEncrypt(serialised, m_curr_time);

    // The packed body is checked against the same limit, because the text fields and protobuf
    // framing add to the file bytes.
    if (packed.size() > limit)
        return refuseTooLarge("packed report", packed.size(), limit);
    // Emitted before the transfer, so listeners receive it ahead of userCallbackCB.
    if (!attachments.leftOut().isEmpty())
        emit attachmentsLeftOut(attachments.leftOut());

    m_pHttpRequest->setContentType("Content-Type:application/protobuf");
    m_pHttpRequest->setBody(packed.constData(), packed.size());
    void* data = nullptr;
    int64_t dataLen = 0;
    int32_t status = 0;
    // The HTTP status is not examined. On any failure, data stays null and received is empty, and
    // the outcome is whatever unpackFeedbackAnswer makes of that.
    m_pHttpRequest->httpPerform(&data, &dataLen, &status);
    // The handle kept only a pointer into packed, which goes out of scope when this method
    // returns.
    m_pHttpRequest->resetBody();

    // No answer of use is bigger than a QByteArray can hold.
    const QByteArray received =
        data != nullptr && dataLen <= INT_MAX
            ? QByteArray(static_cast<const char*>(data), static_cast<int>(dataLen))
            : QByteArray();
    const FeedbackAnswer answer = unpackFeedbackAnswer(received, m_curr_time);
    // The server's texts are quoted, never trusted to be one tidy line.
    const std::string retCode = loggable(answer.retCode);
    if (answer.retCode != kFeedbackAccepted)
        LUMO_ERROR("UploadUserCallbackMsg::requestFinished | retcode : %s , error desc %s",
                   retCode.c_str(), loggable(answer.desc).c_str());
    else
        LUMO_DEBUG("UploadUserCallbackMsg::requestFinished | retcode : %s", retCode.c_str());
    // Releases the buffer that httpPerform allocated and handed over.
    if (data != nullptr)
        ZkHttpRequest::httpFree(data);

    // The retCode is emitted whether or not it means acceptance; the receiver compares it.
    emit userCallbackCB(ORVANE::bytesToQString(QByteArray::fromStdString(answer.retCode)));
    return 0;
}

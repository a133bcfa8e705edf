#include "MyRunning.h"

#include <utility>

#include "Lumo_Log.h"
#include "UploadUserCallbackMsg.h"

MyRunning::MyRunning(FeedbackForm form, QString configFile, QString endpoint,
                     std::shared_ptr<const std::atomic_bool> abandoned)
    : m_form(std::move(form)),
      m_configFile(std::move(configFile)),
      m_endpoint(std::move(endpoint)),
      m_abandoned(std::move(abandoned)) {}

void MyRunning::run() {
    if (m_abandoned->load()) {
        LUMO_WARN("MyRunning::run | submission abandoned before its upload began, not sent");
    } else {
        // Made, used and destroyed on this thread.
        UploadUserCallbackMsg upload(nullptr, m_configFile, m_endpoint);
        // Nobody waits for the outcome any more: the transfer need not run to its time limit.
        upload.setAbortFlag(m_abandoned.get());
        connect(&upload, &UploadUserCallbackMsg::attachmentsLeftOut, this,
                &MyRunning::attachmentsLeftOut, Qt::DirectConnection);
        connect(&upload, &UploadUserCallbackMsg::userCallbackCB, this, &MyRunning::userCallbackCB,
                Qt::DirectConnection);
        upload.sendUserCallbackMsg(m_form.type, m_form.desc, m_form.contact, m_form.attachments);
    }
    emit finished();
}

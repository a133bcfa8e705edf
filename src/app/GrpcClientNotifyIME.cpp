/*
 * Receives messages from the engine link. It turns only the engine's "imeSelect" notification into
 * a call to the controller's onIMESelect. Every other notification is dropped, and every response
 * is just logged as a warning.
 */
#include "GrpcClientNotifyIME.h"

#include "ImeGrpcClientMgr.h"
#include "Lumo_Log.h"
#include "MainController.h"

namespace {
const char kEngineName[] = "lumoime";
const char kSelectCommand[] = "imeSelect";
const char kSelectKey[] = "select";
}  // namespace

GrpcClientNotifyIME::GrpcClientNotifyIME(MainController* ctrl) : ctrl_(ctrl) {}

GrpcClientNotifyIME::~GrpcClientNotifyIME() {
    stop();
}

// Detaches from the link manager so that no more messages reach this object; the destructor does
// the same.
void GrpcClientNotifyIME::stop() {
    ImeGrpcClientMgr::instance()->removeNotify(this);
}

// Runs on the link's dispatcher thread, so onIMESelect is called there too, not on the GUI thread.
// Both the sender name and the command must match exactly.
void GrpcClientNotifyIME::onNotify(ImeParamsBody& body) {
    if (body.clientname != kEngineName || body.command != kSelectCommand)
        return;
    const auto select = body.params.find(kSelectKey);
    if (select == body.params.end()) {
        // Without the value the message says nothing about selection: leave serving as it is.
        LUMO_WARN("GrpcClientNotifyIME::onNotify | peername:%s, cmd:%s without \"select\", ignored",
                  body.clientname.c_str(), body.command.c_str());
        return;
    }
    // Only the exact text "true" selects; anything else ("TRUE", "1", ...) deselects.
    if (ctrl_)
        ctrl_->onIMESelect(select->second == "true");
    // data is printed as a C string, so the log shows the payload only up to its first NUL byte.
    LUMO_INFO("GrpcClientNotifyIME::onNotify | peername:%s, cmd:%s str:%s", body.clientname.c_str(),
              body.command.c_str(), body.data.c_str());
}

// Any response is logged at warning level, whatever its errcode, and nothing else happens with it.
void GrpcClientNotifyIME::onResponse(ImeParamsBody& body) {
    LUMO_WARN("GrpcClientNotifyIME::onResponse | peername:%s, cmd:%s, errcode: %d, errStr: %s",
              body.clientname.c_str(), body.command.c_str(), body.errcode, body.errstr.c_str());
}

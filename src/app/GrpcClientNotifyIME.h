#pragma once
// The panel's receiver of engine messages: the engine's "imeSelect" notification switches
// serving on and off; answers to the panel's own requests are only logged.

#include "ImeGrpcClientMgrI.h"

class MainController;

class GrpcClientNotifyIME : public GrpcClient::GrpcClientNotify {
public:
    explicit GrpcClientNotifyIME(MainController* ctrl);
    // Unregisters from the engine link, so that no message arrives once this object is gone.
    ~GrpcClientNotifyIME();
    // Unregisters now: call before the controller goes, since the link outlives both.
    void stop();
    GrpcClientNotifyIME(const GrpcClientNotifyIME&) = delete;
    GrpcClientNotifyIME& operator=(const GrpcClientNotifyIME&) = delete;

    // Both run on the engine link's dispatcher thread, never on the GUI thread.
    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

private:
    MainController* ctrl_;
};

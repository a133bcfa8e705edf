#pragma once
// The panel's handles on the engine link: the client manager and the receiver interface.

#include <string>

#include "ImeGrpcParamsBody.h"

namespace GrpcClient {

// Receives every message from the engine on the link's dispatcher thread (never the GUI thread).
class GrpcClientNotify {
public:
    virtual void onNotify(ImeParamsBody& body) = 0;
    virtual void onResponse(ImeParamsBody& body) = 0;

protected:
    ~GrpcClientNotify() = default;
};

class ImeGrpcClientMgrI {
public:
    // Adds a named session; the link connects it in the background.
    virtual void NewGrpcClient(const std::string& name) = 0;
    // Starts the link's threads. Called once.
    virtual void GlobalInitalizeGrpc() = 0;
    // Queues a body for the session named by its clientname; never blocks.
    virtual int AsyncSendData(ImeParamsBody& body) = 0;
    // Adds a receiver; it must outlive the link.
    virtual void setNotify(GrpcClientNotify* notify) = 0;
    virtual void RemoveGrpcClient(const std::string& name) = 0;

protected:
    ~ImeGrpcClientMgrI() = default;
};

ImeGrpcClientMgrI* GetImeGrpcClientMgrI();

}  // namespace GrpcClient

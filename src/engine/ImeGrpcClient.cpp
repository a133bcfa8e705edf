#include "ImeGrpcClient.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include <grpc/grpc.h>

#include "ImeGrpcClientMgr.h"
#include "ImeParamWire.h"
#include "Lumo_Log.h"

namespace {
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

int64_t ImeGrpcClient::steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ImeGrpcClient::ImeGrpcClient(const std::string& clientname)
    : bRun(true), m_bConnected(false), m_start(0), m_clientname(clientname) {
    LUMO_FUNC_TRACER("ImeGrpcClient::ImeGrpcClient");
}

ImeGrpcClient::~ImeGrpcClient() {
    LUMO_FUNC_TRACER("ImeGrpcClient::~ImeGrpcClient");
    DestroyGrpcSession();
    bRun = false;
    m_bConnected = false;
}

int ImeGrpcClient::CreateGrpcSession(const std::string& target) {
    LUMO_FUNC_TRACER("ImeGrpcClient::CreateGrpcSession");
    if (cr)
        return -1;  // one stream per session
    _channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    gpr_timespec deadline;
    deadline.tv_sec = 1;
    deadline.tv_nsec = 0;
    deadline.clock_type = GPR_TIMESPAN;
    if (!_channel->WaitForConnected(deadline))
        return -1;
    stub_ = Ime::Ime::NewStub(_channel);
    cr = stub_->createRec(&context);
    // Mark the session connected before the reader starts: a stream that ends at once must
    // leave the session unconnected, not have its end overwritten by this flag.
    m_start = nowMs();
    m_bConnected = true;
    m_asyncCallbackThd = std::make_shared<std::thread>(&ImeGrpcClient::AsyncCompleteRpc, this);
    return 0;
}

bool ImeGrpcClient::AsyncSendData(ImeParamsBody& body) {
    if (!bRun || !m_bConnected)
        return false;
    Ime::ImeParam msg;
    ImeWire::toWire(body, &msg);
    const bool ok = cr->Write(msg);
    if (ok) {
        LUMO_INFO("ImeGrpcClient::AsyncSendData | clientname:%s, cmd:%s", body.clientname.c_str(),
                  body.command.c_str());
    }
    return ok;
}

void ImeGrpcClient::DestroyGrpcSession() {
    LUMO_FUNC_TRACER("ImeGrpcClient::DestroyGrpcSession");
    context.TryCancel();
    if (m_asyncCallbackThd && m_asyncCallbackThd->joinable()) {
        m_asyncCallbackThd->join();
        m_asyncCallbackThd.reset();
    }
}

long ImeGrpcClient::getStartTime() const {
    return static_cast<long>(m_start.load());
}

std::string ImeGrpcClient::getClientname() const {
    return m_clientname;
}

bool ImeGrpcClient::isConnected() {
    return m_bConnected;
}

void ImeGrpcClient::AsyncCompleteRpc() {
    LUMO_FUNC_TRACER("ImeGrpcClient::AsyncCompleteRpc");
    try {
        while (bRun) {
            Ime::ImeParam msg;
            const bool ok = cr->Read(&msg);
            LUMO_INFO(
                "ImeGrpcClient::AsyncCompleteRpc |succ:%d, clientname:%s, command:%s, "
                "errcode:%d, errstr:%s",
                ok ? 1 : 0, m_clientname.c_str(), msg.command().c_str(), msg.errcode(),
                msg.errstr().c_str());
            if (!ok) {
                std::printf("[AsyncCompleteRpc] rpc get data failed errorcode=%d,errorinfo=%s.",
                            msg.errcode(), msg.errstr().c_str());
                std::fflush(stdout);
                break;
            }
            // Heartbeats only prove the engine is alive; receivers never see them.
            if (msg.command() != "heartbeat") {
                ImeGrpcClientMgr::instance()->pushResult(ImeWire::fromWire(msg));
            }
            m_start = nowMs();
        }
    } catch (const std::exception& e) {
        LUMO_ERROR("ImeGrpcClient::AsyncCompleteRpc | exception:%s", e.what());
    }
    bRun = false;
    m_bConnected = false;
    // A read also fails on a message that does not parse, and the call then stays open: end it
    // before waiting for its status, or the wait lasts as long as the engine keeps the stream.
    // Our own status marks the failure as ours; a call the engine has already ended keeps the
    // engine's status.
    grpc_call_cancel_with_status(context.c_call(), GRPC_STATUS_INTERNAL, "unreadable message",
                                 nullptr);
    const grpc::Status status = cr->Finish();
    // The engine closing or aborting the stream lets the link reopen at once; anything else is
    // a failure, and a stream that keeps failing must not be reopened in a tight loop.
    if (!status.ok() && status.error_code() != grpc::StatusCode::CANCELLED)
        m_failedAt = steadyMs();
    LUMO_INFO("ImeGrpcClient::AsyncCompleteRpc | stream ended, code:%d, message:%s",
              static_cast<int>(status.error_code()), status.error_message().c_str());
    LUMO_WARN("ImeGrpcClient::AsyncCompleteRpc | thread exit");
}

int64_t ImeGrpcClient::failedAt() const {
    return m_failedAt;
}

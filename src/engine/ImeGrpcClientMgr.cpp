#include "ImeGrpcClientMgr.h"

#include <algorithm>
#include <chrono>

#include "ImeConfMgr.h"
#include "Lumo_Log.h"

namespace {
constexpr auto kSupervisionPeriod = std::chrono::milliseconds(100);
// How long a failed connect keeps a session waiting: the connect wait and one pause.
constexpr int64_t kRetryIntervalMs = 1100;
// Received bodies kept while nobody listens yet; the oldest go first beyond this.
constexpr size_t kMaxUnheard = 64;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

namespace GrpcClient {
ImeGrpcClientMgrI* GetImeGrpcClientMgrI() {
    return ImeGrpcClientMgr::instance();
}
}  // namespace GrpcClient

ImeGrpcClientMgr* ImeGrpcClientMgr::instance() {
    static ImeGrpcClientMgr mgr;
    return &mgr;
}

ImeGrpcClientMgr::ImeGrpcClientMgr() = default;

ImeGrpcClientMgr::~ImeGrpcClientMgr() {
    m_stop = true;
    // Null bodies wake the two consumers so that they can see the stop flag.
    queue_.enqueue(nullptr);
    response_queue.enqueue(nullptr);
    for (auto* t : {&m_supervisor, &m_sender, &m_dispatcher}) {
        if (t->joinable())
            t->join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imeGrpcCliMap.clear();
}

void ImeGrpcClientMgr::NewGrpcClient(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_imeGrpcCliMap.count(name) == 0)
        m_imeGrpcCliMap.emplace(name, std::make_shared<ImeGrpcClient>(name));
}

void ImeGrpcClientMgr::GlobalInitalizeGrpc() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_timeWheelObj.InitTimerWheel(1, 600, true);
    m_supervisor = std::thread(&ImeGrpcClientMgr::grpcClientHeartbeat, this);
    m_sender = std::thread(&ImeGrpcClientMgr::asyncDataProcess, this);
    m_dispatcher = std::thread(&ImeGrpcClientMgr::responseResultProc, this);
}

int ImeGrpcClientMgr::AsyncSendData(ImeParamsBody& body) {
    LUMO_WARN(
        "ImeGrpcClientMgr::AsyncSendData |  params.clientname:%s, params.command:%s, "
        "params.data:%s",
        body.clientname.c_str(), body.command.c_str(), body.data.c_str());
    queue_.enqueue(std::make_shared<ImeParamsBody>(body));
    return 0;
}

void ImeGrpcClientMgr::setNotify(GrpcClient::GrpcClientNotify* notify) {
    if (!notify)
        return;
    {
        std::lock_guard<std::mutex> lock(m_notifyMutex);
        notifiers_.push_back(notify);
    }
    response_queue.enqueue(nullptr);  // lets the dispatcher hand over what it held
}

void ImeGrpcClientMgr::removeNotify(GrpcClient::GrpcClientNotify* notify) {
    std::lock_guard<std::mutex> lock(m_notifyMutex);
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notify), notifiers_.end());
}

void ImeGrpcClientMgr::RemoveGrpcClient(const std::string& name) {
    if (name.empty())
        return;
    ImeGrpcClientPtr removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_imeGrpcCliMap.find(name);
        if (found != m_imeGrpcCliMap.end()) {
            removed = found->second;
            m_imeGrpcCliMap.erase(found);
        }
    }
    m_timeWheelObj.RemoveTask(name);
    // `removed` closes its stream here unless the sender still holds it.
}

void ImeGrpcClientMgr::pushResult(const ImeParamsBodyPtr& body) {
    if (body)
        response_queue.enqueue(body);
}

void ImeGrpcClientMgr::setTimings(int keepAliveDelay, int64_t staleLimitMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepAliveDelay = keepAliveDelay;
    m_staleLimitMs = staleLimitMs;
}

bool ImeGrpcClientMgr::hasKeepAlive(const std::string& name) {
    return m_timeWheelObj.HasTask(name);
}

void ImeGrpcClientMgr::asyncDataProcess() {
    for (;;) {
        ImeParamsBodyPtr body;
        queue_.wait_dequeue(body);
        if (m_stop)
            return;
        if (!body)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_imeGrpcCliMap.find(body->clientname);
        if (found != m_imeGrpcCliMap.end())
            found->second->AsyncSendData(*body);
    }
}

void ImeGrpcClientMgr::responseResultProc() {
    for (;;) {
        ImeParamsBodyPtr body;
        response_queue.wait_dequeue(body);
        if (m_stop)
            return;
        std::lock_guard<std::mutex> lock(m_notifyMutex);
        // A null body is the wake-up sent by setNotify: only the held bodies are due.
        if (body) {
            LUMO_INFO(
                "ImeGrpcClientMgr::responseResultProc | response->clientname:%s, "
                "response->command:%s ,response->response:%d, response->data:%s",
                body->clientname.c_str(), body->command.c_str(), body->response ? 1 : 0,
                body->data.c_str());
            m_unheard.push_back(body);
        }
        // Until the first receiver is registered the bodies are held, so that the engine's
        // answer to the first login (sent while start-up is still pausing) is not lost.
        if (notifiers_.empty()) {
            if (m_unheard.size() > kMaxUnheard) {
                LUMO_WARN("ImeGrpcClientMgr::responseResultProc | no receiver, dropped:%s",
                          m_unheard.front()->command.c_str());
                m_unheard.pop_front();
            }
            continue;
        }
        while (!m_unheard.empty()) {
            ImeParamsBodyPtr next = m_unheard.front();
            m_unheard.pop_front();
            dispatch(*next);
        }
    }
}

void ImeGrpcClientMgr::dispatch(ImeParamsBody& body) {
    for (auto* notify : notifiers_) {
        if (body.response)
            notify->onResponse(body);
        else
            notify->onNotify(body);
    }
}

void ImeGrpcClientMgr::grpcClientHeartbeat() {
    while (!m_stop) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto& entry : m_imeGrpcCliMap) {
                if (m_stop)
                    break;
                const int64_t now = nowMs();
                ImeGrpcClientPtr& session = entry.second;
                if (session->isConnected() && now - session->getStartTime() <= m_staleLimitMs)
                    continue;
                // A stream that failed is reopened at the pace of a failed connect, so that
                // one the engine breaks every time cannot make the link spin.
                const int64_t failedAt = session->failedAt();
                if (failedAt != 0 && ImeGrpcClient::steadyMs() - failedAt < kRetryIntervalMs)
                    continue;
                reconnect(session);
            }
        }
        std::this_thread::sleep_for(kSupervisionPeriod);
    }
}

void ImeGrpcClientMgr::reconnect(ImeGrpcClientPtr& session) {
    const std::string target =
        "127.0.0.1:" + std::to_string(ImeConfMgr::instance()->loadLocalPort());
    session->DestroyGrpcSession();
    const std::string name = session->getClientname();
    m_timeWheelObj.RemoveTask(name);

    auto fresh = std::make_shared<ImeGrpcClient>(name);
    if (fresh->CreateGrpcSession(target) != 0)
        return;  // the old session is tried again
    session = fresh;
    m_timeWheelObj.AddTask(m_keepAliveDelay, name,
                           [this, name] { queueControlBody(name, "heartbeat"); });
    queueControlBody(name, "login");
}

void ImeGrpcClientMgr::queueControlBody(const std::string& name, const std::string& command) {
    ImeParamsBody body(name, command, ImeGrpcParam(), std::string(), false, 0, std::string(),
                       false);
    AsyncSendData(body);
}

#pragma once
// Process-wide owner of the engine link: named stream sessions kept connected and alive, one
// sending thread, one dispatching thread, and the receivers of engine messages.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ImeGrpcClient.h"
#include "ImeGrpcClientMgrI.h"
#include "TimeWheel.h"

using ImeGrpcClientObject = std::unordered_map<std::string, ImeGrpcClientPtr>;

// The sender and the dispatcher sleep at once when their queue is empty. The library's default
// is to spin 10,000 times first, which pays only when the next item comes within the spin; here
// the next item is at the earliest a whole engine round trip away, so the spin never found one
// and only took a core from the threads that were producing it (engine_link_bench --spin).
struct LinkQueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    static const int MAX_SEMA_SPINS = 0;
};

class ImeGrpcClientMgr : public GrpcClient::ImeGrpcClientMgrI {
public:
    static ImeGrpcClientMgr* instance();
    // Stops the threads and closes the sessions (process exit).
    ~ImeGrpcClientMgr();
    ImeGrpcClientMgr(const ImeGrpcClientMgr&) = delete;
    ImeGrpcClientMgr& operator=(const ImeGrpcClientMgr&) = delete;

    void NewGrpcClient(const std::string& name) override;
    void GlobalInitalizeGrpc() override;
    int AsyncSendData(ImeParamsBody& body) override;
    // Receivers run on the dispatcher thread and must not call setNotify or removeNotify.
    // Bodies received before the first receiver is registered (up to 64) are handed to it.
    void setNotify(GrpcClient::GrpcClientNotify* notify) override;
    void RemoveGrpcClient(const std::string& name) override;

    // Queues a body received from the engine; called by the sessions' reader threads.
    void pushResult(const ImeParamsBodyPtr& body);
    // Takes a receiver out; once this returns it is not being called and never will be again.
    void removeNotify(GrpcClient::GrpcClientNotify* notify);

    // Lets tests shorten the keep-alive period (wheel ticks) and the staleness limit (ms).
    // Call before GlobalInitalizeGrpc.
    void setTimings(int keepAliveDelay, int64_t staleLimitMs);
    // Whether a keep-alive task of that session name is scheduled.
    bool hasKeepAlive(const std::string& name);

private:
    ImeGrpcClientMgr();

    void grpcClientHeartbeat();
    void asyncDataProcess();
    void responseResultProc();
    void dispatch(ImeParamsBody& body);  // m_notifyMutex held
    // m_mutex held.
    void reconnect(ImeGrpcClientPtr& session);
    void queueControlBody(const std::string& name, const std::string& command);

    ImeGrpcClientObject m_imeGrpcCliMap;
    std::mutex m_mutex;
    moodycamel::BlockingConcurrentQueue<ImeParamsBodyPtr, LinkQueueTraits> queue_;
    moodycamel::BlockingConcurrentQueue<ImeParamsBodyPtr, LinkQueueTraits> response_queue;
    TimeWheel m_timeWheelObj;
    std::vector<GrpcClient::GrpcClientNotify*> notifiers_;
    std::deque<ImeParamsBodyPtr> m_unheard;  // received before any receiver was registered
    std::mutex m_notifyMutex;  // guards notifiers_ and m_unheard; held while receivers run

    int m_keepAliveDelay = 1000;
    int64_t m_staleLimitMs = 5000000;
    std::atomic<bool> m_stop{false};
    bool m_started = false;  // guarded by m_mutex
    std::thread m_supervisor;
    std::thread m_sender;
    std::thread m_dispatcher;
};

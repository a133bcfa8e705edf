#pragma once
// One createRec stream to the engine service, with its reader thread. A session opens at most
// one stream in its life; reconnecting means making a new session.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <grpcpp/grpcpp.h>

#include "ImeGrpcParamsBody.h"
#include "ime.grpc.pb.h"

class ImeGrpcClient {
public:
    explicit ImeGrpcClient(const std::string& clientname);
    ~ImeGrpcClient();
    ImeGrpcClient(const ImeGrpcClient&) = delete;
    ImeGrpcClient& operator=(const ImeGrpcClient&) = delete;

    // Opens the stream to `target` (host:port) and starts the reader: 0, or -1 when the channel
    // did not become ready within one second.
    int CreateGrpcSession(const std::string& target);
    // One blocking write; false when not connected or when the write failed.
    bool AsyncSendData(ImeParamsBody& body);
    // Cancels the call and waits for the reader thread. Never call it from the reader thread.
    void DestroyGrpcSession();
    // Time of the last message received (or of opening), ms since the epoch; 0 before.
    long getStartTime() const;
    std::string getClientname() const;
    bool isConnected();
    // When the stream ended in a failure of its own (not closed or aborted by the engine), in
    // steadyMs(); 0 while it has not.
    int64_t failedAt() const;
    // Milliseconds of a monotonic clock.
    static int64_t steadyMs();

private:
    void AsyncCompleteRpc();

    std::shared_ptr<grpc::Channel> _channel;
    std::unique_ptr<Ime::Ime::Stub> stub_;
    std::shared_ptr<std::thread> m_asyncCallbackThd;
    std::unique_ptr<grpc::ClientReaderWriter<Ime::ImeParam, Ime::ImeParam>> cr;
    grpc::ClientContext context;
    std::atomic<bool> bRun;
    std::atomic<bool> m_bConnected;
    std::atomic<int64_t> m_start;
    std::atomic<int64_t> m_failedAt{0};
    const std::string m_clientname;
};

using ImeGrpcClientPtr = std::shared_ptr<ImeGrpcClient>;

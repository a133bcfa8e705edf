#pragma once
// An engine for tests that writes raw bytes on the Ime stream, so that a test can send what the
// generated code would refuse to write or read: text that is not UTF-8, oversized messages.
// After each "login" it writes the frames its script gives for that stream.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/sync_stream.h>

#include "ime.pb.h"

namespace lumo::test {

class RawEngine {
public:
    // Frames written after the login on the n-th stream (counted from 1).
    using Script = std::function<std::vector<std::string>(int stream)>;

    explicit RawEngine(Script script);
    ~RawEngine();
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    // Listens on an ephemeral port of 127.0.0.1 and records it in the port file under $HOME.
    bool start();
    int port() const { return port_; }
    std::string target() const { return "127.0.0.1:" + std::to_string(port_); }

    int logins();
    bool waitForLogins(int n, int timeoutMs);
    int streamsOpened();

    // A well-formed message as bytes.
    static std::string frame(const Ime::ImeParam& msg);
    // An "imeSelect" notification whose command text is not UTF-8: it does not parse.
    static std::string unparseableFrame();
    static Ime::ImeParam imeSelect(const std::string& select);

private:
    class Service;
    grpc::Status serve(grpc::ServerReaderWriter<grpc::ByteBuffer, grpc::ByteBuffer>* rw);

    Script script_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    int logins_ = 0;
    int streams_ = 0;
    int serving_ = 0;  // handlers running serve()
};

}  // namespace lumo::test

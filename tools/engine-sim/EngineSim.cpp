/*
 * A loopback gRPC server for the bidirectional Ime stream. Each createRec call runs serve on a
 * gRPC thread for the life of one stream. serve keeps a Stream on its own stack and lists it in
 * streams_ under mutex_, and onMessage records and counts each message, wakes changed_ waiters and
 * writes any reply. sendToAll and closeStreams reach the open streams through that list, and stop
 * cancels them before shutting the server down.
 */
#include "EngineSim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "ImeConfMgr.h"

namespace lumo::sim {

namespace {
const char kEngineName[] = "lumoime";

void makeDirs(const std::string& path) {
    // For "/a/b/c" this creates "/a" and "/a/b", and the final mkdir creates "/a/b/c". Starting at
    // 1 skips the leading slash. Results are not checked, so directories that already exist are
    // passed over.
    for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos)
        mkdir(path.substr(0, pos).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}
}  // namespace

struct EngineSim::Stream {
    grpc::ServerContext* ctx;
    grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* rw;
    // Both the serving thread (replies) and sendToAll's caller write to the same stream, and gRPC
    // allows one write at a time.
    std::mutex writeMutex;
};

class EngineSim::Service final : public Ime::Ime::Service {
public:
    explicit Service(EngineSim* sim) : sim_(sim) {}
    grpc::Status createRec(grpc::ServerContext* ctx,
                           grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* rw) override {
        return sim_->serve(ctx, rw);
    }

private:
    EngineSim* sim_;
};

EngineSim::EngineSim(EngineSimOptions options)
    : options_(std::move(options)), service_(std::make_unique<Service>(this)) {}

EngineSim::~EngineSim() {
    stop();
}

bool EngineSim::start() {
    grpc::ServerBuilder builder;
    // With port 0 the chosen ephemeral port is stored in port_ once the server starts. It stays 0
    // if binding fails.
    builder.AddListeningPort("127.0.0.1:" + std::to_string(options_.port),
                             grpc::InsecureServerCredentials(), &port_);
    builder.RegisterService(service_.get());
    server_ = builder.BuildAndStart();
    if (!server_ || port_ == 0) {
        server_.reset();
        return false;
    }
    if (options_.writePortFile) {
        const std::string path = getImeCfgPath();
        // Creates the directory that holds the config file before the port is saved into it.
        makeDirs(path.substr(0, path.rfind('/')));
        ImeConfMgr::instance()->saveLocalPort(port_);
    }
    if (options_.verbose) {
        std::printf("engine-sim | listening on 127.0.0.1:%d\n", port_);
        std::fflush(stdout);
    }
    return true;
}

void EngineSim::stop() {
    if (!server_)
        return;
    // Cancelling the streams makes their blocked Read calls return, so serve can finish.
    closeStreams();
    // A deadline of now cancels any call still pending instead of waiting for it.
    server_->Shutdown(std::chrono::system_clock::now());
    server_->Wait();
    // Resetting server_ makes a second stop, including the destructor's, do nothing.
    server_.reset();
}

std::vector<Ime::ImeParam> EngineSim::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

int EngineSim::count(const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses find so that asking about an unseen command does not add a zero entry.
    auto found = counts_.find(command);
    return found == counts_.end() ? 0 : found->second;
}

bool EngineSim::waitForCount(const std::string& command, int n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate's operator[] adds a zero entry for an unseen command. On timeout the result is
    // false while the count is below n.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return counts_[command] >= n; });
}

int EngineSim::openStreams() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(streams_.size());
}

int EngineSim::streamsOpened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streamsOpened_;
}

int EngineSim::sendToAll(const Ime::ImeParam& msg) {
    // Holding mutex_ through the writes keeps serve from removing and destroying a Stream while it
    // is being written to.
    std::lock_guard<std::mutex> lock(mutex_);
    int written = 0;
    for (Stream* stream : streams_)
        written += write(*stream, msg) ? 1 : 0;
    return written;
}

void EngineSim::closeStreams() {
    std::lock_guard<std::mutex> lock(mutex_);
    // TryCancel makes that stream's Read return false, so its serve loop exits and removes it.
    for (Stream* stream : streams_)
        stream->ctx->TryCancel();
}

Ime::ImeParam EngineSim::message(const std::string& client, const std::string& command,
                                 const std::map<std::string, std::string>& params, bool response) {
    Ime::ImeParam msg;
    msg.set_clientname(client);
    msg.set_command(command);
    for (const auto& [key, value] : params)
        (*msg.mutable_params())[key] = value;
    msg.set_response(response);
    return msg;
}

bool EngineSim::write(Stream& stream, const Ime::ImeParam& msg) {
    std::lock_guard<std::mutex> lock(stream.writeMutex);
    return stream.rw->Write(msg);
}

grpc::Status EngineSim::serve(grpc::ServerContext* ctx,
                              grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* rw) {
    // The Stream lives on this thread's stack, so it must leave streams_ before serve returns.
    Stream stream{ctx, rw, {}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_.push_back(&stream);
        ++streamsOpened_;
    }
    changed_.notify_all();
    if (options_.verbose) {
        std::printf("engine-sim | stream opened from %s\n", ctx->peer().c_str());
        std::fflush(stdout);
    }
    Ime::ImeParam msg;
    while (rw->Read(&msg))
        onMessage(stream, msg);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Removed under mutex_, so sendToAll and closeStreams never touch it after serve returns.
        streams_.remove(&stream);
    }
    changed_.notify_all();
    if (options_.verbose) {
        std::printf("engine-sim | stream closed\n");
        std::fflush(stdout);
    }
    return grpc::Status::OK;
}

void EngineSim::onMessage(Stream& stream, const Ime::ImeParam& msg) {
    if (options_.verbose) {
        std::printf("engine-sim | recv client=%s command=%s response=%d\n",
                    msg.clientname().c_str(), msg.command().c_str(), msg.response() ? 1 : 0);
        std::fflush(stdout);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (options_.record)
            received_.push_back(msg);
        // Recording and counting happen before any reply, so a waiter woken for this command sees
        // it counted.
        ++counts_[msg.command()];
    }
    changed_.notify_all();

    // The reply is written outside mutex_ and serialized only by the stream's writeMutex.
    if (msg.command() == "heartbeat") {
        if (options_.answerHeartbeat)
            write(stream, message(kEngineName, "heartbeat", {}, true));
    } else if (msg.command() == "login") {
        if (options_.selectAfterLogin)
            write(stream, message(kEngineName, "imeSelect", {{"select", options_.select}}));
    } else if (options_.echo && !msg.response()) {
        Ime::ImeParam answer = msg;
        answer.set_clientname(kEngineName);
        answer.set_response(true);
        write(stream, answer);
    }
}

}  // namespace lumo::sim

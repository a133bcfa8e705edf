/*
 * Stands in for the engine at the byte level: the Ime bidi method is registered with gRPC's
 * ByteBuffer handler, so frames go out exactly as the script built them, not through generated
 * serialisation. Each incoming frame is parsed only to spot a "login", which bumps the login count
 * and makes serve write the script's frames for that stream. The counters and serving_ are guarded
 * by mutex_, and changed_ wakes waiters on each change. start must succeed before port or target
 * mean anything, and the destructor shuts the server down, then waits for every serve call to
 * leave.
 */
#include "RawEngine.h"

#include <chrono>
#include <sys/stat.h>

#include <grpcpp/support/method_handler.h>

#include "ImeConfMgr.h"

namespace lumo::test {

namespace {

// The Slice copies the bytes, so the buffer stays valid after the caller's string goes away.
grpc::ByteBuffer toBuffer(const std::string& bytes) {
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

// If Dump fails the result is empty; that parses as a message with an empty command, so serve
// simply skips it.
std::string fromBuffer(const grpc::ByteBuffer& buffer) {
    std::vector<grpc::Slice> slices;
    std::string bytes;
    if (buffer.Dump(&slices).ok()) {
        for (const grpc::Slice& s : slices)
            bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
    }
    return bytes;
}

// Creates each prefix that ends before a slash, starting at 1 to skip the root: for "/a/b/c" it
// makes "/a" and "/a/b", never "c". Errors, such as a directory that already exists, are ignored.
void makeDirs(const std::string& path) {
    for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos)
        mkdir(path.substr(0, pos).c_str(), 0755);
}

}  // namespace

// The Ime service with bytes in place of messages on both sides.
class RawEngine::Service : public grpc::Service {
public:
    explicit Service(RawEngine* engine) {
        using Stream = grpc::ServerReaderWriter<grpc::ByteBuffer, grpc::ByteBuffer>;
        // The method path must match the one the client's generated stub calls, or its createRec
        // stream would never reach serve.
        AddMethod(new grpc::internal::RpcServiceMethod(
            "/Ime.Ime/createRec", grpc::internal::RpcMethod::BIDI_STREAMING,
            new grpc::internal::BidiStreamingHandler<RawEngine, grpc::ByteBuffer, grpc::ByteBuffer>(
                [](RawEngine* e, grpc::ServerContext*, Stream* rw) { return e->serve(rw); },
                engine)));
    }
};

RawEngine::RawEngine(Script script)
    : script_(std::move(script)), service_(std::make_unique<Service>(this)) {}

RawEngine::~RawEngine() {
    if (server_) {
        // A deadline of now cancels calls still in flight, which makes a Read blocked in serve
        // return false.
        server_->Shutdown(std::chrono::system_clock::now());
        server_->Wait();
    }
    // gRPC has ended every handler by now, but through synchronisation of its own; waiting on
    // our mutex for the handlers' last touch of this object orders it before the members go.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return serving_ == 0; });
}

bool RawEngine::start() {
    grpc::ServerBuilder builder;
    // Port 0 lets the system choose; BuildAndStart writes the chosen port into port_, which stays
    // 0 if binding failed.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
    builder.RegisterService(service_.get());
    server_ = builder.BuildAndStart();
    if (!server_ || port_ == 0)
        return false;
    // The client under test reads the port file to find its engine, so the directories are made
    // before the port is saved into it.
    makeDirs(getImeCfgPath());
    ImeConfMgr::instance()->saveLocalPort(port_);
    return true;
}

int RawEngine::logins() {
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_;
}

bool RawEngine::waitForLogins(int n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return logins_ >= n; });
}

int RawEngine::streamsOpened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_;
}

// Stream numbers start at 1, as Script promises. serving_ counts running handlers so the
// destructor can wait for them.
grpc::Status RawEngine::serve(grpc::ServerReaderWriter<grpc::ByteBuffer, grpc::ByteBuffer>* rw) {
    int stream = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stream = ++streams_;
        ++serving_;
    }
    grpc::ByteBuffer in;
    while (rw->Read(&in)) {
        Ime::ImeParam msg;
        if (!msg.ParseFromString(fromBuffer(in)) || msg.command() != "login")
            continue;
        std::vector<std::string> frames;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++logins_;
            // The script runs under mutex_, so scripts of concurrent streams never run at the same
            // time.
            frames = script_(stream);
            changed_.notify_all();
        }
        for (const std::string& bytes : frames) {
            // A failed Write means the client is gone; the remaining frames are dropped, and the
            // next Read ends the loop.
            if (!rw->Write(toBuffer(bytes)))
                break;
        }
    }
    // This decrement and notify is the handler's last touch of the object, which the destructor
    // waits for.
    std::lock_guard<std::mutex> lock(mutex_);
    --serving_;
    changed_.notify_all();
    return grpc::Status::OK;
}

std::string RawEngine::frame(const Ime::ImeParam& msg) {
    return msg.SerializeAsString();
}

// Tags follow the protobuf wire format: field number shifted left three, plus wire type 2, giving
// 0x0a and 0x12. A single length byte is enough only while each field is shorter than 128 bytes.
std::string RawEngine::unparseableFrame() {
    // Field 1 (clientname) "lumoime", then field 2 (command) holding GBK bytes.
    const std::string client = "lumoime";
    const std::string command = "\xc7\xd0\xbb\xbb";
    std::string bytes;
    bytes += '\x0a';
    bytes += static_cast<char>(client.size());
    bytes += client;
    bytes += '\x12';
    bytes += static_cast<char>(command.size());
    bytes += command;
    return bytes;
}

Ime::ImeParam RawEngine::imeSelect(const std::string& select) {
    Ime::ImeParam msg;
    msg.set_clientname("lumoime");
    msg.set_command("imeSelect");
    (*msg.mutable_params())["select"] = select;
    return msg;
}

}  // namespace lumo::test

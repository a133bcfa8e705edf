#pragma once
// A small engine service for tests, benchmarks and demos: serves the Ime stream on 127.0.0.1,
// records its port where the panel looks for it, answers heartbeats and reports the panel's
// input method as selected after every login.

#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "ime.grpc.pb.h"

namespace lumo::sim {

struct EngineSimOptions {
    int port = 0;                 // 0: an ephemeral port
    bool writePortFile = true;    // record the port in $HOME/.config/orvane/server.ini
    std::string select = "true";  // "select" value sent after each login
    bool selectAfterLogin = true;
    bool answerHeartbeat = true;
    bool echo = false;     // answer every other command with a response carrying the same fields
    bool record = true;    // keep every received message for received()
    bool verbose = false;  // one line on stdout per stream event and received message
};

class EngineSim {
public:
    explicit EngineSim(EngineSimOptions options = {});
    ~EngineSim();
    EngineSim(const EngineSim&) = delete;
    EngineSim& operator=(const EngineSim&) = delete;

    // Starts listening and writes the port file; false when the port could not be bound.
    bool start();
    void stop();
    int port() const { return port_; }

    // Every message received so far, in arrival order.
    std::vector<Ime::ImeParam> received();
    int count(const std::string& command);
    // Waits until `count(command)` reaches `n`.
    bool waitForCount(const std::string& command, int n, int timeoutMs);
    int openStreams();
    // Streams opened since start.
    int streamsOpened();

    // Sends to every open stream; the number of streams written.
    int sendToAll(const Ime::ImeParam& msg);
    // Ends every open stream from the engine's side.
    void closeStreams();

    static Ime::ImeParam message(const std::string& client, const std::string& command,
                                 const std::map<std::string, std::string>& params = {},
                                 bool response = false);

private:
    class Service;
    struct Stream;
    grpc::Status serve(grpc::ServerContext* ctx,
                       grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* rw);
    void onMessage(Stream& stream, const Ime::ImeParam& msg);
    static bool write(Stream& stream, const Ime::ImeParam& msg);

    const EngineSimOptions options_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;

    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::list<Stream*> streams_;
    int streamsOpened_ = 0;
    std::vector<Ime::ImeParam> received_;
    std::map<std::string, int> counts_;
};

}  // namespace lumo::sim

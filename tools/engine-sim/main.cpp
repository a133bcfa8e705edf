// lumo-engine-sim: a stand-in for the input-method engine service.
//
// Listens on 127.0.0.1, records its port in $HOME/.config/orvane/server.ini, answers
// "heartbeat", and after each "login" reports the panel's input method as selected.
// Commands on standard input, one per line:
//   select VALUE                     "imeSelect" with "select" = VALUE to every open stream
//   notify CLIENT COMMAND [K=V ...]  any notification
//   response COMMAND CODE [TEXT]     an answer with that error code and text
//   close                            end every open stream from the engine's side
//   quit

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "EngineSim.h"

namespace {

struct CommandGate {
    std::mutex mutex;
    bool open = true;  // false once main is stopping the simulator
};

void usage() {
    std::printf(
        "usage: lumo-engine-sim [--port N] [--select VALUE] [--no-select] [--echo]\n"
        "                       [--no-heartbeat] [--no-port-file] [--quiet]\n"
        "  --port N        listen on port N (default: any free port)\n"
        "  --select VALUE  \"select\" value sent after each login (default: true)\n"
        "  --no-select     send nothing after login\n"
        "  --echo          answer every other command with a response carrying it back\n"
        "  --no-heartbeat  leave heartbeats unanswered\n"
        "  --no-port-file  do not write server.ini\n"
        "  --quiet         no line per received message\n"
        "stdin: select VALUE | notify CLIENT COMMAND [K=V ...] | response COMMAND CODE [TEXT]\n"
        "       | close | quit\n");
}

void runCommand(lumo::sim::EngineSim& sim, const std::string& line) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word))
        return;
    int sent = -1;
    if (word == "select") {
        std::string value;
        in >> value;
        sent = sim.sendToAll(
            lumo::sim::EngineSim::message("lumoime", "imeSelect", {{"select", value}}));
    } else if (word == "notify") {
        std::string client, command, pair;
        in >> client >> command;
        std::map<std::string, std::string> params;
        while (in >> pair) {
            const auto eq = pair.find('=');
            params[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        }
        sent = sim.sendToAll(lumo::sim::EngineSim::message(client, command, params));
    } else if (word == "response") {
        std::string command, text;
        int code = 0;
        in >> command >> code;
        std::getline(in >> std::ws, text);
        Ime::ImeParam msg = lumo::sim::EngineSim::message("lumoime", command, {}, true);
        msg.set_errcode(code);
        msg.set_errstr(text);
        sent = sim.sendToAll(msg);
    } else if (word == "close") {
        sim.closeStreams();
        std::printf("engine-sim | closing streams\n");
    } else if (word == "quit") {
        kill(getpid(), SIGTERM);
    } else {
        std::printf("engine-sim | unknown command: %s\n", word.c_str());
    }
    if (sent >= 0)
        std::printf("engine-sim | sent to %d stream(s)\n", sent);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    lumo::sim::EngineSimOptions options;
    options.verbose = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            options.port = std::atoi(argv[++i]);
        } else if (arg == "--select" && i + 1 < argc) {
            options.select = argv[++i];
        } else if (arg == "--no-select") {
            options.selectAfterLogin = false;
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--no-heartbeat") {
            options.answerHeartbeat = false;
        } else if (arg == "--no-port-file") {
            options.writePortFile = false;
        } else if (arg == "--quiet") {
            options.verbose = false;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    options.record = false;

    // Only the main thread takes the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    lumo::sim::EngineSim sim(options);
    if (!sim.start()) {
        std::fprintf(stderr, "engine-sim | cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // The reader of standard input is never joined (it may sit in a read for ever), so it must
    // not reach the simulator once main has started to stop it: commands behind "quit" (or a
    // line arriving during a stop by signal) are dropped at this gate.
    auto gate = std::make_shared<CommandGate>();
    std::thread([&sim, gate] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->open)
                return;
            runCommand(sim, line);
        }
    }).detach();

    int sig = 0;
    sigwait(&stopSignals, &sig);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = false;
    }
    sim.stop();
    return 0;
}

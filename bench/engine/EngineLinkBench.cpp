// Round trip panel -> engine -> panel through the engine link (queued by AsyncSendData, answered
// by the simulator, delivered to a receiver), beside a raw gRPC ping-pong on the same loopback
// server in the same run; and how many sends per second the link queues. With --spin a second
// process keeps one core busy for the whole run.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include "EngineSim.h"
#include "ImeGrpcClientMgr.h"
#include "ime.grpc.pb.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts answers delivered by the link's dispatcher. While a chain is running, each answer
// queues the next request from inside the receiver, so that a chain of round trips measures the
// link alone and not also the wake-up of a waiting benchmark thread.
class CountingReceiver : public GrpcClient::GrpcClientNotify {
public:
    void onNotify(ImeParamsBody&) override {}
    void onResponse(ImeParamsBody&) override {
        if (chain_ > 0) {
            --chain_;
            ImeGrpcClientMgr::instance()->AsyncSendData(*next_);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++answers_;
        }
        cv_.notify_one();
    }
    long answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }
    bool waitFor(long n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return answers_ >= n; });
    }
    // `n` round trips of `body`, one after the other; returns when the last answer arrived.
    bool chain(ImeParamsBody& body, int n) {
        const long want = answers() + n;
        next_ = &body;
        chain_ = n - 1;
        ImeGrpcClientMgr::instance()->AsyncSendData(body);
        return waitFor(want);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long answers_ = 0;
    std::atomic<int> chain_{0};  // requests still to queue; touched by the dispatcher only after
    ImeParamsBody* next_ = nullptr;  // a chain was started
};

// One engine simulator, the link connected to it, and a raw stream to the same server.
struct World {
    lumo::sim::EngineSim sim{[] {
        lumo::sim::EngineSimOptions o;
        o.echo = true;
        o.record = false;
        o.selectAfterLogin = false;
        return o;
    }()};
    CountingReceiver receiver;
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<Ime::Ime::Stub> stub;
    grpc::ClientContext rawContext;
    std::unique_ptr<grpc::ClientReaderWriter<Ime::ImeParam, Ime::ImeParam>> raw;
    ImeParamsBody ping{"Revidada", "ping", {}, "0123456789abcdef", false, 0, "", false};
    Ime::ImeParam rawPing;

    World() {
        if (!sim.start())
            std::abort();
        auto* mgr = ImeGrpcClientMgr::instance();
        mgr->setNotify(&receiver);
        mgr->GlobalInitalizeGrpc();
        mgr->NewGrpcClient("Revidada");
        // Connected once an answer comes back.
        for (long sent = 1;; ++sent) {
            mgr->AsyncSendData(ping);
            if (receiver.waitFor(1, std::chrono::milliseconds(200)))
                break;
        }
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(sim.port()),
                                      grpc::InsecureChannelCredentials());
        stub = Ime::Ime::NewStub(channel);
        raw = stub->createRec(&rawContext);
        rawPing.set_clientname("Raw");
        rawPing.set_command("ping");
        rawPing.set_data("0123456789abcdef");
        rawRoundTrip();
    }

    void rawRoundTrip() {
        Ime::ImeParam answer;
        if (!raw->Write(rawPing) || !raw->Read(&answer))
            std::abort();
    }
    void linkRoundTrips(int n) {
        if (!receiver.chain(ping, n))
            std::abort();
    }
    // Lets answers still in flight arrive before a measurement starts.
    void settle() {
        long before = -1;
        while (receiver.answers() != before) {
            before = receiver.answers();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

World& world() {
    static World* w = new World;  // lives until the process ends, like the link itself
    return *w;
}

void BM_RawGrpcPingPong(benchmark::State& state) {
    World& w = world();
    w.settle();
    for (auto _ : state)
        w.rawRoundTrip();
}
BENCHMARK(BM_RawGrpcPingPong)->UseRealTime();

// One round trip per iteration, including the wake-up of the waiting caller.
void BM_LinkRoundTripWithCallerWake(benchmark::State& state) {
    World& w = world();
    w.settle();
    for (auto _ : state)
        w.linkRoundTrips(1);
}
BENCHMARK(BM_LinkRoundTripWithCallerWake)->UseRealTime();

// Both kinds in short alternating blocks, so that both see the same machine load; the ratio is
// the link's round trip over the raw one, as the median over the blocks (the machine is shared,
// and a block that meets a burst of other work says nothing about either path).
void BM_RoundTripRatio(benchmark::State& state) {
    World& w = world();
    w.settle();
    const int block = 25;
    std::vector<double> ratios;
    double rawNs = 0, linkNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < block; ++i)
            w.rawRoundTrip();
        auto t1 = Clock::now();
        w.linkRoundTrips(block);
        auto t2 = Clock::now();
        const double raw = std::chrono::duration<double, std::nano>(t1 - t0).count();
        const double link = std::chrono::duration<double, std::nano>(t2 - t1).count();
        rawNs += raw;
        linkNs += link;
        ratios.push_back(link / raw);
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(state.iterations()) * block;
    state.counters["raw_us"] = rawNs / n / 1000.0;
    state.counters["link_us"] = linkNs / n / 1000.0;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_total"] = linkNs / rawNs;
}
BENCHMARK(BM_RoundTripRatio)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// Producer side of AsyncSendData: the caller only enqueues. Bodies go to a name without a
// session so that the sender drops them instead of loading the loopback.
void BM_QueuedSends(benchmark::State& state) {
    World& w = world();
    w.settle();
    ImeParamsBody body{"NoSuchSession", "bulk", {}, "0123456789abcdef", false, 0, "", false};
    for (auto _ : state)
        ImeGrpcClientMgr::instance()->AsyncSendData(body);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuedSends)->UseRealTime();

// The same, with a reference: copying the body into a shared pointer, which every queued send
// has to do anyway.
void BM_BodyCopyReference(benchmark::State& state) {
    ImeParamsBody body{"NoSuchSession", "bulk", {}, "0123456789abcdef", false, 0, "", false};
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<ImeParamsBody>(body));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BodyCopyReference)->UseRealTime();

// Another program keeping one core busy, as on a desktop that compiles or plays a video: a
// child process that spins until it is killed, or until this process ends.
pid_t startSpinner() {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (volatile unsigned long i = 0;; i = i + 1) {
        }
    }
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    // The simulator records its port under HOME: keep that away from the real user.
    char tmpl[] = "/tmp/lumo-bench-home-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    setenv("HOME", tmpl, 1);
    // --spin: the whole run with one core busy.
    pid_t spinner = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--spin") == 0) {
            spinner = startSpinner();
            if (spinner < 0) {
                std::perror("engine_link_bench: no process to keep a core busy");
                return 1;
            }
            std::fprintf(stderr, "one core kept busy by process %d\n", int(spinner));
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (spinner > 0) {
        kill(spinner, SIGKILL);
        waitpid(spinner, nullptr, 0);
    }
    std::fflush(stdout);
    std::_Exit(0);  // the link's threads run until the process ends
}

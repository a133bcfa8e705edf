// Cost of the kimpanel path: building a ten-candidate page from the wire lists, and the time
// from a peer's "UpdateLookupTable" broadcast to the agent's updateLookupTable signal on a
// private bus, each beside a reference measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include "KimpanelParsers.h"
#include "PanelAgent.h"
#include "PrivateBus.h"
#include "QtWait.h"

namespace {

// Thread CPU time: the machines are shared, and wall time would mostly measure the others.
double cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// The three parallel lists of an UpdateLookupTable signal, where index i of each list belongs to
// candidate i.
struct Page {
    QStringList labels, candis, attrs;
};

// Labels run "1." to "10.", each word carries a trailing space, and only candidates 0, 3, 6 and 9
// (i % 3 == 0) get an attribute string; the rest get an empty one.
Page tenCandidatePage() {
    Page p;
    const char* words[] = {"你好 ", "拟好 ", "你 ", "尼 ", "泥 ",
                           "呢 ",   "倪 ",   "妮 ", "逆 ", "腻 "};
    for (int i = 0; i < 10; ++i) {
        p.labels << QString::number(i + 1) + QLatin1Char('.');
        p.candis << QString::fromUtf8(words[i]);
        p.attrs << (i % 3 == 0 ? QStringLiteral("1:0:1:0;2:1:1:255") : QString());
    }
    return p;
}

// Reference: turning the same wire bytes into fresh strings, the least any builder must do.
void copyWireStrings(const std::vector<QByteArray>& wire, QStringList& out) {
    // Clearing first keeps one output string per wire entry, so every call does the same 30
    // conversions for the ten-candidate page.
    out.clear();
    for (const QByteArray& b : wire)
        out << QString::fromUtf8(b);
}

// The framework's loop times the builder, then the same iteration count is rerun for the reference
// and again for the builder, both in thread CPU time, so ratio_to_copy compares like with like.
void BM_TenCandidatePage(benchmark::State& state) {
    const Page page = tenCandidatePage();
    for (auto _ : state) {
        QString log;
        KimpanelLookupTable t =
            Args2LookupTable(page.labels, page.candis, page.attrs, false, true, log);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(log);
    }
    // Same number of iterations of the reference, timed here so both share the run.
    std::vector<QByteArray> wire;
    // Flattens labels, then candidates, then attributes into 30 UTF-8 byte arrays, the form the
    // strings take on the wire.
    for (const QStringList* l : {&page.labels, &page.candis, &page.attrs})
        for (const QString& s : *l)
            wire.push_back(s.toUtf8());
    const int64_t n = state.iterations();
    QStringList out;
    double t0 = cpuNs();
    for (int64_t i = 0; i < n; ++i) {
        copyWireStrings(wire, out);
        benchmark::DoNotOptimize(out);
    }
    // Per-page cost: for example, 2,000,000 ns over 1000 iterations gives 2000 ns.
    const double refNs = (cpuNs() - t0) / n;
    t0 = cpuNs();
    for (int64_t i = 0; i < n; ++i) {
        QString log;
        KimpanelLookupTable t =
            Args2LookupTable(page.labels, page.candis, page.attrs, false, true, log);
        benchmark::DoNotOptimize(t);
    }
    // The builder is timed again here rather than taken from the framework's wall-clock figure, so
    // both sides of the ratio are CPU time.
    const double pageNs = (cpuNs() - t0) / n;
    state.counters["ns_per_page"] = pageNs;
    state.counters["ref_copy_ns"] = refNs;
    state.counters["ratio_to_copy"] = pageNs / refNs;
}
BENCHMARK(BM_TenCandidatePage);

// Receives the reference signal: the bare transport, no parsing.
class RawReceiver : public QObject {
    Q_OBJECT
public:
    // Advances once per delivered Ping; roundTrips polls it to know a signal arrived.
    int count = 0;
public Q_SLOTS:
    void onPing(const QDBusMessage&) { ++count; }
};

struct Stats {
    double median_us = 0, p99_us = 0;
};

// Takes the samples by value so that sorting leaves the caller's order alone. With 1000 samples
// the median is us[500] and p99 is us[990]; with 50, 50 * 99 / 100 = 49, the last one.
Stats stats(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    Stats s;
    s.median_us = us[us.size() / 2];
    s.p99_us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return s;
}

// Sends `msg` from `sender` `rounds` times and times each until `received()` advances.
template <typename Received>
std::vector<double> roundTrips(const QString& sender, const QDBusMessage& msg, int rounds,
                               Received received) {
    std::vector<double> us;
    us.reserve(rounds);
    // Looks up by name a connection opened earlier with connectToBus.
    QDBusConnection bus(sender);
    for (int i = 0; i < rounds; ++i) {
        // The count is read before sending, so any advance after the send means this message
        // arrived; processEvents is what delivers it on this thread.
        const int before = received();
        QElapsedTimer t;
        t.start();
        bus.send(msg);
        while (received() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // After 5 s without an advance, the samples gathered so far are dropped and an empty
            // vector is returned, which the caller reports as a lost signal.
            if (t.elapsed() > 5000)
                return {};
        }
        us.push_back(t.nsecsElapsed() / 1000.0);
    }
    return us;
}

// Runs once, with manual time, because the single iteration already holds 1000 timed round trips
// per path plus warm-ups.
void BM_LookupTableOverBus(benchmark::State& state) {
    const int rounds = 1000;
    const Page page = tenCandidatePage();
    PanelAgent agent;
    agent.registerService();
    int tables = 0;
    QObject::connect(&agent, &PanelAgent::updateLookupTable,
                     [&](const KimpanelLookupTable&) { ++tables; });

    const QString peerName = QStringLiteral("bench_fcitx");
    // The handle is not kept: roundTrips finds it by name, and both message kinds leave from this
    // one connection.
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, peerName);
    const QString refName = QStringLiteral("bench_reference");
    QDBusConnection ref = QDBusConnection::connectToBus(QDBusConnection::SessionBus, refName);
    RawReceiver raw;
    // Empty service and path match Ping on org.lumo.bench from any sender and object.
    ref.connect(QString(), QString(), QStringLiteral("org.lumo.bench"), QStringLiteral("Ping"),
                &raw, SLOT(onPing(QDBusMessage)));
    lumo::test::qtSpin(200);

    QDBusMessage table = QDBusMessage::createSignal(QStringLiteral("/kimpanel"),
                                                    QStringLiteral("org.kde.kimpanel.inputmethod"),
                                                    QStringLiteral("UpdateLookupTable"));
    table.setArguments({page.labels, page.candis, page.attrs, false, true});
    QDBusMessage ping = QDBusMessage::createSignal(
        QStringLiteral("/kimpanel"), QStringLiteral("org.lumo.bench"), QStringLiteral("Ping"));
    // Same arguments as the table signal, so the two paths carry equal payloads and differ only in
    // what receives them.
    ping.setArguments({page.labels, page.candis, page.attrs, false, true});

    for (auto _ : state) {
        // Warm both paths, then interleave the measurements in halves to share the noise.
        roundTrips(peerName, table, 50, [&] { return tables; });
        roundTrips(peerName, ping, 50, [&] { return raw.count; });
        std::vector<double> agentUs, refUs;
        // Two halves of 500 alternate agent and reference, so each path ends up with 1000 samples
        // taken under similar load.
        for (int half = 0; half < 2; ++half) {
            auto a = roundTrips(peerName, table, rounds / 2, [&] { return tables; });
            auto r = roundTrips(peerName, ping, rounds / 2, [&] { return raw.count; });
            if (a.empty() || r.empty()) {
                state.SkipWithError("signal lost");
                return;
            }
            agentUs.insert(agentUs.end(), a.begin(), a.end());
            refUs.insert(refUs.end(), r.begin(), r.end());
        }
        const Stats a = stats(agentUs), r = stats(refUs);
        // The reported time becomes the agent's median: for example, 250 µs is set as 0.00025 s.
        state.SetIterationTime(a.median_us / 1e6);
        state.counters["median_us"] = a.median_us;
        state.counters["p99_us"] = a.p99_us;
        state.counters["ref_median_us"] = r.median_us;
        state.counters["ref_p99_us"] = r.p99_us;
        // A ratio above 1 means the agent path is slower than the bare signal.
        state.counters["median_ratio"] = a.median_us / r.median_us;
        state.counters["p99_ratio"] = a.p99_us / r.p99_us;
    }
    agent.unRegisterService();
    QDBusConnection::disconnectFromBus(peerName);
    QDBusConnection::disconnectFromBus(refName);
}
BENCHMARK(BM_LookupTableOverBus)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // If the private daemon does not start, no benchmark runs and the exit status is 1.
    lumo::test::PrivateBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "could not start a private dbus-daemon\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "KimpanelBench.moc"

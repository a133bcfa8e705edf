// candidate_bench: latency of a candidate page from the bus to the screen, and memory.
//
//   UpdateLookupTable/painted   the peer's "UpdateLookupTable" (ten candidates) until the
//                               scene has the new page laid out and rendered into its image
//   UpdateLookupTable/nextFrame the same until the widget's own next frame (QQuickWidget
//                               batches updates behind a short timer)
//   BusTransit                  reference: a one-flag signal from the peer to the agent
// Each reports median and p99 in ms and as ratios to the reference's median; the window wears
// the product skin, at the scale QT_SCALE_FACTOR gives (1 unless set). UpdateLookupTable/painted
// also reports the panel's own share: from the signal's delivery to the agent on the GUI thread
// to the painted image, in wall-clock and in the thread's CPU time. The rest is the bus (the
// daemon, Qt's bus thread): on a shared machine its tail is mostly time those processes and threads
// wait for a core. Then the resident memory of the panel with its window shown and of a bare
// QQuickWidget showing one text item, each in a fresh process, and their ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "../BenchStats.h"
#include "MainController.h"
#include "MainModel.h"
#include "PanelAgent.h"
#include "PanelBenchSession.h"
#include "QtCompat.h"
#include "QtWait.h"
#include "TopLevel.h"
#include "QuickCompat.h"

namespace {

using lumo::bench::Clock;
using lumo::bench::ms;
using lumo::bench::stats;

constexpr int kUpdates = 1000;

// CPU time of the calling thread, in ms.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Notes when the first queued call (a bus signal handed over by Qt's bus thread) reaches the
// object it watches, in wall-clock and in the GUI thread's CPU time.
class DeliveryClock : public QObject {
public:
    void reset() { mArrived = false; }
    bool arrived() const { return mArrived; }
    Clock::time_point wall() const { return mWall; }
    double cpu() const { return mCpu; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall && !mArrived) {
            mArrived = true;
            mCpu = threadCpuMs();
            mWall = Clock::now();
        }
        return false;
    }

private:
    bool mArrived = false;
    Clock::time_point mWall;
    double mCpu = 0;
};

QStringList pageWords(int page) {
    static const QStringList pool = {
        QStringLiteral("你好"), QStringLiteral("拟好"), QStringLiteral("你"),
        QStringLiteral("泥"),   QStringLiteral("妮"),   QStringLiteral("呢"),
        QStringLiteral("尼"),   QStringLiteral("逆"),   QStringLiteral("倪浩"),
        QStringLiteral("腻"),   QStringLiteral("匿"),   QStringLiteral("霓虹"),
        QStringLiteral("溺"),   QStringLiteral("昵称"), QStringLiteral("睨")};
    QStringList words;
    for (int i = 0; i < 10; ++i)
        words << pool.at((page * 3 + i) % pool.size());
    return words;
}

QVariantList lookupTableArgs(int page) {
    QStringList labels, attrs;
    for (int i = 0; i < 10; ++i) {
        labels << QStringLiteral("%1.").arg((i + 1) % 10);
        attrs << QString();
    }
    return {labels, pageWords(page), attrs, page > 0, true};
}

long vmRssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').at(0).toLong();
    return -1;
}

void settle(int msecs) {
    lumo::test::qtSpin(msecs);
}

TopLevel* findTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TopLevel*>(w))
            return t;
    return nullptr;
}

// The panel, serving, with an fcitx-like peer on its own connection in the same process.
struct Panel {
    MainController* ctrl = MainController::self();
    MainModel* model = MainModel::self();
    PanelAgent* agent = ctrl->findChild<PanelAgent*>();
    TopLevel* top = findTopLevel();
    QQuickWidget* view = qobject_cast<QQuickWidget*>(top->centerWidget());
    QDBusConnection peer =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench_peer"));

    Panel() {
        ctrl->creatDBusService();
        ctrl->updateSpotRect(400, 300, 2, 20);
        ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
        ctrl->showPreedit(true);
        ctrl->showLookupTable(true);
        settle(200);
    }
    ~Panel() {
        QDBusConnection::disconnectFromBus(QStringLiteral("bench_peer"));
        delete ctrl;
    }

    void broadcast(const QString& member, const QVariantList& args) {
        QDBusMessage msg = QDBusMessage::createSignal(
            QStringLiteral("/kimpanel"), QStringLiteral("org.kde.kimpanel.inputmethod"), member);
        msg.setArguments(args);
        peer.send(msg);
    }
};

Panel* gPanel = nullptr;
double gTransitMedian = 0;

void report(benchmark::State& state, const char* name, const std::vector<double>& samples) {
    const lumo::bench::Stats s =
        lumo::bench::report(state, name, samples, gTransitMedian, "median_x_transit");
    if (gTransitMedian > 0)
        state.counters["p99_x_transit"] = s.p99 / gTransitMedian;
}

void BM_BusTransit(benchmark::State& state) {
    Panel& p = *gPanel;
    std::vector<double> samples;
    bool arrived = false;
    auto c = QObject::connect(p.model, &MainModel::showLookupTableChanged, [&] { arrived = true; });
    int i = 0;
    for (auto _ : state) {
        arrived = false;
        const auto t0 = Clock::now();
        p.broadcast(QStringLiteral("ShowLookupTable"), {true});
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double d = ms(Clock::now() - t0);
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
        ++i;
    }
    QObject::disconnect(c);
    gTransitMedian = stats(samples).median;
    report(state, "BusTransit", samples);
}

// Until the page is laid out and rendered: as soon as the model has the page and the scene
// has sized itself (mainWindowSizeChanged, after the scene's own handler), render the scene
// into its image right away.
void BM_UpdateLookupTablePainted(benchmark::State& state) {
    Panel& p = *gPanel;
    std::vector<double> samples;
    bool painted = false;
    int stale = 0;  // grabs identical to the previous page: would mean nothing was rendered
    QImage last;
    auto c = QObject::connect(p.model, &MainModel::mainWindowSizeChanged, [&] {
        if (p.model->candidateWordList().size() != 10)
            return;
        const QImage img = p.view->grabFramebuffer();
        if (img == last)
            ++stale;
        last = img;
        painted = !img.isNull();
    });
    // The panel's own share: from the agent receiving the signal on the GUI thread to the
    // painted image, in wall-clock and in the thread's CPU time.
    DeliveryClock delivery;
    p.agent->installEventFilter(&delivery);
    std::vector<double> inPanel, inPanelCpu;
    int page = 0;
    for (auto _ : state) {
        painted = false;
        delivery.reset();
        const QVariantList args = lookupTableArgs(++page % 7);
        const auto t0 = Clock::now();
        p.broadcast(QStringLiteral("UpdateLookupTable"), args);
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto t1 = Clock::now();
        const double cpu1 = threadCpuMs();
        const double d = ms(t1 - t0);
        if (delivery.arrived()) {
            inPanel.push_back(ms(t1 - delivery.wall()));
            inPanelCpu.push_back(cpu1 - delivery.cpu());
        }
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    p.agent->removeEventFilter(&delivery);
    QObject::disconnect(c);
    state.counters["stale_grabs"] = stale;
    report(state, "UpdateLookupTable/painted", samples);
    const lumo::bench::Stats wall = stats(inPanel), cpu = stats(inPanelCpu);
    state.counters["in_panel_median_ms"] = wall.median;
    state.counters["in_panel_p99_ms"] = wall.p99;
    state.counters["in_panel_cpu_median_ms"] = cpu.median;
    state.counters["in_panel_cpu_p99_ms"] = cpu.p99;
    std::fprintf(stderr,
                 "UpdateLookupTable/painted, from delivery to the agent: median %.3f ms, p99 "
                 "%.3f ms; GUI thread CPU median %.3f ms, p99 %.3f ms; over %zu\n",
                 wall.median, wall.p99, cpu.median, cpu.p99, inPanel.size());
}

// Until the widget's own next frame with the page (its render timer included).
void BM_UpdateLookupTableNextFrame(benchmark::State& state) {
    Panel& p = *gPanel;
    std::vector<double> samples;
    bool updated = false, rendered = false;
    auto c1 = QObject::connect(p.model, &MainModel::candidateWordsChanged, [&] { updated = true; });
    auto c2 = QObject::connect(p.view->quickWindow(), &QQuickWindow::afterRendering, [&] {
        if (updated)
            rendered = true;
    });
    int page = 0;
    for (auto _ : state) {
        updated = rendered = false;
        const QVariantList args = lookupTableArgs(++page % 7);
        const auto t0 = Clock::now();
        p.broadcast(QStringLiteral("UpdateLookupTable"), args);
        while (!rendered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double d = ms(Clock::now() - t0);
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    report(state, "UpdateLookupTable/nextFrame", samples);
}

// Child processes for the memory comparison: print "rss <kB>" once the window is on show.
int rssChild(const char* what, int argc, char** argv) {
    QApplication app(argc, argv);
    if (std::strcmp(what, "panel") == 0) {
        Panel p;
        p.broadcast(QStringLiteral("UpdateLookupTable"), lookupTableArgs(1));
        settle(500);
        std::printf("rss %ld\n", vmRssKb());
        return 0;
    }
    QtCompat::useSoftwareSceneGraph();
    QTemporaryDir dir;
    const QString qml = dir.filePath(QStringLiteral("bare.qml"));
    QFile f(qml);
    f.open(QIODevice::WriteOnly);
    f.write("import QtQuick 2.15\nText { text: \"ni'hao 你好\"; font.pixelSize: 13 }\n");
    f.close();
    QQuickWidget view;
    view.setResizeMode(QQuickWidget::SizeViewToRootObject);
    view.setSource(QUrl::fromLocalFile(qml));
    view.show();
    settle(500);
    std::printf("rss %ld\n", vmRssKb());
    return 0;
}

long childRss(const QString& what) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rss-child"), what});
    if (!child.waitForFinished(30000))
        return -1;
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("rss ");
    return at < 0 ? -1 : out.mid(at + 4).trimmed().toLong();
}

}  // namespace

BENCHMARK(BM_BusTransit)->Iterations(kUpdates)->UseManualTime()->Unit(benchmark::kMillisecond);
// The widget's own frames first: once the painted benchmark has rendered pages into images
// itself, the widget may not render the next page on its own, and a wait for its frame would
// never end.
BENCHMARK(BM_UpdateLookupTableNextFrame)
    ->Iterations(kUpdates)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLookupTablePainted)
    ->Iterations(kUpdates)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--rss-child") == 0) {
        int qtArgc = 1;
        return rssChild(argv[2], qtArgc, argv);
    }
    // A bus, a HOME and a display of the benchmark's own (children inherit all three).
    lumo::bench::PanelBenchSession session;
    if (!session.start())
        return 1;
    // The window as users see it: the product skin (the default choice) from the source tree,
    // whether or not the panel is installed.
    setenv("LUMO_SKIN_DIRS", LUMO_SKINS_SOURCE_DIR ":" LUMO_SKINS_SOURCE_DIR, 0);

    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    // Scaled as the panel is: QT_SCALE_FACTOR=2 gives the window of a 2x desktop, with four
    // times the pixels to render and the skin's 2x images.
    QtCompat::followDesktopScale();
    QApplication app(qtArgc, argv);
    {
        Panel panel;
        gPanel = &panel;
        benchmark::RunSpecifiedBenchmarks();
        gPanel = nullptr;
    }

    const long panelKb = childRss(QStringLiteral("panel"));
    const long bareKb = childRss(QStringLiteral("bare"));
    std::printf(
        "Resident memory: panel with window shown %ld kB, bare QQuickWidget %ld kB, "
        "ratio %.2f (target <= 1.30)\n",
        panelKb, bareKb, bareKb > 0 ? double(panelKb) / double(bareKb) : 0.0);
    benchmark::Shutdown();
    return 0;
}

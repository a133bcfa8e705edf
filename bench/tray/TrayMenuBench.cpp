// tray_bench: cost of opening the tray menu.
//
//   TrayMenuOpen  the tray menu pops up, rebuilt as it opens, and so does its product skin
//                 submenu, read again from disk with 20 skins installed; timed until both are
//                 painted (target: 5 ms)
//   BareMenu      reference: a menu of one fixed entry popped up until it is painted (an
//                 empty menu has no size and is never painted)
// Each reports median and p99 in ms and the ratio of the medians to the reference's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSet>
#include <cstdio>
#include <cstdlib>

#include "../BenchStats.h"
#include "MainController.h"
#include "PanelBenchSession.h"
#include "QtWait.h"
#include "SkinMenu.h"
#include "SystemTrayMenu.h"

namespace {

using lumo::bench::Clock;
using lumo::bench::ms;
using lumo::bench::stats;

constexpr int kRounds = 500;
constexpr int kSkins = 20;

// Counts the paint events of the menus it watches.
class PaintWatch : public QObject {
public:
    void watch(QWidget* w) { w->installEventFilter(this); }
    int painted = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++painted;

        return false;
    }
};

// Pops the menus up, one after the other; the time until each has been painted once, or -1.
double openAndTime(const QList<QMenu*>& menus) {
    PaintWatch watch;
    for (QMenu* m : menus)
        watch.watch(m);
    const auto t0 = Clock::now();
    int x = 100;
    for (QMenu* m : menus) {
        m->popup(QPoint(x, 100));
        x += 200;
    }
    while (watch.painted < menus.size() && ms(Clock::now() - t0) < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double d = ms(Clock::now() - t0);
    for (QMenu* m : menus)
        m->hide();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return watch.painted >= menus.size() ? d : -1;
}

double gBareMedian = 0;

void report(benchmark::State& state, const char* name, const std::vector<double>& samples) {
    lumo::bench::report(state, name, samples, gBareMedian, "median_x_bare");
}

void BM_BareMenu(benchmark::State& state) {
    QMenu menu;
    menu.addAction(QStringLiteral("Exit"));
    std::vector<double> samples;
    for (auto _ : state) {
        const double d = openAndTime({&menu});
        if (d < 0)
            state.SkipWithError("the menu was not painted");
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    gBareMedian = stats(samples).median;
    report(state, "BareMenu", samples);
}

void BM_TrayMenuOpen(benchmark::State& state) {
    SystemTrayMenu* tray = MainController::self()->getTrayMenu();
    SkinMenu* skins = nullptr;
    for (SkinMenu* m : tray->findChildren<SkinMenu*>())
        if (m->title() == QLatin1String("LumoSkin"))
            skins = m;
    std::vector<double> samples;
    for (auto _ : state) {
        const double d = openAndTime({tray, skins});
        if (d < 0)
            state.SkipWithError("the menus were not painted");
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    if (skins->actions().size() != kSkins || tray->actions().size() < 10)
        state.SkipWithError("the menus are not as installed");
    report(state, "TrayMenuOpen", samples);
    if (gBareMedian > 0)
        std::fprintf(stderr, "TrayMenuOpen: median %.2fx the bare menu; target: under 5 ms\n",
                     stats(samples).median / gBareMedian);
}

}  // namespace

BENCHMARK(BM_BareMenu)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrayMenuOpen)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A bus and a HOME of the benchmark's own, and 20 product skins: the shipped one, 20 times.
    lumo::bench::PanelBenchSession session;
    if (!session.start())
        return 1;
    for (int i = 1; i <= kSkins; ++i)
        session.installSkin("lumoime-default",
                            QStringLiteral("skin-%1").arg(i, 2, 10, QLatin1Char('0')));
    setenv("QT_QUICK_BACKEND", "software", 0);

    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    MainController::self();
    benchmark::RunSpecifiedBenchmarks();
    delete MainController::self();
    benchmark::Shutdown();
    return 0;
}

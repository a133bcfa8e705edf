// skin_bench: cost of switching the candidate window's skin.
//
//   SkinSwitch  a pick in the product skin menu, alternating between the two shipped skins:
//               the menu stores the name, loads a fresh skin and hands it to the controller,
//               which reloads the scene and replays the page; timed until the window has been
//               rendered in the new skin (target: one frame, 16 ms). The panel writes the name
//               to its settings file a moment later; here that write follows each timed pick,
//               untimed, so every round still pays for its disk write as the panel does.
//   Repaint     reference: the same window rendered again after a page change, no switch
// Each reports median and p99 in ms and the ratio of the medians to the reference's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QQuickWidget>
#include <cstdio>
#include <cstdlib>

#include "../BenchStats.h"
#include "KimpanelLookupTable.h"
#include "MainController.h"
#include "MainModel.h"
#include "MyAction.h"
#include "PanelBenchSession.h"
#include "QtWait.h"
#include "SkinMenu.h"
#include "SystemTrayMenu.h"
#include "TopLevel.h"

namespace {

using lumo::bench::Clock;
using lumo::bench::ms;
using lumo::bench::stats;

constexpr int kRounds = 300;

KimpanelLookupTable page(int n) {
    static const QStringList words = {
        QStringLiteral("你好"), QStringLiteral("拟好"), QStringLiteral("你"), QStringLiteral("泥"),
        QStringLiteral("妮"),   QStringLiteral("呢"),   QStringLiteral("尼"), QStringLiteral("逆"),
        QStringLiteral("倪浩"), QStringLiteral("腻"),   QStringLiteral("匿")};
    KimpanelLookupTable table;
    for (int i = 0; i < 10; ++i) {
        KimpanelLookupTable::Entry e;
        e.label = QStringLiteral("%1.").arg((i + 1) % 10);
        e.text = words.at((n + i) % words.size());
        table.entries << e;
    }
    table.has_prev = n > 0;
    table.has_next = true;
    return table;
}

TopLevel* findTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TopLevel*>(w))
            return t;
    return nullptr;
}

// The panel serving, its candidate window showing a page; the product skin menu offers the
// two shipped skins.
struct Panel {
    MainController* ctrl = MainController::self();
    QQuickWidget* view = qobject_cast<QQuickWidget*>(findTopLevel()->centerWidget());
    SkinMenu* skins = nullptr;

    Panel() {
        for (SkinMenu* m : ctrl->getTrayMenu()->findChildren<SkinMenu*>())
            if (m->title() == QLatin1String("LumoSkin"))
                skins = m;
        ctrl->creatDBusService();
        ctrl->updateSpotRect(400, 300, 2, 20);
        ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
        ctrl->showPreedit(true);
        ctrl->showLookupTable(true);
        ctrl->updateLookupTableFull(page(0), 0, 2);
        lumo::test::qtSpin(200);
    }
    ~Panel() { delete ctrl; }
};

Panel* gPanel = nullptr;
double gRepaintMedian = 0;

void report(benchmark::State& state, const char* name, const std::vector<double>& samples) {
    lumo::bench::report(state, name, samples, gRepaintMedian, "median_x_repaint");
}

void BM_Repaint(benchmark::State& state) {
    Panel& p = *gPanel;
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        p.ctrl->updateLookupTable(page(++n % 7));
        const QImage img = p.view->grabFramebuffer();
        const double d = ms(Clock::now() - t0);
        if (img.isNull())
            state.SkipWithError("nothing rendered");
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    gRepaintMedian = stats(samples).median;
    report(state, "Repaint", samples);
}

void BM_SkinSwitch(benchmark::State& state) {
    Panel& p = *gPanel;
    std::vector<double> samples;
    // The menu is rebuilt as it opens; picks go to its entries, as a click would.
    p.skins->triggerUpdateSkinListMenu();
    const QList<QAction*> entries = p.skins->actions();
    if (entries.size() < 2) {
        state.SkipWithError("the two shipped skins are not listed");
        return;
    }
    QImage last = p.view->grabFramebuffer();
    int same = 0;  // renders identical to the previous skin's: the switch did not show
    int i = 0;
    for (auto _ : state) {
        QAction* entry = entries.at(++i % 2);
        const auto t0 = Clock::now();
        entry->trigger();
        const QImage img = p.view->grabFramebuffer();
        const double d = ms(Clock::now() - t0);
        same += img == last ? 1 : 0;
        last = img;
        p.ctrl->saveSettings();
        samples.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    if (same > 0)
        state.SkipWithError("a switch left the window as it was");
    report(state, "SkinSwitch", samples);
    if (gRepaintMedian > 0)
        std::fprintf(stderr, "SkinSwitch: median %.2fx the repaint; target: under 16 ms\n",
                     stats(samples).median / gRepaintMedian);
}

}  // namespace

BENCHMARK(BM_Repaint)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinSwitch)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A bus and a HOME of the benchmark's own; the two shipped skins as the product's.
    lumo::bench::PanelBenchSession session;
    if (!session.start())
        return 1;
    for (const char* name : {"lumoime-default", "revidada-dark1"})
        session.installSkin(name, QLatin1String(name));
    setenv("QT_QUICK_BACKEND", "software", 0);

    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    {
        Panel panel;
        gPanel = &panel;
        if (!panel.skins) {
            std::fprintf(stderr, "no product skin menu\n");
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        gPanel = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

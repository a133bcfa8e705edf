// The agent against Debian's fcitx 4 itself: fcitx finds the panel, introspects it, pushes
// the cursor rectangle and candidate pages through "org.kde.impanel2", and commits the
// candidate the panel selects.
#include <gtest/gtest.h>

#include <memory>

#include "AgentRecorder.h"
#include "FcitxCommitRecorder.h"
#include "FcitxSession.h"
#include "PanelAgent.h"
#include "QtWait.h"

using lumo::test::FcitxCommitRecorder;
using lumo::test::FcitxSession;
using lumo::test::qtWaitUntil;

namespace {

enum class Order { PanelFirst, FcitxFirst };

class FcitxEndToEnd : public ::testing::TestWithParam<Order> {
protected:
    void SetUp() override {
        if (!FcitxSession::available())
            GTEST_SKIP() << "fcitx is not installed";
        agent = std::make_unique<PanelAgent>();
        rec = std::make_unique<AgentRecorder>(agent.get());
        if (GetParam() == Order::PanelFirst)
            agent->registerService();
        // Pinyin enabled in a profile in the test's own HOME, no input method dressed up.
        ASSERT_TRUE(fcitx.start()) << fcitx.output();
        if (GetParam() == Order::FcitxFirst) {
            // As when the panel is switched on: it registers and announces itself once fcitx
            // runs its kimpanel front end. (A panel that appears while fcitx is still loading
            // its modules may not be introspected, and fcitx then uses the broadcasts.)
            ASSERT_TRUE(fcitx.waitForKimpanelUi());
            agent->registerService();
            agent->created();
        }
    }

    void TearDown() override {
        if (agent)
            agent->unRegisterService();
        fcitx.stop();
    }

    FcitxSession fcitx;
    std::unique_ptr<PanelAgent> agent;
    std::unique_ptr<AgentRecorder> rec;
};

TEST_P(FcitxEndToEnd, PanelDrivesFcitxThroughImpanel2) {
    ASSERT_TRUE(qtWaitUntil([&] { return rec->indexOf("registerProperties") >= 0; }, 15000))
        << fcitx.output();
    const auto props = rec->first("registerProperties")->args[0].value<QList<KimpanelProperty>>();
    ASSERT_FALSE(props.isEmpty());
    EXPECT_EQ(props[0].key, QStringLiteral("/Fcitx/logo"));
    EXPECT_GE(rec->indexOf("onUIConnected"), 0);

    // Announcing the panel again (as when it is switched back on) makes fcitx register anew.
    rec->clear();
    agent->created();
    ASSERT_TRUE(qtWaitUntil([&] { return rec->indexOf("onUIConnected") >= 0; }, 10000));

    const QString ic = fcitx.createInputContext();
    ASSERT_FALSE(ic.isEmpty());
    FcitxCommitRecorder commits(ic);
    fcitx.callInputContext(ic, QStringLiteral("FocusIn"));
    fcitx.callInputContext(ic, QStringLiteral("EnableIC"));
    fcitx.callInputMethod(QStringLiteral("SetCurrentIM"), {QStringLiteral("pinyin")});
    fcitx.callInputContext(ic, QStringLiteral("SetCursorRect"), {100, 200, 2, 18});

    // fcitx found "SetSpotRect" in the introspection data and calls it.
    ASSERT_TRUE(qtWaitUntil([&] {
        for (const auto& e : rec->events)
            if (e.name == QLatin1String("updateSpotRect") &&
                e.args == QVariantList{100, 200, 2, 18})
                return true;
        return false;
    })) << rec->names().join(',').toStdString();

    rec->clear();
    ASSERT_TRUE(fcitx.key(ic, 'n'));
    ASSERT_TRUE(fcitx.key(ic, 'i'));
    // fcitx sends the page, then the preedit it belongs to; take the last page before "ni".
    KimpanelLookupTable page;
    ASSERT_TRUE(qtWaitUntil([&] {
        for (const auto& e : rec->events) {
            if (e.name == QLatin1String("updateLookupTableFull")) {
                const auto t = e.args[0].value<KimpanelLookupTable>();
                if (!t.entries.isEmpty())
                    page = t;
            } else if (e.name == QLatin1String("updatePreeditText") &&
                       e.args[0].toString() == QLatin1String("ni")) {
                return !page.entries.isEmpty();
            }
        }
        return false;
    })) << rec->names().join(',').toStdString();
    EXPECT_EQ(page.entries[0].label, QStringLiteral("1."));
    EXPECT_TRUE(page.entries[0].text.endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(page.entries[0].attr.isEmpty());

    agent->selectCandidate(0);
    ASSERT_TRUE(qtWaitUntil([&] { return !commits.commits.isEmpty(); })) << fcitx.output();
    EXPECT_EQ(commits.commits.first(), page.entries[0].text.trimmed());
}

INSTANTIATE_TEST_SUITE_P(Fcitx4, FcitxEndToEnd,
                         ::testing::Values(Order::PanelFirst, Order::FcitxFirst),
                         [](const ::testing::TestParamInfo<Order>& info) {
                             return info.param == Order::PanelFirst ? "PanelFirst" : "FcitxFirst";
                         });

}  // namespace

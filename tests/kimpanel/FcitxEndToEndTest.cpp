// The agent against Debian's fcitx 4 itself: fcitx finds the panel, introspects it, pushes
// the cursor rectangle and candidate pages through "org.kde.impanel2", and commits the
// candidate the panel selects.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QStandardPaths>

#include "AgentRecorder.h"
#include "ChildProcess.h"
#include "PanelAgent.h"
#include "QtWait.h"
#include "XvfbServer.h"

using lumo::test::qtWaitUntil;

namespace {

const QString kIcInterface = QStringLiteral("org.fcitx.Fcitx.InputContext");

class CommitListener : public QObject {
    Q_OBJECT
public:
    QStringList commits;
public Q_SLOTS:
    void onCommit(const QString& text) { commits.append(text); }
};

enum class Order { PanelFirst, FcitxFirst };

class FcitxEndToEnd : public ::testing::TestWithParam<Order> {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("fcitx")).isEmpty())
            GTEST_SKIP() << "fcitx is not installed";
        ASSERT_TRUE(xvfb.start("1280x1024x24"));
        // A profile with pinyin enabled, in the test's own HOME.
        const QString conf = QDir::homePath() + QStringLiteral("/.config/fcitx");
        ASSERT_TRUE(QDir().mkpath(conf));
        std::ofstream(QString(conf + QStringLiteral("/profile")).toStdString())
            << "[Profile]\nEnabledIMList=fcitx-keyboard-us:True,pinyin:True\n";
        agent = std::make_unique<PanelAgent>();
        rec = std::make_unique<AgentRecorder>(agent.get());
        if (GetParam() == Order::PanelFirst)
            agent->registerService();
        fcitxService = QStringLiteral("org.fcitx.Fcitx-%1").arg(xvfb.display());
        ASSERT_TRUE(
            fcitx.start({"fcitx", "-D"}, {{"DISPLAY", ":" + std::to_string(xvfb.display())}}));
        ASSERT_TRUE(qtWaitUntil(
            [&] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(fcitxService);
            },
            20000))
            << fcitx.output();
        if (GetParam() == Order::FcitxFirst) {
            // As when the panel is switched on: it registers and announces itself once fcitx
            // runs its kimpanel front end. (A panel that appears while fcitx is still loading
            // its modules may not be introspected, and fcitx then uses the broadcasts.)
            ASSERT_TRUE(qtWaitUntil(
                [&] {
                    return call(QStringLiteral("/inputmethod"),
                                QStringLiteral("org.fcitx.Fcitx.InputMethod"),
                                QStringLiteral("GetCurrentUI"))
                               .arguments()
                               .value(0)
                               .toString() == QLatin1String("fcitx-kimpanel-ui");
                },
                10000));
            agent->registerService();
            agent->created();
        }
    }

    void TearDown() override {
        if (agent)
            agent->unRegisterService();
        fcitx.kill(SIGTERM);
        fcitx.wait(5000);
    }

    // Blocking calls would stall this thread while fcitx calls back into the panel.
    QDBusMessage call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}) {
        QDBusMessage msg = QDBusMessage::createMethodCall(fcitxService, path, iface, method);
        msg.setArguments(args);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(msg, 5000);
        qtWaitUntil([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    bool key(const QString& ic, uint keysym) {
        for (int type : {0, 1}) {
            const QDBusMessage r = call(ic, kIcInterface, QStringLiteral("ProcessKeyEvent"),
                                        {keysym, 0u, 0u, type, 0u});
            if (r.type() != QDBusMessage::ReplyMessage)
                return false;
        }
        return true;
    }

    lumo::test::XvfbServer xvfb;
    lumo::test::ChildProcess fcitx;
    QString fcitxService;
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

    const QDBusMessage created =
        call(QStringLiteral("/inputmethod"), QStringLiteral("org.fcitx.Fcitx.InputMethod"),
             QStringLiteral("CreateICv3"), {QStringLiteral("lumo-test"), int(getpid())});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString ic = QStringLiteral("/inputcontext_%1").arg(created.arguments()[0].toInt());
    CommitListener commits;
    QDBusConnection::sessionBus().connect(QString(), ic, kIcInterface,
                                          QStringLiteral("CommitString"), &commits,
                                          SLOT(onCommit(QString)));
    call(ic, kIcInterface, QStringLiteral("FocusIn"));
    call(ic, kIcInterface, QStringLiteral("EnableIC"));
    call(QStringLiteral("/inputmethod"), QStringLiteral("org.fcitx.Fcitx.InputMethod"),
         QStringLiteral("SetCurrentIM"), {QStringLiteral("pinyin")});
    call(ic, kIcInterface, QStringLiteral("SetCursorRect"), {100, 200, 2, 18});

    // fcitx found "SetSpotRect" in the introspection data and calls it.
    ASSERT_TRUE(qtWaitUntil([&] {
        for (const auto& e : rec->events)
            if (e.name == QLatin1String("updateSpotRect") &&
                e.args == QVariantList{100, 200, 2, 18})
                return true;
        return false;
    })) << rec->names().join(',').toStdString();

    rec->clear();
    ASSERT_TRUE(key(ic, 'n'));
    ASSERT_TRUE(key(ic, 'i'));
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

#include "FcitxEndToEndTest.moc"

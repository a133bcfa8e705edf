// The panel's receiver of engine messages, driven as the link's dispatcher drives it and end to
// end from the engine simulator over a real loopback stream.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "EngineSim.h"
#include "GrpcClientNotifyIME.h"
#include "ImeGrpcClientMgr.h"
#include "Lumo_Log.h"
#include "TempDir.h"
#include "controller_fixture.h"

namespace {

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

// The bus names whose owners, together with the tray icon count, tell serving() from idle() below.
const char kPanel[] = "org.kde.impanel";
const char kHotel[] = "com.fcitx_revidada.hotel";

class EngineNotifyTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // Built over the controller only after the fixture's SetUp, so each test starts with a
        // fresh receiver.
        receiver = std::make_unique<GrpcClientNotifyIME>(ctrl);
    }
    void TearDown() override {
        // Runs before the receiver is destroyed because startLink hands the manager a raw pointer
        // to it through setNotify.
        ImeGrpcClientMgr::instance()->RemoveGrpcClient("Revidada");
        receiver.reset();  // no message reaches the controller after this
        ControllerFixture::TearDown();
    }

    bool serving() {
        // Serving needs both names owned and exactly one tray icon, and idle needs neither name
        // and no icon. A half-switched state is neither, so a wait on either one keeps polling
        // through it.
        return !owner(kHotel).isEmpty() && !owner(kPanel).isEmpty() && trayIcons() == 1;
    }
    bool idle() { return owner(kHotel).isEmpty() && owner(kPanel).isEmpty() && trayIcons() == 0; }

    // Delivers a message as the link's dispatcher does: on a thread of its own.
    void deliver(ImeParamsBody body) {
        // The lambda captures body by reference, which is sound only because join() below returns
        // after the call ends. A body whose response flag is set goes to onResponse, and any other
        // body to onNotify.
        std::thread dispatcher([&] {
            if (body.response)
                receiver->onResponse(body);
            else
                receiver->onNotify(body);
        });
        dispatcher.join();
    }
    static ImeParamsBody select(const std::string& client, const std::string& command,
                                const ImeGrpcParam& params) {
        // A notification rather than a response: the false after the empty data string makes
        // deliver route it to onNotify, with error code 0 and an empty error text.
        return ImeParamsBody(client, command, params, "", false, 0, "", false);
    }

    std::unique_ptr<GrpcClientNotifyIME> receiver;
};

TEST_F(EngineNotifyTest, SelectionSwitchesServing) {
    // Each case sets the state before delivery, the message, and the state expected after it.
    struct Case {
        const char* name;
        bool servingBefore;
        ImeParamsBody body;
        bool servingAfter;
    };
    // Only the exact value "true" from client "lumoime" with the command "imeSelect" selects. Any
    // other value of "select" withdraws, so "TRUE" stops a serving panel. A wrong client or
    // command, or a missing "select" key, leaves the state as it was.
    const Case cases[] = {
        {"true selects", false, select("lumoime", "imeSelect", {{"select", "true"}}), true},
        {"true again keeps serving", true, select("lumoime", "imeSelect", {{"select", "true"}}),
         true},
        {"false withdraws", true, select("lumoime", "imeSelect", {{"select", "false"}}), false},
        {"TRUE counts as false", true, select("lumoime", "imeSelect", {{"select", "TRUE"}}), false},
        {"1 counts as false", true, select("lumoime", "imeSelect", {{"select", "1"}}), false},
        {"True counts as false", true, select("lumoime", "imeSelect", {{"select", "True"}}), false},
        {"empty counts as false", true, select("lumoime", "imeSelect", {{"select", ""}}), false},
        {"another client is ignored", false, select("fcitx", "imeSelect", {{"select", "true"}}),
         false},
        {"another client cannot withdraw", true,
         select("Revidada", "imeSelect", {{"select", "false"}}), true},
        {"command is case-sensitive", false, select("lumoime", "imeselect", {{"select", "true"}}),
         false},
        {"other command is ignored", true, select("lumoime", "status", {{"select", "false"}}),
         true},
        {"missing select leaves serving on", true, select("lumoime", "imeSelect", {}), true},
        {"missing select leaves serving off", false,
         select("lumoime", "imeSelect", {{"Select", "true"}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one controller, so each one first brings the panel to its starting state
        // through the same message path.
        if (c.servingBefore && !serving()) {
            deliver(select("lumoime", "imeSelect", {{"select", "true"}}));
            ASSERT_TRUE(qtWaitUntil([&] { return serving(); }));
        } else if (!c.servingBefore && !idle()) {
            deliver(select("lumoime", "imeSelect", {{"select", "false"}}));
            ASSERT_TRUE(qtWaitUntil([&] { return idle(); }));
        }
        deliver(c.body);
        // When the state should change, the test waits for it. When it should not, it spins 150 ms
        // so that a wrong switch has time to show before the check.
        if (c.servingAfter != c.servingBefore) {
            EXPECT_TRUE(qtWaitUntil([&] { return c.servingAfter ? serving() : idle(); }));
        } else {
            qtSpin(150);
            EXPECT_TRUE(c.servingAfter ? serving() : idle());
        }
    }
}

TEST_F(EngineNotifyTest, ResponsesAreOnlyLoggedAtWarningLevel) {
    const std::string dir = lumo::test::makeTempDir("lumo-notify-log");
    const std::string log = dir + "/panel.log";
    // flush=1 puts each line in the file before it is read back. level=warning means only lines
    // logged at warning or above reach the file.
    std::ofstream(dir + "/log.conf") << "[logger]\nlevel=warning\nflush=1\nfile=" << log << "\n";
    ASSERT_GE(DeraraRad_Singleton::open((dir + "/log.conf").c_str(), "logger"), 0);

    // Same client and command as a selection, but marked as a response with error -3 "boom", so it
    // goes to onResponse.
    ImeParamsBody answer("lumoime", "imeSelect", {{"select", "true"}}, "", true, -3, "boom", false);
    deliver(answer);
    qtSpin(150);
    EXPECT_TRUE(idle()) << "an answer never switches serving";

    std::ifstream in(log);
    std::string line, found;
    // Keeps the last onResponse line, if several were logged.
    while (std::getline(in, line))
        if (line.find("GrpcClientNotifyIME::onResponse") != std::string::npos)
            found = line;
    EXPECT_NE(found.find("GrpcClientNotifyIME::onResponse | peername:lumoime, cmd:imeSelect, "
                         "errcode: -3, errStr: boom"),
              std::string::npos)
        << found;
    // The level tag shows the line was written at warning level.
    EXPECT_NE(found.find("WAN"), std::string::npos) << found;
    lumo::test::removeTree(dir);
}

// The whole way: the engine simulator selects after the panel's login.
class EngineNotifyLinkTest : public EngineNotifyTest {
protected:
    void startLink(lumo::sim::EngineSimOptions options = {}) {
        // The simulator listens before the client is created. The manager gets the receiver only
        // after NewGrpcClient.
        sim = std::make_unique<lumo::sim::EngineSim>(options);
        ASSERT_TRUE(sim->start());
        auto* mgr = GrpcClient::GetImeGrpcClientMgrI();
        mgr->GlobalInitalizeGrpc();
        mgr->NewGrpcClient("Revidada");
        mgr->setNotify(receiver.get());
    }
    void TearDown() override {
        // The base TearDown removes the client while the simulator is still up.
        EngineNotifyTest::TearDown();
        sim.reset();
    }
    std::unique_ptr<lumo::sim::EngineSim> sim;
};

TEST_F(EngineNotifyLinkTest, EngineSelectionMakesThePanelServeAndWithdraw) {
    startLink();
    // The long timeout covers connect, login and the simulator's selection after it.
    ASSERT_TRUE(qtWaitUntil([&] { return serving(); }, 8000));
    sim->sendToAll(lumo::sim::EngineSim::message("lumoime", "imeSelect", {{"select", "false"}}));
    EXPECT_TRUE(qtWaitUntil([&] { return idle(); }));
    sim->sendToAll(lumo::sim::EngineSim::message("lumoime", "imeSelect", {{"select", "true"}}));
    EXPECT_TRUE(qtWaitUntil([&] { return serving(); }));
}

TEST_F(EngineNotifyLinkTest, EngineSendingFalseAfterLoginKeepsThePanelIdle) {
    lumo::sim::EngineSimOptions options;
    options.select = "false";
    startLink(options);
    // The simulator answers the login with select "false". After the login is seen, 300 ms pass
    // with no switch to serving.
    ASSERT_TRUE(sim->waitForCount("login", 1, 8000));
    qtSpin(300);
    EXPECT_TRUE(idle());
}

TEST_F(EngineNotifyLinkTest, ControlServiceTakenElsewhereIsReportedToTheEngine) {
    // The fixture's peer takes the hotel name first, so the panel's own registration cannot
    // succeed.
    ASSERT_TRUE(peer.connection().registerService(kHotel));
    startLink();
    ASSERT_TRUE(qtWaitUntil([&] { return sim->count("imeSelect") >= 1; }, 8000));
    const auto got = sim->received();
    const Ime::ImeParam* answer = nullptr;
    // The pointer refers into got, which outlives the loop; the last imeSelect message wins.
    for (const auto& msg : got)
        if (msg.command() == "imeSelect")
            answer = &msg;
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->clientname(), "Revidada");
    EXPECT_TRUE(answer->response());
    // The panel answers with error -1, no parameters and no data, and it shows no tray icon.
    EXPECT_EQ(answer->errcode(), -1);
    EXPECT_EQ(answer->errstr(), "registerService error");
    EXPECT_EQ(answer->params_size(), 0);
    EXPECT_TRUE(answer->data().empty());
    EXPECT_EQ(trayIcons(), 0);
}

}  // namespace

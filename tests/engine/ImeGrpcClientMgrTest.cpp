// The client manager against a real gRPC server on loopback: connecting, reconnecting, sending,
// dispatching.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "EngineSim.h"
#include "ImeConfMgr.h"
#include "ImeGrpcClientMgr.h"
#include "RecordingReceiver.h"

namespace {

using lumo::sim::EngineSim;
using lumo::test::waitUntil;
using Clock = std::chrono::steady_clock;

const char kPanel[] = "Revidada";

// Records a port where the engine would.
void writePortFile(int port) {
    // The directories are made here because, as the port file tests show, saveLocalPort does not
    // create them.
    const std::string home = std::getenv("HOME");
    mkdir((home + "/.config").c_str(), 0755);
    mkdir((home + "/.config/orvane").c_str(), 0755);
    ImeConfMgr::instance()->saveLocalPort(port);
}

ImeParamsBody makeBody(const std::string& client, const std::string& command,
                       const std::string& data = {}) {
    // Every body made here has no parameters, and only the client, command and data vary.
    return ImeParamsBody(client, command, {}, data, false, 0, "", false);
}

// A TCP port that accepts connections and never speaks: every connect attempt is counted.
class SilentListener {
public:
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname then reads
    // back. Accepting runs on its own thread from construction onward.
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 16);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // stop_ is seen by run() within one 20 ms poll timeout. Accepted sockets stay open until now,
    // and they are never read or written.
    ~SilentListener() {
        stop_ = true;
        thread_.join();
        for (int c : clients_)
            close(c);
        close(fd_);
    }
    int port() const { return port_; }
    // Returns a copy taken under the lock, since the accept thread may still be appending.
    std::vector<Clock::time_point> accepts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepts_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short poll timeout is what lets the loop notice stop_ without a connection
            // arriving.
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            std::lock_guard<std::mutex> lock(mutex_);
            accepts_.push_back(Clock::now());
            clients_.push_back(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Clock::time_point> accepts_;
    std::vector<int> clients_;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { mgr_->setNotify(&receiver_); }
    void TearDown() override {
        // Close the link before the engine goes, so that nothing is left retrying at exit.
        mgr_->RemoveGrpcClient(kPanel);
        mgr_->removeNotify(&receiver_);
    }
    void startLink() {
        mgr_->GlobalInitalizeGrpc();
        mgr_->NewGrpcClient(kPanel);
    }
    // The function uses EXPECT rather than ASSERT because it returns a value, and gtest's ASSERT
    // needs a void function.
    EngineSim& startEngine(lumo::sim::EngineSimOptions options = {}) {
        sim_ = std::make_unique<EngineSim>(options);
        EXPECT_TRUE(sim_->start());
        return *sim_;
    }
    // Link up and the first login seen by the engine.
    void connect(lumo::sim::EngineSimOptions options = {}) {
        startEngine(options);
        startLink();
        ASSERT_TRUE(sim_->waitForCount("login", 1, 5000));
    }

    ImeGrpcClientMgr* mgr_ = ImeGrpcClientMgr::instance();
    lumo::test::RecordingReceiver receiver_;
    std::unique_ptr<EngineSim> sim_;
};

TEST_F(LinkTest, TheInterfaceIsTheManager) {
    EXPECT_EQ(GrpcClient::GetImeGrpcClientMgrI(),
              static_cast<GrpcClient::ImeGrpcClientMgrI*>(ImeGrpcClientMgr::instance()));
}

TEST_F(LinkTest, WithoutEngineRetriesAboutEverySecondAndKeepsNoKeepAlive) {
    SilentListener silent;
    writePortFile(silent.port());
    startLink();
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    const auto accepts = silent.accepts();
    // With a retry about every second, a four-second window fits three to five attempts.
    ASSERT_GE(accepts.size(), 3u);
    ASSERT_LE(accepts.size(), 5u);
    for (size_t i = 1; i < accepts.size(); ++i) {
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(accepts[i] - accepts[i - 1]);
        EXPECT_GE(gap.count(), 1000);
        EXPECT_LE(gap.count(), 1700);  // one second of waiting, 100 ms of pause, some load
    }
    EXPECT_FALSE(mgr_->hasKeepAlive(kPanel));
}

TEST_F(LinkTest, ConnectsOnceTheEngineListensAndLogsIn) {
    startLink();  // no port file yet
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(mgr_->hasKeepAlive(kPanel));
    const auto start = Clock::now();
    startEngine();  // listens, then writes its port
    ASSERT_TRUE(sim_->waitForCount("login", 1, 5000));
    // The link rereads the port file on each attempt, so it finds the engine within about one
    // retry interval of it starting.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    const auto first = sim_->received().front();
    EXPECT_EQ(first.clientname(), kPanel);
    EXPECT_EQ(first.command(), "login");
    EXPECT_FALSE(first.response());
    EXPECT_EQ(first.params_size(), 0);
    EXPECT_TRUE(mgr_->hasKeepAlive(kPanel));
    // The engine's answer to the login reaches the receiver.
    ASSERT_TRUE(receiver_.waitForCount("imeSelect", 1, 3000));
    const auto got = receiver_.entries().front();
    EXPECT_FALSE(got.viaResponse);
    EXPECT_EQ(got.body.clientname, "lumoime");
    EXPECT_EQ(got.body.params.at("select"), "true");
}

TEST_F(LinkTest, EngineClosingTheStreamLeadsToANewStreamWithANewLogin) {
    connect();
    for (int round = 2; round <= 4; ++round) {
        const auto start = Clock::now();
        sim_->closeStreams();
        ASSERT_TRUE(sim_->waitForCount("login", round, 3000)) << "round " << round;
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_EQ(sim_->streamsOpened(), round);
    }
    EXPECT_TRUE(mgr_->hasKeepAlive(kPanel));
}

TEST_F(LinkTest, EngineRestartingOnAnotherPortIsFound) {
    connect();
    // Destroying the simulator ends the old server. The new one listens on a port chosen afresh
    // and records it, and the link must pick it up.
    sim_.reset();
    startEngine();
    EXPECT_TRUE(sim_->waitForCount("login", 1, 5000));
}

TEST_F(LinkTest, HeartbeatsReachNoReceiver) {
    lumo::sim::EngineSimOptions options;
    options.selectAfterLogin = false;
    connect(options);
    sim_->sendToAll(EngineSim::message("lumoime", "heartbeat"));
    sim_->sendToAll(EngineSim::message("lumoime", "heartbeat", {}, true));
    sim_->sendToAll(EngineSim::message("lumoime", "notice"));
    sim_->sendToAll(EngineSim::message("lumoime", "answer", {}, true));
    // Waiting for "answer", the last message sent, and then finding only two entries shows that
    // both heartbeats, the request and the response, were dropped.
    ASSERT_TRUE(receiver_.waitForCount("answer", 1, 3000));
    const auto got = receiver_.entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body.command, "notice");
    EXPECT_FALSE(got[0].viaResponse);
    EXPECT_EQ(got[1].body.command, "answer");
    EXPECT_TRUE(got[1].viaResponse);
}

TEST_F(LinkTest, BodyForUnknownSessionIsDroppedAndCreatesNone) {
    connect();
    ImeParamsBody stray = makeBody("Nobody", "stray");
    ImeParamsBody mine = makeBody(kPanel, "mine");
    // The stray body goes first. Once "mine" has arrived, a further 400 ms pause gives any stray
    // delivery time to show.
    mgr_->AsyncSendData(stray);
    mgr_->AsyncSendData(mine);
    ASSERT_TRUE(sim_->waitForCount("mine", 1, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(sim_->count("stray"), 0);
    EXPECT_EQ(sim_->streamsOpened(), 1) << "no session was made for the stray body";
    EXPECT_FALSE(mgr_->hasKeepAlive("Nobody"));
}

TEST_F(LinkTest, NewGrpcClientTwiceKeepsTheFirstSession) {
    connect();
    mgr_->NewGrpcClient(kPanel);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(sim_->streamsOpened(), 1);
    EXPECT_EQ(sim_->count("login"), 1);
    ImeParamsBody body = makeBody(kPanel, "still");
    mgr_->AsyncSendData(body);
    EXPECT_TRUE(sim_->waitForCount("still", 1, 3000));
}

TEST_F(LinkTest, BodiesGoOutInQueueOrderWithTheirBytes) {
    connect();
    // The length is given explicitly so that the NUL does not end the string. The bytes include
    // some that are not valid UTF-8, so the data must travel as raw bytes.
    const std::string binary("\0\x01\xff\xc3(", 5);
    for (int i = 0; i < 200; ++i) {
        ImeParamsBody body = makeBody(kPanel, "seq", std::to_string(i) + binary);
        mgr_->AsyncSendData(body);
    }
    ASSERT_TRUE(sim_->waitForCount("seq", 200, 5000));
    // Matches each "seq" message against its index in arrival order, skipping other commands such
    // as the login.
    int i = 0;
    for (const auto& msg : sim_->received()) {
        if (msg.command() != "seq")
            continue;
        EXPECT_EQ(msg.data(), std::to_string(i) + binary);
        ++i;
    }
}

TEST_F(LinkTest, RemoveGrpcClientClosesTheSession) {
    connect();
    // An empty name and an unknown name leave the one open stream alone.
    mgr_->RemoveGrpcClient("");
    mgr_->RemoveGrpcClient("Unknown");
    EXPECT_EQ(sim_->openStreams(), 1);
    mgr_->RemoveGrpcClient(kPanel);
    EXPECT_TRUE(waitUntil([&] { return sim_->openStreams() == 0; }, 3000));
    EXPECT_FALSE(mgr_->hasKeepAlive(kPanel));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sim_->streamsOpened(), 1) << "a removed session is not reconnected";
}

TEST_F(LinkTest, KeepAliveIsSentEveryPeriod) {
    // The second value is far beyond the test's run, so no reconnect interferes with the count of
    // heartbeats.
    mgr_->setTimings(1, 5000000);  // one tick instead of a thousand
    connect();
    ASSERT_TRUE(sim_->waitForCount("heartbeat", 2, 5000));
    const auto got = sim_->received();
    for (const auto& msg : got) {
        if (msg.command() != "heartbeat")
            continue;
        EXPECT_EQ(msg.clientname(), kPanel);
        EXPECT_FALSE(msg.response());
        EXPECT_EQ(msg.params_size(), 0);
    }
    EXPECT_EQ(sim_->streamsOpened(), 1);
}

TEST_F(LinkTest, SilentEngineIsReconnectedAfterTheStalenessLimit) {
    mgr_->setTimings(1000, 1500);
    lumo::sim::EngineSimOptions options;
    // The engine stays silent to heartbeats, so once 1.5 s pass without an answer, the link opens
    // a second stream and logs in again.
    options.answerHeartbeat = false;
    connect(options);
    ASSERT_TRUE(sim_->waitForCount("login", 2, 5000));
    EXPECT_EQ(sim_->streamsOpened(), 2);
}

TEST_F(LinkTest, AnsweringEngineIsNotReconnected) {
    mgr_->setTimings(1, 2500);  // keep-alive within 2 s, then every second
    connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(sim_->count("login"), 1);
    EXPECT_EQ(sim_->streamsOpened(), 1);
}

}  // namespace

namespace {

// Start-up registers its receiver only after a pause: what came before is handed over.
class LinkBeforeReceiver : public ::testing::Test {
protected:
    // There is no SetUp here: each test registers the receiver itself, only after traffic has
    // already arrived.
    void TearDown() override {
        mgr_->RemoveGrpcClient(kPanel);
        mgr_->removeNotify(&receiver_);
    }
    ImeGrpcClientMgr* mgr_ = ImeGrpcClientMgr::instance();
    lumo::test::RecordingReceiver receiver_;
};

TEST_F(LinkBeforeReceiver, EngineAnswerToTheFirstLoginIsHandedToTheFirstReceiver) {
    EngineSim sim;
    ASSERT_TRUE(sim.start());
    mgr_->GlobalInitalizeGrpc();
    mgr_->NewGrpcClient(kPanel);
    ASSERT_TRUE(sim.waitForCount("login", 1, 5000));
    // The simulator answers the login on its own thread; let that answer go out first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sim.sendToAll(EngineSim::message("lumoime", "later"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Registered about half a second after the login, the receiver is handed the login answer and
    // then "later", in arrival order.
    mgr_->setNotify(&receiver_);
    ASSERT_TRUE(receiver_.waitForCount("later", 1, 3000));
    const auto got = receiver_.entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body.command, "imeSelect");
    EXPECT_EQ(got[0].body.params, (ImeGrpcParam{{"select", "true"}}));
    EXPECT_EQ(got[1].body.command, "later");
    mgr_->RemoveGrpcClient(kPanel);
}

TEST_F(LinkBeforeReceiver, OnlyTheLatestBodiesAreHeld) {
    mgr_->GlobalInitalizeGrpc();
    for (int i = 0; i < 100; ++i) {
        // Results are pushed straight into the manager with no engine and no receiver, so all 100
        // wait to be handed over.
        mgr_->pushResult(std::make_shared<ImeParamsBody>("lumoime", "n" + std::to_string(i),
                                                         ImeGrpcParam(), "", false, 0, "", false));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mgr_->setNotify(&receiver_);
    ASSERT_TRUE(receiver_.waitForCount("n99", 1, 3000));
    const auto got = receiver_.entries();
    // Only 64 are kept and the oldest are dropped: 100 minus 64 leaves n36 through n99.
    ASSERT_EQ(got.size(), 64u);
    EXPECT_EQ(got.front().body.command, "n36");
}

}  // namespace

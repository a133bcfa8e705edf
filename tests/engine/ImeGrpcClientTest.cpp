// One stream session against a real gRPC server on loopback.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "EngineSim.h"
#include "ImeGrpcClient.h"
#include "ImeGrpcClientMgr.h"
#include "RawEngine.h"
#include "RecordingReceiver.h"

namespace {

using lumo::sim::EngineSim;
using lumo::test::waitUntil;

ImeParamsBody makeBody(const std::string& command, const ImeGrpcParam& params = {},
                       const std::string& data = {}) {
    return ImeParamsBody("Revidada", command, params, data, false, 0, "", false);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Bodies read by a session go through the manager's dispatcher to the receivers.
        ImeGrpcClientMgr::instance()->GlobalInitalizeGrpc();
        ImeGrpcClientMgr::instance()->setNotify(&receiver_);
    }
    void TearDown() override { ImeGrpcClientMgr::instance()->removeNotify(&receiver_); }

    std::string startEngine(lumo::sim::EngineSimOptions options = {}) {
        options.selectAfterLogin = false;
        sim_ = std::make_unique<EngineSim>(options);
        EXPECT_TRUE(sim_->start());
        return "127.0.0.1:" + std::to_string(sim_->port());
    }

    lumo::test::RecordingReceiver receiver_;
    std::unique_ptr<EngineSim> sim_;
};

TEST_F(SessionTest, FreshSessionIsInertAndSendsNothing) {
    ImeGrpcClient session("Revidada");
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(session.getStartTime(), 0);
    EXPECT_EQ(session.getClientname(), "Revidada");
    ImeParamsBody body = makeBody("login");
    EXPECT_FALSE(session.AsyncSendData(body));
    const auto start = std::chrono::steady_clock::now();
    session.DestroyGrpcSession();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(SessionTest, NoEngineFailsAfterAboutOneSecond) {
    ImeGrpcClient session("Revidada");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.CreateGrpcSession("127.0.0.1:1"), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(session.getStartTime(), 0);
}

TEST_F(SessionTest, BodiesSurviveTheRoundTripByteForByte) {
    lumo::sim::EngineSimOptions options;
    options.echo = true;
    ImeGrpcClient session("Revidada");
    ASSERT_EQ(session.CreateGrpcSession(startEngine(options)), 0);
    EXPECT_TRUE(session.isConnected());
    EXPECT_GT(session.getStartTime(), 0);

    const std::string binary("a\0b\xff\xfe\x80z\0", 8);
    ImeParamsBody full("Revidada", "binary", {{"k1", "v1"}, {"\xe4\xb8\xad", "x"}}, binary, false,
                       7, "seven", true);
    ImeParamsBody empty = makeBody("empty");
    ASSERT_TRUE(session.AsyncSendData(full));
    ASSERT_TRUE(session.AsyncSendData(empty));
    ASSERT_TRUE(sim_->waitForCount("empty", 1, 3000));

    const auto got = sim_->received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].data(), binary);
    EXPECT_EQ(got[0].params().size(), 2u);
    EXPECT_EQ(got[0].params().at("\xe4\xb8\xad"), "x");
    EXPECT_EQ(got[0].errcode(), 7);
    EXPECT_EQ(got[0].errstr(), "seven");
    // Empty params and data are left out of the message altogether.
    Ime::ImeParam bare;
    bare.set_clientname("Revidada");
    bare.set_command("empty");
    EXPECT_EQ(got[1].SerializeAsString(), bare.SerializeAsString());

    ASSERT_TRUE(receiver_.waitForCount("empty", 1, 3000));
    const auto back = receiver_.entries();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].viaResponse);
    EXPECT_EQ(back[0].body.clientname, "lumoime");
    EXPECT_EQ(back[0].body.data, binary);
    EXPECT_EQ(back[0].body.params, (ImeGrpcParam{{"k1", "v1"}, {"\xe4\xb8\xad", "x"}}));
    EXPECT_FALSE(back[0].body.flag) << "the local marker is never transmitted";
    EXPECT_TRUE(back[1].body.params.empty());
    EXPECT_TRUE(back[1].body.data.empty());
}

TEST_F(SessionTest, HeartbeatRefreshesLastReceiveAndIsSwallowed) {
    ImeGrpcClient session("Revidada");
    ASSERT_EQ(session.CreateGrpcSession(startEngine()), 0);
    ASSERT_TRUE(waitUntil([&] { return sim_->openStreams() == 1; }, 3000));
    const long opened = session.getStartTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    sim_->sendToAll(EngineSim::message("lumoime", "heartbeat", {}, false));
    sim_->sendToAll(EngineSim::message("lumoime", "heartbeat", {{"select", "true"}}, true));
    ASSERT_TRUE(waitUntil([&] { return session.getStartTime() > opened; }, 3000));
    sim_->sendToAll(EngineSim::message("lumoime", "marker"));
    ASSERT_TRUE(receiver_.waitForCount("marker", 1, 3000));
    EXPECT_EQ(receiver_.entries().size(), 1u) << "heartbeats never reach a receiver";
}

TEST_F(SessionTest, DestroyCancelsTheStreamAndWaitsForTheReader) {
    ImeGrpcClient session("Revidada");
    ASSERT_EQ(session.CreateGrpcSession(startEngine()), 0);
    ASSERT_TRUE(waitUntil([&] { return sim_->openStreams() == 1; }, 3000));
    session.DestroyGrpcSession();
    EXPECT_FALSE(session.isConnected());
    ImeParamsBody body = makeBody("late");
    EXPECT_FALSE(session.AsyncSendData(body));
    EXPECT_TRUE(waitUntil([&] { return sim_->openStreams() == 0; }, 3000));
    EXPECT_EQ(session.CreateGrpcSession("127.0.0.1:" + std::to_string(sim_->port())), -1)
        << "a session opens one stream in its life";
}

TEST_F(SessionTest, EngineClosingTheStreamEndsTheSessionByItself) {
    ImeGrpcClient session("Revidada");
    ASSERT_EQ(session.CreateGrpcSession(startEngine()), 0);
    ASSERT_TRUE(waitUntil([&] { return sim_->openStreams() == 1; }, 3000));
    sim_->closeStreams();
    EXPECT_TRUE(waitUntil([&] { return !session.isConnected(); }, 3000));
    ImeParamsBody body = makeBody("late");
    EXPECT_FALSE(session.AsyncSendData(body));
}

TEST_F(SessionTest, EngineStoppingEndsTheSession) {
    ImeGrpcClient session("Revidada");
    ASSERT_EQ(session.CreateGrpcSession(startEngine()), 0);
    sim_->stop();
    EXPECT_TRUE(waitUntil([&] { return !session.isConnected(); }, 3000));
}

TEST_F(SessionTest, MessageThatDoesNotParseEndsTheSessionAtOnce) {
    using lumo::test::RawEngine;
    RawEngine engine([](int) {
        return std::vector<std::string>{RawEngine::unparseableFrame(),
                                        RawEngine::frame(RawEngine::imeSelect("true"))};
    });
    ASSERT_TRUE(engine.start());
    ImeGrpcClient session("Revidada");
    ASSERT_EQ(session.CreateGrpcSession(engine.target()), 0);
    ImeParamsBody login = makeBody("login");
    ASSERT_TRUE(session.AsyncSendData(login));
    ASSERT_TRUE(engine.waitForLogins(1, 3000));
    EXPECT_TRUE(waitUntil([&] { return !session.isConnected(); }, 3000))
        << "a stream that cannot be read any more must not count as connected";
    ImeParamsBody late = makeBody("late");
    EXPECT_FALSE(session.AsyncSendData(late));
}

}  // namespace

// The client manager against an engine that writes what the panel cannot read: the link must
// notice, reopen the stream and log in again, without reopening in a tight loop.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ImeGrpcClientMgr.h"
#include "RawEngine.h"
#include "RecordingReceiver.h"

namespace {

using lumo::test::RawEngine;
using Clock = std::chrono::steady_clock;

const char kPanel[] = "Revidada";

class LinkFaultTest : public ::testing::Test {
protected:
    void SetUp() override { mgr_->setNotify(&receiver_); }
    void TearDown() override {
        mgr_->RemoveGrpcClient(kPanel);
        mgr_->removeNotify(&receiver_);
    }
    void startLink() {
        mgr_->GlobalInitalizeGrpc();
        mgr_->NewGrpcClient(kPanel);
    }

    ImeGrpcClientMgr* mgr_ = ImeGrpcClientMgr::instance();
    lumo::test::RecordingReceiver receiver_;
};

TEST_F(LinkFaultTest, UnparseableMessageLeadsToANewStreamWhoseMessagesArrive) {
    // The first stream carries a message that does not parse, and then a good one that the
    // broken stream never delivers; the next stream carries a good one only.
    RawEngine engine([](int stream) {
        std::vector<std::string> frames;
        if (stream == 1)
            frames.push_back(RawEngine::unparseableFrame());
        frames.push_back(RawEngine::frame(RawEngine::imeSelect(stream == 1 ? "lost" : "true")));
        return frames;
    });
    ASSERT_TRUE(engine.start());
    startLink();
    ASSERT_TRUE(engine.waitForLogins(1, 5000));
    ASSERT_TRUE(engine.waitForLogins(2, 8000)) << "the link never reopened the stream";
    EXPECT_EQ(engine.streamsOpened(), 2);
    ASSERT_TRUE(receiver_.waitForCount("imeSelect", 1, 3000));
    const auto got = receiver_.entries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body.params.at("select"), "true");
    EXPECT_TRUE(mgr_->hasKeepAlive(kPanel));
}

TEST_F(LinkFaultTest, StreamThatFailsAtOnceIsReopenedAtTheRetryPace) {
    // Above the 4 MB a message may have on receipt: every stream is reset as soon as it comes.
    Ime::ImeParam huge = RawEngine::imeSelect("true");
    huge.set_data(std::string(5 * 1024 * 1024, 'x'));
    const std::string hugeFrame = RawEngine::frame(huge);
    RawEngine engine([&](int) { return std::vector<std::string>{hugeFrame}; });
    ASSERT_TRUE(engine.start());
    startLink();
    ASSERT_TRUE(engine.waitForLogins(1, 5000));
    const int first = engine.logins();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    const int logins = engine.logins() - first;
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // One reopening per retry interval of about 1.1 s: four at most in 4.5 s, and some slack
    // for the time each reopening takes; a busy loop makes dozens.
    EXPECT_LE(logins, static_cast<int>(took / 1100) + 1);
    EXPECT_GE(logins, 2) << "the link must keep trying";
    EXPECT_EQ(receiver_.count("imeSelect"), 0);
}

}  // namespace

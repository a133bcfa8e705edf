/*
 * Drives TimeWheel mostly by hand: with ManualTicks the test calls tick itself, and each task
 * records the tick number it ran on, so timing is checked without sleeping. The cases cover
 * rejected arguments, when one-shot and cyclic tasks first run and repeat, order within a slot,
 * removal, and a delay near the int limit. One test leaves ticking to the wheel's own thread.
 */
#include <atomic>
#include <climits>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TimeWheel.h"

namespace {

// A manually ticked wheel that records on which tick each task ran.
struct ManualWheel {
    // ManualTicks keeps the wheel from advancing on its own; only tick moves it.
    TimeWheel wheel{TimeWheel::ManualTicks{}};
    int ticks = 0;
    std::vector<std::pair<std::string, int>> runs;

    // An initialisation the wheel rejects fails the test here rather than later.
    ManualWheel(int interval, int slots, bool cycle) {
        EXPECT_EQ(wheel.InitTimerWheel(interval, slots, cycle), 0);
    }
    int add(int delay, const std::string& key) {
        // The callback captures this, so a ManualWheel must not be moved after a task has been
        // added.
        return wheel.AddTask(delay, key, [this, key] { runs.emplace_back(key, ticks); });
    }
    // The counter is raised before the wheel ticks, so a task that runs on the first tick is
    // recorded as tick 1.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++ticks;
            wheel.tick();
        }
    }
    std::vector<int> runTicks(const std::string& key) const {
        std::vector<int> out;
        for (const auto& [k, t] : runs)
            if (k == key)
                out.push_back(t);
        return out;
    }
};

TEST(TimeWheel, RejectsBadArguments) {
    TimeWheel wheel{TimeWheel::ManualTicks{}};
    EXPECT_EQ(wheel.AddTask(1, "early", [] {}), -1) << "no slots before initialisation";
    EXPECT_EQ(wheel.InitTimerWheel(0, 600, true), -1);
    EXPECT_EQ(wheel.InitTimerWheel(1, 0, true), -1);
    EXPECT_EQ(wheel.InitTimerWheel(-1, -1, false), -1);
    ASSERT_EQ(wheel.InitTimerWheel(1, 600, true), 0);
    EXPECT_EQ(wheel.AddTask(-1, "neg", [] {}), -1);
    EXPECT_EQ(wheel.AddTask(5, "", [] {}), -1);
    EXPECT_EQ(wheel.RemoveTask(""), -1);
    EXPECT_EQ(wheel.RemoveTask("never-added"), -1);
    EXPECT_FALSE(wheel.HasTask("neg"));
}

// On 2-second ticks a delay of 0 or 1 second is under one tick and is refused. A 2-second delay is
// one tick: it first runs on tick 2, then on every tick, nine runs by tick 10.
TEST(TimeWheel, CyclicWheelRejectsDelayShorterThanOneTick) {
    ManualWheel w(2, 10, true);
    EXPECT_EQ(w.add(0, "zero"), -1);
    EXPECT_EQ(w.add(1, "half"), -1);
    EXPECT_EQ(w.add(2, "one"), 0);
    w.tick(10);
    EXPECT_EQ(w.runTicks("one"), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The expected tick is delay divided by interval, plus one. For example, 25 s on 10 slots after 7
// ticks runs 26 ticks after the add, at tick 33. A delay of 5 s on 2-s ticks is two ticks, so tick
// 3. The extra 30 ticks show it never runs again.
TEST(TimeWheel, OneShotTaskFirstRunsOnTickDelayPlusOne) {
    struct Case {
        int interval, slots, ticksBefore, delay, expectedTick;
    };
    const Case cases[] = {
        {1, 10, 0, 0, 1},        {1, 10, 0, 1, 2}, {1, 10, 0, 9, 10},
        {1, 10, 0, 10, 11},      {1, 10, 3, 7, 8}, {1, 10, 7, 25, 26},
        {1, 600, 0, 1000, 1001}, {2, 10, 0, 5, 3},  // 5 s on 2-s ticks: two ticks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "interval " << c.interval << " slots " << c.slots
                                          << " after " << c.ticksBefore << " delay " << c.delay);
        ManualWheel w(c.interval, c.slots, false);
        w.tick(c.ticksBefore);
        const int base = w.ticks;
        ASSERT_EQ(w.add(c.delay, "t"), 0);
        w.tick(c.expectedTick + 30);
        const auto runs = w.runTicks("t");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0] - base, c.expectedTick);
        EXPECT_EQ(w.wheel.RemoveTask("t"), -1) << "a one-shot task is forgotten after it ran";
    }
}

// A cyclic task first runs on delay plus one, then every delay ticks: "slow" at 26, 51 and 76, and
// "turn" every 10 ticks from tick 11.
TEST(TimeWheel, CyclicTasksKeepTheirPeriod) {
    ManualWheel w(1, 10, true);
    ASSERT_EQ(w.add(25, "slow"), 0);  // two full turns and a half
    ASSERT_EQ(w.add(10, "turn"), 0);  // re-queued onto the slot being scanned
    w.tick(80);
    EXPECT_EQ(w.runTicks("slow"), (std::vector<int>{26, 51, 76}));
    EXPECT_EQ(w.runTicks("turn"), (std::vector<int>{11, 21, 31, 41, 51, 61, 71}));
    EXPECT_TRUE(w.wheel.HasTask("slow"));
}

// "near" is added at tick 7, so it runs at ticks 10, 12, ..., 36: fourteen runs, counted 3 to 29
// from the add.
TEST(TimeWheel, LongestDelayIsQueuedWithoutOverflow) {
    ManualWheel w(1, 10, true);
    w.tick(7);  // a current index that the longest delay would push past the int range
    ASSERT_EQ(w.add(INT_MAX, "far"), 0);
    ASSERT_EQ(w.add(2, "near"), 0);
    w.tick(30);
    EXPECT_TRUE(w.runTicks("far").empty());
    EXPECT_EQ(w.runTicks("near").size(), 14u);  // ticks 3, 5, ..., 29
    EXPECT_TRUE(w.wheel.HasTask("far"));
    EXPECT_EQ(w.wheel.RemoveTask("far"), 0);
}

// Delay 3 lands all four in one slot; they run at ticks 4 and 7 in the order added, both times.
TEST(TimeWheel, TasksOfOneSlotRunInQueueingOrder) {
    ManualWheel w(1, 10, true);
    for (const char* key : {"a", "b", "c", "d"})
        ASSERT_EQ(w.add(3, key), 0);
    w.tick(7);
    std::vector<std::string> order;
    for (const auto& run : w.runs)
        order.push_back(run.first);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "a", "b", "c", "d"}));
}

// "kept" runs at ticks 5, 9, 13, 17 and 21 of the 22 ticked, five runs; removing "gone" at tick 2
// stops it before its first run.
TEST(TimeWheel, RemovedTaskNeverRuns) {
    ManualWheel w(1, 10, true);
    ASSERT_EQ(w.add(4, "gone"), 0);
    ASSERT_EQ(w.add(4, "kept"), 0);
    w.tick(2);
    EXPECT_EQ(w.wheel.RemoveTask("gone"), 0);
    EXPECT_FALSE(w.wheel.HasTask("gone"));
    EXPECT_EQ(w.wheel.RemoveTask("gone"), -1);
    w.tick(20);
    EXPECT_TRUE(w.runTicks("gone").empty());
    EXPECT_EQ(w.runTicks("kept").size(), 5u);
}

// A wheel built without ManualTicks ticks on its own; a one-shot delay of 0 runs on its first
// tick, and a one-shot task is forgotten after it has run.
TEST(TimeWheel, TimerThreadTicksOnItsOwn) {
    TimeWheel wheel;
    ASSERT_EQ(wheel.InitTimerWheel(1, 10, false), 0);
    std::atomic<bool> ran{false};
    ASSERT_EQ(wheel.AddTask(0, "soon", [&ran] { ran = true; }), 0);
    EXPECT_TRUE(lumo::test::waitUntil([&ran] { return ran.load(); }, 3000));
    EXPECT_FALSE(wheel.HasTask("soon"));
}

}  // namespace

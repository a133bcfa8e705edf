#pragma once
// Hashed timing wheel with its own timer thread: named tasks run after a delay, and again after
// the same delay on a cyclic wheel.

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

using TaskFunc = std::function<void()>;

struct Task {
    int delay = 0;     // delay and period, in the unit of the wheel's tick length
    int cycleNum = 0;  // full turns still to wait
    TaskFunc exec;
    std::string key;
};
using TaskPtr = std::shared_ptr<Task>;

class TimeWheel {
public:
    TimeWheel();
    // A wheel without a timer thread, turned only by tick(): lets tests drive time.
    struct ManualTicks {};
    explicit TimeWheel(ManualTicks);
    ~TimeWheel();
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;

    // -1 unless interval >= 1 and slotNum >= 1; starts the timer thread. Called once.
    int InitTimerWheel(int interval, int slotNum, bool cycle);
    // -1 for a negative delay, an empty key, or (cyclic wheel) a delay shorter than one tick.
    // Task work runs on the timer thread with the wheel locked: it must not call back here.
    int AddTask(int delay, const std::string& key, TaskFunc func);
    // -1 for an empty or unknown key.
    int RemoveTask(const std::string& key);
    // Whether a task of that name is queued.
    bool HasTask(const std::string& key);
    // One tick now: scan the current slot and advance.
    void tick() { tickHandler(); }

private:
    void addTask(TaskPtr task);  // _mutex held
    void getPosAndCircle(int delay, int* pos, int* circle) const;
    void scanAndRunTask();  // _mutex held
    void tickHandler();
    void timerLoop();

    std::unique_ptr<std::list<TaskPtr>[]> m_slots;
    std::unordered_map<std::string, int> m_timerMap;
    std::mutex _mutex;
    int interval = 0;
    int curIndex = 0;
    int slotNum = 0;
    bool m_bCycleTask = false;

    const bool m_manual = false;
    bool m_stop = false;  // guarded by _mutex
    std::condition_variable m_stopCv;
    std::thread m_timer;
};

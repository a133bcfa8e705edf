#include "TimeWheel.h"

#include <chrono>

TimeWheel::TimeWheel() = default;

TimeWheel::TimeWheel(ManualTicks) : m_manual(true) {}

TimeWheel::~TimeWheel() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        m_stop = true;
    }
    m_stopCv.notify_all();
    if (m_timer.joinable())
        m_timer.join();
}

int TimeWheel::InitTimerWheel(int interval, int slotNum, bool cycle) {
    if (interval < 1 || slotNum < 1)
        return -1;
    std::lock_guard<std::mutex> lock(_mutex);
    if (m_slots)
        return -1;  // a wheel is set up once
    this->interval = interval;
    this->slotNum = slotNum;
    m_bCycleTask = cycle;
    curIndex = 0;
    m_slots = std::make_unique<std::list<TaskPtr>[]>(slotNum);
    if (!m_manual)
        m_timer = std::thread(&TimeWheel::timerLoop, this);
    return 0;
}

int TimeWheel::AddTask(int delay, const std::string& key, TaskFunc func) {
    if (delay < 0 || key.empty())
        return -1;
    std::lock_guard<std::mutex> lock(_mutex);
    if (!m_slots)
        return -1;
    // On a cyclic wheel a task of zero ticks would be re-queued onto the slot being scanned and
    // run again and again within one tick.
    if (m_bCycleTask && delay / interval == 0)
        return -1;
    auto task = std::make_shared<Task>();
    task->delay = delay;
    task->exec = std::move(func);
    task->key = key;
    addTask(task);
    return 0;
}

int TimeWheel::RemoveTask(const std::string& key) {
    if (key.empty())
        return -1;
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = m_timerMap.find(key);
    if (found == m_timerMap.end())
        return -1;
    m_slots[found->second].remove_if([&key](const TaskPtr& t) { return t->key == key; });
    m_timerMap.erase(found);
    return 0;
}

bool TimeWheel::HasTask(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    return m_timerMap.count(key) != 0;
}

void TimeWheel::addTask(TaskPtr task) {
    int pos = 0;
    int circle = 0;
    getPosAndCircle(task->delay, &pos, &circle);
    task->cycleNum = circle;
    m_slots[pos].push_back(task);
    m_timerMap.insert({task->key, pos});
}

void TimeWheel::getPosAndCircle(int delay, int* pos, int* circle) const {
    const int ticks = delay / interval;
    *circle = ticks / slotNum;
    // Reduced before the addition: curIndex + ticks could pass INT_MAX for a long delay.
    *pos = (curIndex + ticks % slotNum) % slotNum;
}

void TimeWheel::scanAndRunTask() {
    auto& slot = m_slots[curIndex];
    for (auto it = slot.begin(); it != slot.end();) {
        TaskPtr task = *it;
        if (task->cycleNum > 0) {
            --task->cycleNum;
            ++it;
            continue;
        }
        if (task->exec)
            task->exec();
        m_timerMap.erase(task->key);
        // Re-queue before unlinking: a task that lands on this same slot is then met again later
        // in this walk and has its turn count decremented there, which keeps its period exact.
        if (m_bCycleTask)
            addTask(task);
        it = slot.erase(it);
    }
}

void TimeWheel::tickHandler() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!m_slots)
        return;
    scanAndRunTask();
    curIndex = (curIndex + 1) % slotNum;
}

void TimeWheel::timerLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            if (m_stopCv.wait_for(lock, std::chrono::seconds(interval), [this] { return m_stop; }))
                return;
        }
        tickHandler();
    }
}

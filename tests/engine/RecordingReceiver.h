/*
 * Keeps every body handed to it, marked by whether it came through onResponse or onNotify, behind
 * a mutex so the dispatcher's thread can add while the test reads. waitForCount lets a test block
 * until a command has arrived a given number of times.
 */
#pragma once
// A receiver of engine messages that keeps what it was given, for tests.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ImeGrpcClientMgrI.h"

namespace lumo::test {

class RecordingReceiver : public GrpcClient::GrpcClientNotify {
public:
    struct Entry {
        bool viaResponse;
        ImeParamsBody body;
    };

    void onNotify(ImeParamsBody& body) override { add(false, body); }
    void onResponse(ImeParamsBody& body) override { add(true, body); }

    // Returns a copy, so the caller can inspect it while more entries are added.
    std::vector<Entry> entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    int count(const std::string& command) {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(command);
    }
    // False when the timeout passes before n entries with this command have been recorded.
    bool waitForCount(const std::string& command, int n, int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return countLocked(command) >= n; });
    }

private:
    // The notify comes after the lock is released, so a woken waiter does not block on it at once.
    void add(bool viaResponse, const ImeParamsBody& body) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.push_back({viaResponse, body});
        }
        changed_.notify_all();
    }
    // Requires mutex_ to be held; both callers take it first.
    int countLocked(const std::string& command) const {
        int n = 0;
        for (const auto& e : entries_)
            n += e.body.command == command ? 1 : 0;
        return n;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

}  // namespace lumo::test

#pragma once
// Holder of a process-wide object, and the process-wide DeraraRad logger.

#include <atomic>

#include "DeraraRad_Impl.h"

template <class T>
class Lumo_Singleton_T {
public:
    static Lumo_Singleton_T& instance() { return holder_; }

    // Null until set; safe to read from any thread.
    T* get() const { return object_.load(std::memory_order_acquire); }
    // Publishes `object` once; false (and nothing changes) when one is already set.
    bool set(T* object, bool owned) {
        T* expected = nullptr;
        if (!object_.compare_exchange_strong(expected, object, std::memory_order_acq_rel)) {
            return false;
        }
        owned_ = owned;
        ++ref_count_;
        return true;
    }
    int ref_count() const { return ref_count_; }
    bool owned() const { return owned_; }

    Lumo_Singleton_T(const Lumo_Singleton_T&) = delete;
    Lumo_Singleton_T& operator=(const Lumo_Singleton_T&) = delete;

private:
    constexpr Lumo_Singleton_T() = default;

    // Never freed: threads that outlive main may still log while the process ends.
    std::atomic<T*> object_{nullptr};
    int ref_count_ = 0;
    bool owned_ = false;

    static Lumo_Singleton_T holder_;
};

template <class T>
Lumo_Singleton_T<T> Lumo_Singleton_T<T>::holder_;

class DeraraRad_Singleton {
public:
    // Opens the process-wide logger: file "lumo.log", title "Running Information", file output,
    // then `io`'s configuration, then `cfg`, then the `section` of the configuration file
    // (`cfg_file`, else the one named by the configuration so far). Returns -1 when a logger
    // already exists, else the result of opening it (the logger exists even when its file
    // could not be opened).
    static int open(const char* cfg_file = nullptr, const char* section = nullptr,
                    const DeraraRad_Cfg_T* cfg = nullptr, const void* module = nullptr,
                    DeraraRad_IO* io = nullptr, void* reserved = nullptr);

    static DeraraRad* logger() { return Lumo_Singleton_T<DeraraRad>::instance().get(); }
};

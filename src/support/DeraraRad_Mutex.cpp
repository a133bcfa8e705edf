/*
 * Thread and process lock classes used by the logger, plus a scope guard. The thread mutex wraps a
 * pthread mutex: a negative timeout waits without limit, any other value waits up to that many
 * milliseconds, and its open and close do nothing. The process mutex only stores its name, cut to
 * 252 bytes, and returns 0 from every call. The guard releases only a lock it actually acquired.
 */
#include "DeraraRad_Mutex.h"

#include <cerrno>
#include <ctime>

DeraraRad_Thread_Mutex::DeraraRad_Thread_Mutex() {
    pthread_mutex_init(&mutex_, nullptr);
}

DeraraRad_Thread_Mutex::~DeraraRad_Thread_Mutex() {
    pthread_mutex_destroy(&mutex_);
}

int DeraraRad_Thread_Mutex::open(const char*) {
    return 0;
}

int DeraraRad_Thread_Mutex::close(bool) {
    return 0;
}

int DeraraRad_Thread_Mutex::acquire(int timeout) {
    if (timeout < 0) {
        return pthread_mutex_lock(&mutex_);
    }
    struct timespec until;
    // pthread_mutex_timedlock wants an absolute realtime deadline. Milliseconds overflowing into
    // seconds are carried: now at x.9 s plus 250 ms gives x+1.15 s.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeout / 1000;
    until.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    return pthread_mutex_timedlock(&mutex_, &until);
}

int DeraraRad_Thread_Mutex::release() {
    return pthread_mutex_unlock(&mutex_);
}

int DeraraRad_Win32_Process_Mutex::open(const char* name) {
    constexpr size_t kMaxName = 252;
    name_ = name ? name : "";
    if (name_.size() > kMaxName) {
        name_.resize(kMaxName);
    }
    return 0;
}

int DeraraRad_Win32_Process_Mutex::close(bool) {
    return 0;
}

int DeraraRad_Win32_Process_Mutex::acquire(int) {
    return 0;
}

int DeraraRad_Win32_Process_Mutex::release() {
    return 0;
}

DeraraRad_Mutex_Guard::DeraraRad_Mutex_Guard(DeraraRad_Mutex* mutex, int timeout)
    : mutex_(mutex), locked_(mutex && mutex->acquire(timeout) == 0) {}

DeraraRad_Mutex_Guard::~DeraraRad_Mutex_Guard() {
    if (locked_) {
        mutex_->release();
    }
}

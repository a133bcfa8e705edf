#pragma once
// Mutexes of the DeraraRad logger. The logger serialises file writes with one plain
// (non-recursive) mutex; code that already holds it must not take it again.

#include <pthread.h>

#include <string>

class DeraraRad_Mutex {
public:
    virtual ~DeraraRad_Mutex() = default;
    virtual int open(const char* name) = 0;
    virtual int close(bool remove = false) = 0;
    // `timeout` in milliseconds; negative waits for ever.
    virtual int acquire(int timeout = -1) = 0;
    virtual int release() = 0;
    virtual const char* name() const = 0;
};

// A default POSIX mutex; the name is ignored.
class DeraraRad_Thread_Mutex : public DeraraRad_Mutex {
public:
    DeraraRad_Thread_Mutex();
    ~DeraraRad_Thread_Mutex() override;
    DeraraRad_Thread_Mutex(const DeraraRad_Thread_Mutex&) = delete;
    DeraraRad_Thread_Mutex& operator=(const DeraraRad_Thread_Mutex&) = delete;

    int open(const char* name) override;
    int close(bool remove = false) override;
    int acquire(int timeout = -1) override;
    int release() override;
    const char* name() const override { return ""; }

private:
    pthread_mutex_t mutex_;
};

// Between processes on Linux the logger relies on append mode, so this is a thread mutex.
class DeraraRad_Unix_Process_Mutex : public DeraraRad_Thread_Mutex {};

// Named mutex of another platform: keeps its name and does nothing here.
class DeraraRad_Win32_Process_Mutex : public DeraraRad_Mutex {
public:
    int open(const char* name) override;
    int close(bool remove = false) override;
    int acquire(int timeout = -1) override;
    int release() override;
    const char* name() const override { return name_.c_str(); }

private:
    std::string name_;
};

// Locks for the life of the guard; a null mutex is accepted and ignored.
class DeraraRad_Mutex_Guard {
public:
    explicit DeraraRad_Mutex_Guard(DeraraRad_Mutex* mutex, int timeout = -1);
    ~DeraraRad_Mutex_Guard();
    DeraraRad_Mutex_Guard(const DeraraRad_Mutex_Guard&) = delete;
    DeraraRad_Mutex_Guard& operator=(const DeraraRad_Mutex_Guard&) = delete;

    bool locked() const { return locked_; }

private:
    DeraraRad_Mutex* mutex_;
    bool locked_;
};

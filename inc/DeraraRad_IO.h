#pragma once
// Output of the DeraraRad logger. The logger calls every operation while holding its mutex;
// an output never locks on its own.

#include <cstddef>
#include <cstdio>
#include <string>

class DeraraRad_Cfg;
class DeraraRad_Mutex;

class DeraraRad_IO {
public:
    virtual ~DeraraRad_IO() = default;
    // 0 on success, else an errno value.
    virtual int open(const char* path, DeraraRad_Mutex* mutex, int mode,
                     void* reserved = nullptr) = 0;
    virtual int close() = 0;
    virtual int write(const char* text) = 0;
    virtual int write(const wchar_t* text) = 0;
    virtual int write(const void* data, size_t len) = 0;
    // Drops the content, keeping the file.
    virtual int empty() = 0;
    virtual int flush() = 0;
    virtual size_t size() = 0;
    // Moves the content to `new_name` and starts afresh (empties when the names are equal, or
    // when the content cannot be moved).
    virtual int backup(const char* new_name) = 0;
    virtual void* handle() = 0;
    virtual DeraraRad_Mutex* mutex() = 0;
    virtual void mutex(DeraraRad_Mutex* mutex) = 0;
    virtual DeraraRad_Cfg* config() = 0;
    virtual void config(DeraraRad_Cfg* cfg) = 0;
};

// A stdio stream on a file opened for appending (created 0664, never truncated).
class DeraraRad_IO_FILE : public DeraraRad_IO {
public:
    DeraraRad_IO_FILE() = default;
    ~DeraraRad_IO_FILE() override;
    DeraraRad_IO_FILE(const DeraraRad_IO_FILE&) = delete;
    DeraraRad_IO_FILE& operator=(const DeraraRad_IO_FILE&) = delete;

    int open(const char* path, DeraraRad_Mutex* mutex, int mode, void* reserved = nullptr) override;
    int close() override;
    int write(const char* text) override;
    int write(const wchar_t* text) override;
    int write(const void* data, size_t len) override;
    int empty() override;
    int flush() override;
    size_t size() override { return size_; }
    int backup(const char* new_name) override;
    void* handle() override { return file_; }
    DeraraRad_Mutex* mutex() override { return lock_; }
    void mutex(DeraraRad_Mutex* mutex) override { lock_ = mutex; }
    DeraraRad_Cfg* config() override { return cfg_; }
    void config(DeraraRad_Cfg* cfg) override { cfg_ = cfg; }

private:
    FILE* file_ = nullptr;
    std::string fn_;
    DeraraRad_Mutex* lock_ = nullptr;
    DeraraRad_Cfg* cfg_ = nullptr;
    // Bytes in the file, kept here so that no line needs a system call to learn it.
    size_t size_ = 0;
};

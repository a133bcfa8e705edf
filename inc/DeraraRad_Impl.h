#pragma once
// The DeraraRad logger: formats lines, filters them by level and by include/exclude words,
// writes them to a file (rotated by size, framed by a header and a trailer) and to the console,
// and picks up changes of its configuration file while the process runs.
//
// Thread safety: any thread may log. One plain mutex serialises the configuration check and
// every file operation; formatting and console output happen outside it. The settings that the
// configuration check may change are mirrored in atomics so that readers never race with it.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <functional>

#include "DeraraRad_Cfg.h"
#include "DeraraRad_Defs.h"
#include "DeraraRad_IO.h"
#include "DeraraRad_Mutex.h"

template <class IO, class LOCK, class CFG>
class DeraraRad_Impl_T {
public:
    // Seconds; decides when the configuration file is looked at again. The default is the
    // wall clock, where a jump backwards also counts as the interval having passed.
    using Clock = std::function<long()>;

    DeraraRad_Impl_T();
    virtual ~DeraraRad_Impl_T();
    DeraraRad_Impl_T(const DeraraRad_Impl_T&) = delete;
    DeraraRad_Impl_T& operator=(const DeraraRad_Impl_T&) = delete;

    // Uses `io` (not owned) when given, else a file output of its own. 0 on success, else the
    // errno value of opening the file.
    virtual int open(const CFG& cfg, DeraraRad_IO* io = nullptr, void* reserved = nullptr);
    virtual int close();
    virtual int lock(int timeout = -1);
    virtual int unlock();
    virtual int derararad_msg_i(const char* subject, int level, int style, const char* text);
    virtual int derararad_msg_i(const wchar_t* subject, int level, int style, const wchar_t* text);
    virtual int derararad_msg_i(int level, const char* text);
    virtual int derararad_msg_i(int level, const wchar_t* text);
    virtual int write(const void* data, size_t len);
    virtual int write_bound(char c);
    virtual char* subject(int n, char* buf, size_t len);
    virtual const char* level_str(int level);
    virtual void encrypt(void* buf, size_t len);
    virtual bool sub_output(int n);
    virtual bool sub_output(const char* name);
    // Header and trailer; the caller holds the mutex.
    virtual int write_head(bool created);
    virtual int write_tail(bool end);
    // Rotation; the caller holds the mutex.
    virtual int back_file();
    virtual size_t cur_time(char* buf, size_t len, bool file_form = false, bool short_form = false);
    virtual int check_config();

    // printf-style messages at error (2), warning (4), info (8), debug (32) and trace (128).
    // The text is formatted only when the level is enabled and cut to 20480 bytes.
    void derararad_error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void derararad_warn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void derararad_info(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void derararad_debug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void derararad_trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // True when the output mask is not 0 and the level mask has `level`. A disabled level also
    // looks at the configuration file once the check interval has passed, so that a level
    // raised there takes effect even while only disabled levels are being logged.
    bool derararad_enable(int level) {
        if (enabled_.load(std::memory_order_relaxed) & level) {
            return true;
        }
        if (!cfg_check_due(cfg_now())) {
            return false;
        }
        check_config();
        return (enabled_.load(std::memory_order_relaxed) & level) != 0;
    }
    int flush();

    // A copy of the live configuration.
    CFG config() const;
    // Replaces the clock (tests advance their own instead of waiting).
    void cfg_clock(Clock clock) { clock_ = std::move(clock); }

private:
    long cfg_now() const { return clock_ ? clock_() : static_cast<long>(time(nullptr)); }
    bool cfg_check_due(long now) const {
        long passed = now - last_ltime_.load(std::memory_order_relaxed);
        return passed > LUMO_DERARARAD::DERARARAD_CFGCHECK_TIME || passed < 0;
    }
    void vmsg(int level, const char* fmt, va_list args) __attribute__((format(printf, 3, 0)));
    void publish();
    bool passes_filter(const char* subject, const char* text) const;
    size_t format_line(char* line, const char* subject, int level, int style, const char* text);
    int write_line(const char* line, size_t len);
    int write_raw(const void* data, size_t len);
    std::string backup_name();
    void trim_backups();

    CFG config_;
    DeraraRad_IO* derararad_io_ = nullptr;
    bool own_io_ = false;
    DeraraRad_Mutex* lock_ = nullptr;
    bool own_lock_ = false;
    std::atomic<long> last_ltime_{0};
    bool console_ = false;  // a separate console window: none on Linux
    Clock clock_;

    // Live copies of what a configuration change may alter.
    std::atomic<int> output_{0};
    std::atomic<int> level_{0};
    std::atomic<int> console_level_{0};
    std::atomic<int> style_{0};
    std::atomic<bool> flush_always_{false};
    std::atomic<int> enabled_{0};              // level mask, or 0 when there is no output at all
    std::atomic<bool> console_failed_{false};  // standard output failed: no console from then on
};

extern template class DeraraRad_Impl_T<DeraraRad_IO_FILE, DeraraRad_Thread_Mutex, DeraraRad_Cfg_T>;

// The logger the panel uses.
using DeraraRad = DeraraRad_Impl_T<DeraraRad_IO_FILE, DeraraRad_Thread_Mutex, DeraraRad_Cfg_T>;

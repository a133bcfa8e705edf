// Opening, message formatting and the configuration check of the DeraraRad logger.
#include "DeraraRad_Impl.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "DeraraRad_Util.h"

using namespace LUMO_DERARARAD;

namespace {

// Milliseconds from the monotonic clock, truncated to unsigned; open stores it beside the
// wall-clock start time so that both are set together.
unsigned tickMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<unsigned>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// "%04x" without the cost of printf.
size_t putHex(char* p, unsigned long v) {
    // Digits are produced lowest first into tmp, padded with zeros up to four, then copied out
    // reversed. The output is not NUL-terminated; its length is returned. Example: v = 0x2a gives
    // tmp "a2", padded "a200", written "002a", returns 4; v = 0x12345 writes "12345" and returns
    // 5.
    static const char kDigits[] = "0123456789abcdef";
    // Two hex digits per byte is the most an unsigned long can need, so tmp can hold any value.
    char tmp[2 * sizeof(v)];
    size_t n = 0;
    do {
        tmp[n++] = kDigits[v & 0xf];
        v >>= 4;
    } while (v);
    while (n < 4) {
        tmp[n++] = '0';
    }
    for (size_t i = 0; i < n; ++i) {
        p[i] = tmp[n - 1 - i];
    }
    return n;
}

// Copies exactly n bytes with no terminator, so s must hold at least n bytes; callers pass fixed
// lengths such as 3 for the level tag.
size_t putStr(char* p, const char* s, size_t n) {
    memcpy(p, s, n);
    return n;
}

// The configured name picks the setlocale call: "null" only queries the current locale, "empty"
// takes it from the environment, "skip" or an empty string leaves it alone, and any other text is
// passed as a locale name.
void applyLocale(const std::string& locale) {
    if (locale == "null") {
        setlocale(LC_ALL, nullptr);
    } else if (locale == "empty") {
        setlocale(LC_ALL, "");
    } else if (locale != "skip" && !locale.empty()) {
        setlocale(LC_ALL, locale.c_str());  // not a locale here (".ACP"): nothing changes
    }
}

}  // namespace

template <class IO, class LOCK, class CFG>
DeraraRad_Impl_T<IO, LOCK, CFG>::DeraraRad_Impl_T() = default;

template <class IO, class LOCK, class CFG>
DeraraRad_Impl_T<IO, LOCK, CFG>::~DeraraRad_Impl_T() {
    close();
}

template <class IO, class LOCK, class CFG>
void DeraraRad_Impl_T<IO, LOCK, CFG>::publish() {
    // Copies the settings that the message path reads without the lock into atomics. Relaxed order
    // is enough because each value is read on its own. enabled_ is zero when no output is chosen;
    // otherwise it holds the level mask.
    output_.store(config_.output(), std::memory_order_relaxed);
    level_.store(config_.level(), std::memory_order_relaxed);
    console_level_.store(config_.console_level(), std::memory_order_relaxed);
    style_.store(config_.style(), std::memory_order_relaxed);
    flush_always_.store(config_.flush_always(), std::memory_order_relaxed);
    enabled_.store(config_.output() ? config_.level() : 0, std::memory_order_relaxed);
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::open(const CFG& cfg, DeraraRad_IO* io, void*) {
    // Any earlier session is ended first, which writes its trailer and frees an owned lock and
    // writer.
    close();
    config_ = cfg;
    // Start time and tick are filled in only when the configuration carries no start time.
    if (config_.start_time() == 0) {
        config_.start_time(time(nullptr));
        config_.start_tick(tickMs());
    }
    applyLocale(config_.locale());

    // A writer that brings its own mutex shares it. Otherwise a lock is created and owned here,
    // named from the title with spaces turned into underscores: a title "My App" gives
    // "Lumo_DeraraRadger_Mutex_My_App".
    if (io && io->mutex()) {
        lock_ = io->mutex();
        own_lock_ = false;
    } else {
        std::string name = "Lumo_DeraraRadger_Mutex_" + config_.title();
        for (char& c : name) {
            if (c == ' ') {
                c = '_';
            }
        }
        lock_ = new LOCK;
        own_lock_ = true;
        int rc = lock_->open(name.c_str());
        // A failed lock open is only reported; the lock object stays in use.
        if (rc != 0) {
            printf("DeraraRad_Impl_T::open open lock name %s failed, error = %d.\n", name.c_str(),
                   rc);
        }
    }
    last_ltime_.store(cfg_now(), std::memory_order_relaxed);
    publish();
    // Without file output nothing is opened and derararad_io_ stays null, since close cleared it;
    // the write paths test for that.
    if (!(config_.output() & lgo_file)) {
        return 0;
    }

    // The lock is held while the writer is set up and the header written, so no message reaches a
    // half-opened file.
    DeraraRad_Mutex_Guard guard(lock_);
    if (io) {
        derararad_io_ = io;
        own_io_ = false;
    } else {
        derararad_io_ = new IO;
        own_io_ = true;
    }
    // The writer gets the same mutex and a pointer to config_, so it sees the settings this object
    // holds.
    derararad_io_->mutex(lock_);
    derararad_io_->config(&config_);
    // The log holds what the user types: its directories and file are the owner's alone.
    std::string dir = pathname_to_path(config_.file_name());
    if (!dir.empty()) {
        create_directory(dir, false, true, 0700);
    }
    int rc = derararad_io_->open(config_.file_name().c_str(), lock_, config_.mode());
    // On failure the writer stays attached but unopened; close later deletes it if it is owned.
    if (rc != 0) {
        return rc;
    }
    if (config_.has_head()) {
        write_head(true);
    }
    return 0;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::close() {
    // The atomics are cleared before the lock is taken, so messages on other threads stop at their
    // first test instead of waiting for the mutex.
    enabled_.store(0, std::memory_order_relaxed);
    output_.store(0, std::memory_order_relaxed);
    // No lock means open never ran or close already did, so a repeated close returns at once.
    if (!lock_) {
        return 0;
    }
    {
        DeraraRad_Mutex_Guard guard(lock_);
        // A borrowed writer is only detached, never closed or deleted. An owned one first gets its
        // "End" trailer when headers are on and its file is open.
        if (derararad_io_ && own_io_) {
            if (config_.has_head() && derararad_io_->handle()) {
                write_tail(true);
            }
            derararad_io_->close();
            delete derararad_io_;
        }
        derararad_io_ = nullptr;
        own_io_ = false;
    }
    // The guard's block has ended, so the lock is already released before it is closed and
    // deleted.
    if (own_lock_) {
        lock_->close();
        delete lock_;
    }
    lock_ = nullptr;
    own_lock_ = false;
    return 0;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::lock(int timeout) {
    // Returns -1 without a lock; otherwise the lock's own result, with timeout passed through
    // unchanged.
    return lock_ ? lock_->acquire(timeout) : -1;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::unlock() {
    return lock_ ? lock_->release() : -1;
}

template <class IO, class LOCK, class CFG>
CFG DeraraRad_Impl_T<IO, LOCK, CFG>::config() const {
    // Returns a copy taken under the lock, since check_config may change config_ on another
    // thread.
    DeraraRad_Mutex_Guard guard(lock_);
    return config_;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::check_config() {
    // Double-checked: the cheap due test runs without the lock, then again after taking it, so of
    // several threads that raced only one goes on to read the file.
    long now = cfg_now();
    if (!cfg_check_due(now) || !lock_) {
        return 0;
    }
    DeraraRad_Mutex_Guard guard(lock_);
    if (!cfg_check_due(now)) {
        return 0;  // another thread has just looked
    }
    // The time is stamped before the mtime test, so an unchanged file is looked at again only when
    // cfg_check_due next allows it.
    last_ltime_.store(now, std::memory_order_relaxed);
    if (config_.cfg_file().empty() || file_mtime(config_.cfg_file()) == config_.cfg_mtime()) {
        return 0;
    }
    // The file is read into a copy. Only output, level, flush, style and the mtime are taken over;
    // every other setting keeps its opened value. Returns 1 only when new values were taken.
    CFG fresh(config_);
    fresh.read_config(nullptr, nullptr);
    config_.output(fresh.output());
    config_.level(fresh.level());
    config_.flush_always(fresh.flush_always());
    config_.style(fresh.style());
    config_.cfg_mtime(fresh.cfg_mtime());
    publish();
    return 1;
}

template <class IO, class LOCK, class CFG>
bool DeraraRad_Impl_T<IO, LOCK, CFG>::passes_filter(const char* subject, const char* text) const {
    // A word hits when it equals the subject exactly or occurs anywhere in the text. Excludes win
    // over includes, and an empty include list lets everything else through. Example: excludes
    // {"ping"}, includes {"net"}: text "ping ok" is dropped, "net up" passes, "disk full" is
    // dropped.
    auto hits = [&](const std::string& word) {
        return (subject && word == subject) || strstr(text, word.c_str()) != nullptr;
    };
    for (const std::string& word : config_.excludes()) {
        if (hits(word)) {
            return false;
        }
    }
    if (config_.includes().empty()) {
        return true;
    }
    for (const std::string& word : config_.includes()) {
        if (hits(word)) {
            return true;
        }
    }
    return false;
}

template <class IO, class LOCK, class CFG>
size_t DeraraRad_Impl_T<IO, LOCK, CFG>::format_line(char* line, const char* subject, int level,
                                                    int style, const char* text) {
    // Prefixes come in a fixed order (time, level, process id, thread id, subject), followed by
    // one space if any was written. line must hold kMax + 1 bytes.
    constexpr size_t kMax = DERARARAD_MAXMSGLEN;
    size_t n = 0;
    if (style & (lgs_time | lgs_time_hms)) {
        line[n++] = '[';
        // cur_time gets 32 bytes. With lgs_time set the long form is used; lgs_time_hms alone
        // gives the short form.
        n += cur_time(line + n, 32, false, !(style & lgs_time));
        line[n++] = ']';
    }
    if (style & lgs_level) {
        line[n++] = '[';
        n += putStr(line + n, level_str(level), 3);
        line[n++] = ']';
    }
    if (style & lgs_precessid) {
        n += putStr(line + n, "[Px", 3);
        // At least four hex digits: pid 4660 gives "[Px1234]".
        n += putHex(line + n, getpid());
        line[n++] = ']';
    }
    if (style & lgs_threadid) {
        n += putStr(line + n, "[Tx", 3);
        // Masked to 32 bits, so the thread id takes at most eight digits.
        n += putHex(line + n, thr_self() & 0xffffffffUL);
        line[n++] = ']';
    }
    if ((style & lgs_subject) && subject) {
        // The subject is padded or cut to eight characters inside brackets, ten bytes in all; the
        // limit of 12 leaves room for snprintf's terminator.
        n += static_cast<size_t>(snprintf(line + n, 12, "[%-8.8s]", subject));
    }
    if (n > 0) {
        line[n++] = ' ';
    }
    bool crlf = (style & lgs_crlf) != 0;
    size_t textLen = strlen(text);
    // A cut line still ends with its line feed, so that the next one starts on its own.
    size_t room = kMax - n - (crlf ? 1 : 0);
    if (textLen > room) {
        textLen = room;
    }
    n += putStr(line + n, text, textLen);
    // A line feed is added only when the kept text does not already end in \n or \r, so callers
    // that supply their own get no blank lines.
    if (crlf && !(textLen > 0 && (text[textLen - 1] == '\n' || text[textLen - 1] == '\r'))) {
        line[n++] = '\n';
    }
    line[n] = '\0';
    return n;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::derararad_msg_i(const char* subject, int level, int style,
                                                     const char* text) {
    // The configuration is checked before the filters, so a changed level already applies to this
    // message.
    check_config();
    if (!text) {
        text = "";
    }
    int output = output_.load(std::memory_order_relaxed);
    // Returns 0 without writing when no output is on, the level bit is not in the mask, or the
    // filter rejects the message.
    if (!output || !(level_.load(std::memory_order_relaxed) & level) ||
        !passes_filter(subject, text)) {
        return 0;
    }
    // lgs_default is replaced by the configured style; any other value is used as given.
    if (style == lgs_default) {
        style = style_.load(std::memory_order_relaxed);
    }
    char line[DERARARAD_MAXMSGLEN + 1];
    size_t len = format_line(line, subject, level, style, text);
    int rc = 0;
    if (output & lgo_file) {
        // Only the file write is under the lock; console output runs outside it.
        DeraraRad_Mutex_Guard guard(lock_);
        if (derararad_io_) {
            rc = write_line(line, len);
        }
    }
    if ((output & lgo_console) && (console_level_.load(std::memory_order_relaxed) & level) &&
        !console_failed_.load(std::memory_order_relaxed)) {
        // Standard output is inherited: its reader may go away, or there may be none. Once it
        // fails it stays unused, and the file log goes on alone.
        if ((fwrite(line, 1, len, stdout) != len || fflush(stdout) != 0) &&
            !console_failed_.exchange(true)) {
            derararad_msg_i(static_cast<const char*>(nullptr), lgl_warning, lgs_default,
                            "DeraraRad | standard output failed, console output stopped");
        }
    }
    // Only the file result is returned; console failures never change it.
    return rc;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::derararad_msg_i(const wchar_t* subject, int level, int style,
                                                     const wchar_t* text) {
    // Both strings are narrowed. A null subject stays null, so the subject prefix is left out
    // rather than printed empty.
    std::string narrowSubject = subject ? wchar2char(subject) : std::string();
    std::string narrowText = text ? wchar2char(text) : std::string();
    return derararad_msg_i(subject ? narrowSubject.c_str() : nullptr, level, style,
                           narrowText.c_str());
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::derararad_msg_i(int level, const char* text) {
    return derararad_msg_i(static_cast<const char*>(nullptr), level, lgs_default, text);
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::derararad_msg_i(int level, const wchar_t* text) {
    return derararad_msg_i(static_cast<const wchar_t*>(nullptr), level, lgs_default, text);
}

template <class IO, class LOCK, class CFG>
void DeraraRad_Impl_T<IO, LOCK, CFG>::vmsg(int level, const char* fmt, va_list args) {
    // With all output off, the arguments are never formatted.
    if (!output_.load(std::memory_order_relaxed)) {
        return;
    }
    // Look at the configuration first, so that the decision to format uses the current level.
    check_config();
    char text[DERARARAD_MAXMSGLEN + 1];
    text[0] = '\0';
    // When the level is masked out the text stays empty but is still passed on; derararad_msg_i
    // drops it on the same level test.
    if (level_.load(std::memory_order_relaxed) & level) {
        // vsnprintf cuts the text to DERARARAD_MAXMSGLEN characters plus the terminator.
        vsnprintf(text, sizeof(text), fmt, args);
    }
    derararad_msg_i(static_cast<const char*>(nullptr), level, lgs_default, text);
}

// Each generated method formats through vmsg. error and warning also flush, so those lines reach
// the file even when flush_always is off.
#define DERARARAD_LEVEL_FUNCTION(name, level, flushAfter)              \
    template <class IO, class LOCK, class CFG>                         \
    void DeraraRad_Impl_T<IO, LOCK, CFG>::name(const char* fmt, ...) { \
        va_list args;                                                  \
        va_start(args, fmt);                                           \
        vmsg(level, fmt, args);                                        \
        va_end(args);                                                  \
        if (flushAfter) {                                              \
            flush();                                                   \
        }                                                              \
    }

DERARARAD_LEVEL_FUNCTION(derararad_error, lgl_error, true)
DERARARAD_LEVEL_FUNCTION(derararad_warn, lgl_warning, true)
DERARARAD_LEVEL_FUNCTION(derararad_info, lgl_info, false)
DERARARAD_LEVEL_FUNCTION(derararad_debug, lgl_debug, false)
DERARARAD_LEVEL_FUNCTION(derararad_trace, lgl_trace, false)
#undef DERARARAD_LEVEL_FUNCTION

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::flush() {
    // Without a lock there is no writer, so 0 is returned.
    if (!lock_) {
        return 0;
    }
    DeraraRad_Mutex_Guard guard(lock_);
    return derararad_io_ ? derararad_io_->flush() : 0;
}

template <class IO, class LOCK, class CFG>
size_t DeraraRad_Impl_T<IO, LOCK, CFG>::cur_time(char* buf, size_t len, bool file_form,
                                                 bool short_form) {
    // file_form wins over short_form, picking one of three time layouts.
    return LUMO_DERARARAD::cur_time(buf, len,
                                    file_form ? lgt_file : (short_form ? lgt_short : lgt_long));
}

template <class IO, class LOCK, class CFG>
const char* DeraraRad_Impl_T<IO, LOCK, CFG>::level_str(int level) {
    static const char* const kTags[] = {"UNK", "CRT", "ERR", "WAN", "INF",
                                        "VBS", "DBG", "PRF", "TRC", "SPK"};
    // ln2 of the level, plus one, picks the tag; any index above 9 gives kTags[0].
    int index = ln2(static_cast<unsigned>(level)) + 1;
    return index > 9 ? kTags[0] : kTags[index];
}

template <class IO, class LOCK, class CFG>
char* DeraraRad_Impl_T<IO, LOCK, CFG>::subject(int n, char* buf, size_t len) {
    // Writes n as eight-wide hex padded with spaces, so 255 gives "      ff". A buffer shorter
    // than nine bytes is left untouched and still returned.
    if (buf && len >= 9) {
        snprintf(buf, len, "%8x", static_cast<unsigned>(n));
    }
    return buf;
}

template <class IO, class LOCK, class CFG>
bool DeraraRad_Impl_T<IO, LOCK, CFG>::sub_output(int n) {
    // Numbers 0 to 31 test their bit in the filter mask, 32 and above always pass, and negatives
    // never do. Example: filter 0x5 passes 0 and 2 but not 1.
    return n >= 32 || (n >= 0 && ((static_cast<unsigned>(config_.filter()) >> n) & 1u));
}

template <class IO, class LOCK, class CFG>
bool DeraraRad_Impl_T<IO, LOCK, CFG>::sub_output(const char*) {
    // Named subjects are not filtered here.
    return true;
}

// The one instantiation, with the file writer, the in-process mutex and the configuration type;
// the file-side members are instantiated with their own definitions.
template class DeraraRad_Impl_T<DeraraRad_IO_FILE, DeraraRad_Thread_Mutex, DeraraRad_Cfg_T>;

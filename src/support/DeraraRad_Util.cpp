// Time texts, ids and string helpers of the DeraraRad logger.
#include "DeraraRad_Util.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace LUMO_DERARARAD {

namespace {

// Ids are cached; a forked child (the panel detaches after opening its logger) must not keep
// its parent's, so the fork handler drops the cache.
std::atomic<unsigned long> g_pid{0};
// Bumped in each forked child so that thr_self knows its cached thread id is stale.
std::atomic<unsigned> g_fork_gen{0};

void onForkChild() {
    g_pid.store(0, std::memory_order_relaxed);
    g_fork_gen.fetch_add(1, std::memory_order_relaxed);
}

// Registers onForkChild during static initialisation; the child handler then runs in the child
// after every fork.
const bool g_atfork = (pthread_atfork(nullptr, nullptr, onForkChild), true);

// Writes v as three zero-padded digits, for milliseconds 0 to 999: 7 becomes "007".
void put3(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 100);
    p[1] = static_cast<char>('0' + v / 10 % 10);
    p[2] = static_cast<char>('0' + v % 10);
}

// Per-thread copy of the last formatted second, so strftime runs at most once per second for each
// form.
struct TimeCache {
    time_t sec = -1;
    char text[40] = {0};
    size_t len = 0;
};

}  // namespace

size_t cur_time(char* buf, size_t len, DERARARAD_TIMEFORM form) {
    static const char* const kFormats[] = {"%y/%m/%d-%H:%M:%S ", "%H:%M:%S ", "%Y-%m-%d_%H-%M-%S"};
    thread_local TimeCache cache[3];
    if (!buf || len == 0) {
        return 0;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // form indexes both kFormats and the cache, so it must be one of the three forms.
    TimeCache& c = cache[form];
    if (c.sec != now.tv_sec) {
        struct tm tmv;
        localtime_r(&now.tv_sec, &tmv);
        c.len = strftime(c.text, sizeof(c.text), kFormats[form], &tmv);
        c.sec = now.tv_sec;
    }
    char tmp[48];
    memcpy(tmp, c.text, c.len);
    size_t n = c.len;
    // Every form but lgt_file gets the milliseconds appended to the cached seconds text.
    if (form != lgt_file) {
        put3(tmp + n, static_cast<int>(now.tv_nsec / 1000000));
        n += 3;
    }
    // Truncates to leave room for the terminator: with len 10, at most 9 characters are copied,
    // and the return value is the copied length.
    if (n >= len) {
        n = len - 1;
    }
    memcpy(buf, tmp, n);
    buf[n] = '\0';
    return n;
}

std::string cur_time(DERARARAD_TIMEFORM form) {
    char buf[48];
    size_t n = cur_time(buf, sizeof(buf), form);
    return std::string(buf, n);
}

unsigned long getpid() {
    (void)g_atfork;
    // Zero means unknown: the value is set at first use and again after each fork by onForkChild.
    unsigned long pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = static_cast<unsigned long>(::getpid());
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

unsigned long thr_self() {
    thread_local unsigned long tid = 0;
    thread_local unsigned gen = 0;
    unsigned current = g_fork_gen.load(std::memory_order_relaxed);
    // Thread ids differ in a forked child, so the cached one is fetched again when the fork
    // generation has changed.
    if (tid == 0 || gen != current) {
        tid = static_cast<unsigned long>(syscall(SYS_gettid));
        gen = current;
    }
    return tid;
}

std::string mod_path_name(const void*) {
    return std::string();
}

std::string mod_version(const void*) {
    return std::string();
}

// Smallest bit count whose power of two reaches value, that is the rounded-up base-2 logarithm: 5
// steps through 1, 2, 4, 8 and gives 3, 8 gives 3, and 0 and 1 give 0.
int ln2(unsigned long value) {
    int bit = 0;
    unsigned long power = 1;
    while (power < value && bit < static_cast<int>(sizeof(value) * 8)) {
        power <<= 1;
        ++bit;
    }
    return bit;
}

namespace {
// Control characters, DEL and the caller's character c are stripped from both ends.
bool isTrimmed(unsigned char ch, char c) {
    return ch < 0x20 || ch == 0x7f || ch == static_cast<unsigned char>(c);
}
}  // namespace

size_t trim_str(char* text, char c) {
    if (!text) {
        return 0;
    }
    size_t len = strlen(text);
    size_t begin = 0;
    while (begin < len && isTrimmed(static_cast<unsigned char>(text[begin]), c)) {
        ++begin;
    }
    while (len > begin && isTrimmed(static_cast<unsigned char>(text[len - 1]), c)) {
        --len;
    }
    // Moves the kept span to the front in place; an all-trimmed text becomes empty with length 0.
    memmove(text, text + begin, len - begin);
    text[len - begin] = '\0';
    return len - begin;
}

std::string& trim_str(std::string& text, char c) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isTrimmed(static_cast<unsigned char>(text[begin]), c)) {
        ++begin;
    }
    while (end > begin && isTrimmed(static_cast<unsigned char>(text[end - 1]), c)) {
        --end;
    }
    text = text.substr(begin, end - begin);
    return text;
}

size_t split_str(const std::string& text, std::vector<std::string>& parts, const char* delims,
                 bool trim, bool drop_empty, bool quotes) {
    // Each part is cut to kMaxPart characters before trimming.
    constexpr size_t kMaxPart = 400;
    parts.clear();
    std::string part;
    char quote = 0;
    auto finish = [&]() {
        if (part.size() > kMaxPart) {
            part.resize(kMaxPart);
        }
        if (trim) {
            trim_str(part);
        }
        if (!(drop_empty && part.empty())) {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char ch : text) {
        // Inside quotes, delimiters are literal and the quote characters stay in the part: with
        // delims ",", trim and drop_empty, "a, 'b,c' ,,d" gives "a", "'b,c'" and "d".
        if (quote) {
            if (ch == quote) {
                quote = 0;
            }
            part += ch;
        } else if (quotes && (ch == '"' || ch == '\'')) {
            quote = ch;
            part += ch;
        } else if (ch != '\0' && strchr(delims, ch)) {
            finish();
        } else {
            part += ch;
        }
    }
    finish();
    return parts.size();
}

int strcasecmp(const char* a, const char* b) {
    return ::strcasecmp(a ? a : "", b ? b : "");
}

// Glob match of the whole text, with '*' for any run and '?' for one character. On a mismatch
// after a '*' it retries one character further along the text, so "*.log" matches "a.log.log".
bool match_string(const char* pattern, const char* text) {
    if (!pattern || !text) {
        return false;
    }
    const char* star = nullptr;  // position after the last "*" seen
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = ++pattern;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star;
            text = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so only trailing '*'s may remain in the pattern.
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

size_t mbstowcs(wchar_t* dst, const char* src, size_t n) {
    return std::mbstowcs(dst, src, n);
}

size_t wcstombs(char* dst, const wchar_t* src, size_t n) {
    return std::wcstombs(dst, src, n);
}

std::wstring char2wchar(const std::string& text) {
    // The first call only measures; -1 means the text is not valid in the current locale.
    size_t n = std::mbstowcs(nullptr, text.c_str(), 0);
    if (n == static_cast<size_t>(-1)) {
        // Not valid in the current locale: widen byte by byte rather than lose the text.
        return std::wstring(text.begin(), text.end());
    }
    std::wstring out(n, L'\0');
    std::mbstowcs(&out[0], text.c_str(), n);
    return out;
}

std::string wchar2char(const std::wstring& text) {
    size_t n = std::wcstombs(nullptr, text.c_str(), 0);
    if (n == static_cast<size_t>(-1)) {
        std::string out;
        // The fallback keeps only the low byte of each wide character.
        for (wchar_t w : text) {
            out += static_cast<char>(w);
        }
        return out;
    }
    std::string out(n, '\0');
    std::wcstombs(&out[0], text.c_str(), n + 1);
    return out;
}

char* strlwr(char* text) {
    for (char* p = text; p && *p; ++p) {
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    }
    return text;
}

// Returns the index of the first table entry whose comma- or semicolon-separated, trimmed words
// include the lowered text, and sets value only then. Table words must be lowercase to match, and
// a return of -1 leaves value untouched.
int get_maped_token(int& value, const char* text, const DeraraRad_Token* table, size_t count) {
    if (!text || !table) {
        return -1;
    }
    std::string lower(text);
    strlwr(&lower[0]);
    std::vector<std::string> words;
    for (size_t i = 0; i < count; ++i) {
        split_str(table[i].words, words, ",;", true, true, false);
        for (const std::string& word : words) {
            if (word == lower) {
                value = table[i].value;
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

}  // namespace LUMO_DERARARAD

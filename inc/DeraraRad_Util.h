#pragma once
// Helpers of the DeraraRad logger: time texts, ids, paths, files and small string tools.
// Paths use "/" as separator.

#include <ctime>
#include <string>
#include <vector>

namespace LUMO_DERARARAD {

enum DERARARAD_TIMEFORM {
    lgt_long = 0,   // "%y/%m/%d-%H:%M:%S mmm"
    lgt_short = 1,  // "%H:%M:%S mmm"
    lgt_file = 2    // "%Y-%m-%d_%H-%M-%S"
};

// Current local time in the given form, written to `buf` (NUL-terminated); returns its length.
// The calendar part is cached per thread while the second does not change.
size_t cur_time(char* buf, size_t len, DERARARAD_TIMEFORM form = lgt_long);
std::string cur_time(DERARARAD_TIMEFORM form = lgt_long);

// Process id (still right in a forked child) and the calling thread's kernel id.
unsigned long getpid();
unsigned long thr_self();

// Path and version of a module or of the program: not looked up on this platform.
std::string mod_path_name(const void* module = nullptr);
std::string mod_version(const void* module = nullptr);

// Bit position of `value` rounded up to a power of two; 0 for 0 and 1.
int ln2(unsigned long value);

std::string normalize_path(const std::string& path, char sep = '/');
// Appends `name` (less a leading separator) to `dir`, which gets a trailing separator first.
// False, and `dir` unchanged, when the result would exceed 260 characters.
bool cat_path(std::string& dir, const std::string& name, char sep = '/');
std::string get_bin_path();
bool is_abs_path(const std::string& path);
std::string pathname_to_path(const std::string& path);
std::string pathname_to_name(const std::string& path);
std::string pathname_to_noextname(const std::string& path);

// Modification time; 0 when the file cannot be read.
time_t file_mtime(const std::string& path);
// The same as text; empty when the file cannot be read.
std::string file_mtime_str(const std::string& path, const char* format = "%Y-%m-%d %H:%M:%S");

// Splits at any of `delims`, cuts each part to 400 bytes, optionally trims blanks and control
// characters and drops empty parts; a run in single or double quotes is kept whole (quotes
// included). Returns the number of parts.
size_t split_str(const std::string& text, std::vector<std::string>& parts, const char* delims,
                 bool trim = true, bool drop_empty = false, bool quotes = true);

int strcasecmp(const char* a, const char* b);
// Wildcards: "*" any run of characters, "?" any one character; case counts.
bool match_string(const char* pattern, const char* text);
// Full paths of the regular files in `dir` whose names match `pattern`; with `recurse`, matching
// subdirectories are searched as well. Returns the number found.
size_t find_files(const std::string& dir, const char* pattern, std::vector<std::string>& files,
                  bool recurse = false);
// Creates the directory (and, with `parents`, every missing level) with `mode` (before the
// umask). 0 on success, else an errno value.
int create_directory(const std::string& path, bool fail_if_exists = false, bool parents = true,
                     unsigned mode = 0755);

// Strips control characters and `c` at both ends, in place; returns the new length.
size_t trim_str(char* text, char c = ' ');
std::string& trim_str(std::string& text, char c = ' ');

size_t mbstowcs(wchar_t* dst, const char* src, size_t n);
size_t wcstombs(char* dst, const wchar_t* src, size_t n);
std::wstring char2wchar(const std::string& text);
std::string wchar2char(const std::wstring& text);

char* strlwr(char* text);

struct DeraraRad_Token {
    const char* words;  // comma- or semicolon-separated synonyms
    int value;
};
// `value` becomes the value of the first entry one of whose words equals the lower-cased text;
// returns that entry's index, or -1 (and leaves `value` alone) when none does.
int get_maped_token(int& value, const char* text, const DeraraRad_Token* table, size_t count);

}  // namespace LUMO_DERARARAD

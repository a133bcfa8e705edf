// Path and file helpers of the DeraraRad logger.
#include "DeraraRad_Util.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

namespace LUMO_DERARARAD {

namespace {
// Longest result cat_path accepts; a longer join is refused and the target is left unchanged.
constexpr size_t kMaxPath = 260;

bool isSep(char c) {
    return c == '/' || c == '\\';
}

size_t lastSep(const std::string& path) {
    return path.find_last_of("/\\");
}
}  // namespace

// Turns both separator kinds into `sep` and collapses each run of them into one, so "a\b//c" with
// '/' gives "a/b/c". A leading double backslash also shrinks to one.
std::string normalize_path(const std::string& path, char sep) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (isSep(c)) {
            if (out.empty() || out.back() != sep) {
                out += sep;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Adds exactly one separator when dir lacks a trailing one and drops one leading separator of
// name, so "log" and "/a.txt" give "log/a.txt". On a result over kMaxPath it returns false and dir
// stays as it was.
bool cat_path(std::string& dir, const std::string& name, char sep) {
    std::string out = dir;
    if (!out.empty() && !isSep(out.back())) {
        out += sep;
    }
    size_t skip = (!name.empty() && isSep(name[0])) ? 1 : 0;
    out.append(name, skip, std::string::npos);
    if (out.size() > kMaxPath) {
        return false;
    }
    dir = out;
    return true;
}

std::string get_bin_path() {
    return std::string();
}

// A leading '/', a leading double backslash or a ':' anywhere counts as absolute; compare on a
// shorter string just fails to match.
bool is_abs_path(const std::string& path) {
    return (!path.empty() && path[0] == '/') || path.compare(0, 2, "\\\\") == 0 ||
           path.find(':') != std::string::npos;
}

std::string pathname_to_path(const std::string& path) {
    size_t pos = lastSep(path);
    // For "dir/a.tar.gz" the three helpers give "dir/" (separator kept), "a.tar.gz" and "a.tar"; a
    // name without a separator has an empty directory part.
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string pathname_to_name(const std::string& path) {
    size_t pos = lastSep(path);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string pathname_to_noextname(const std::string& path) {
    std::string name = pathname_to_name(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

time_t file_mtime(const std::string& path) {
    struct stat st;
    // Zero doubles as the failure value for an empty path or a failed stat.
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return 0;
    }
    return st.st_mtime;
}

std::string file_mtime_str(const std::string& path, const char* format) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return std::string();
    }
    struct tm tmv;
    localtime_r(&st.st_mtime, &tmv);
    char buf[128];
    // strftime returns 0 when the text does not fit the 128 bytes, which yields an empty string.
    size_t n = strftime(buf, sizeof(buf), format ? format : "%Y-%m-%d %H:%M:%S", &tmv);
    return std::string(buf, n);
}

size_t find_files(const std::string& dir, const char* pattern, std::vector<std::string>& files,
                  bool recurse) {
    std::string base = dir.empty() ? std::string("./") : dir;
    if (!isSep(base.back())) {
        base += '/';
    }
    // An unreadable directory is not an error: the count of what files already held is returned.
    DIR* d = opendir(base.c_str());
    if (!d) {
        return files.size();
    }
    while (struct dirent* entry = readdir(d)) {
        const char* name = entry->d_name;
        // The pattern is tested on directory names too, so recursion only enters directories whose
        // names match it.
        if (!strcmp(name, ".") || !strcmp(name, "..") || !match_string(pattern, name)) {
            continue;
        }
        std::string full = base + name;
        struct stat st;
        // lstat does not follow links, so a symbolic link is neither collected nor descended into.
        if (lstat(full.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            files.push_back(full);
        } else if (recurse && S_ISDIR(st.st_mode)) {
            find_files(full, pattern, files, true);
        }
    }
    closedir(d);
    return files.size();
}

int create_directory(const std::string& path, bool fail_if_exists, bool parents, unsigned mode) {
    std::string norm = normalize_path(path);
    // Trailing separators go, except a lone "/"; errors come back as errno values, and 0 means
    // success.
    while (norm.size() > 1 && norm.back() == '/') {
        norm.pop_back();
    }
    if (norm.empty()) {
        return EINVAL;
    }
    struct stat st;
    if (stat(norm.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            return ENOTDIR;
        }
        return fail_if_exists ? EEXIST : 0;
    }
    if (parents) {
        // The search starts at 1 so that a leading '/' makes no empty level: "a/b/c" creates "a"
        // and "a/b" here, then "a/b/c" below. EEXIST is tolerated, so a level that exists already
        // or appears meanwhile does not fail the call.
        size_t pos = norm.find('/', 1);
        while (pos != std::string::npos) {
            std::string level = norm.substr(0, pos);
            if (mkdir(level.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
                return errno;
            }
            pos = norm.find('/', pos + 1);
        }
    }
    if (mkdir(norm.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
        return errno;
    }
    return 0;
}

}  // namespace LUMO_DERARARAD

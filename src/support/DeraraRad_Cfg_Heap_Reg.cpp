#include "DeraraRad_Cfg_Heap_Reg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DeraraRad_Util.h"

namespace {

constexpr size_t kMaxLine = 999;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opened without waiting, so that a FIFO or device placed under the name can never block the
// logger (whose mutex is held while the file is read), and refused unless it is a plain file.
FilePtr openRegular(const std::string& path, int* error) {
    if (path.empty()) {
        *error = ENOENT;
        return nullptr;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *error = EINVAL;
        return nullptr;
    }
    FilePtr file(fdopen(fd, "r"));
    if (!file) {
        *error = errno;
        close(fd);
        return nullptr;
    }
    *error = 0;
    return file;
}

// Next line, at most kMaxLine bytes; the remainder of a longer line is skipped so that it can
// never be taken for a line of its own. False at end of file.
bool readLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = getc_unlocked(file)) != EOF) {
        any = true;
        if (c == '\n') {
            return true;
        }
        if (line.size() < kMaxLine) {
            line += static_cast<char>(c);
        }
    }
    return any;
}

}  // namespace

DeraraRad_Cfg_Heap_Reg::DeraraRad_Cfg_Heap_Reg(const std::string& file, const std::string& section)
    : file_(file), section_(section) {}

int DeraraRad_Cfg_Heap_Reg::status() const {
    int error = 0;
    openRegular(file_, &error);
    return error;
}

bool DeraraRad_Cfg_Heap_Reg::get_string(const char* key, std::string& value) const {
    int error = 0;
    FilePtr file = openRegular(file_, &error);
    if (!file) {
        return false;
    }
    std::string line;
    std::string section;
    std::vector<std::string> parts;
    while (readLine(file.get(), line)) {
        // Embedded NUL bytes end the line, as for any C text.
        line.resize(line.find('\0') == std::string::npos ? line.size() : line.find('\0'));
        LUMO_DERARARAD::trim_str(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            LUMO_DERARARAD::trim_str(section);
            continue;
        }
        LUMO_DERARARAD::split_str(line, parts, "=", true, false, true);
        if (LUMO_DERARARAD::strcasecmp(parts[0].c_str(), key) != 0 ||
            LUMO_DERARARAD::strcasecmp(section.c_str(), section_.c_str()) != 0) {
            continue;
        }
        if (parts.size() < 2 || parts[1].empty()) {
            return false;
        }
        value = parts[1];
        return true;
    }
    return false;
}

bool DeraraRad_Cfg_Heap_Reg::get_number(const char* key, long long& value) const {
    std::string text;
    return get_string(key, text) && parse_number(text, value);
}

bool DeraraRad_Cfg_Heap_Reg::parse_number(const std::string& text, long long& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(begin, &end, 0);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    value = v;
    return true;
}

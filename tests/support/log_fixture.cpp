/*
 * Provides LogDir, a scratch directory for logger tests that is created on construction and
 * removed by the destructor, with helpers to write, read, split and re-date files inside it.
 * config() writes "log.conf" and reads it into a DeraraRad_Cfg_T, and messageLines() keeps only
 * the bracket-led lines of a log.
 */
#include "log_fixture.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "DeraraRad_Util.h"
#include "TempDir.h"

namespace lumo::test {

LogDir::LogDir() : dir_(makeTempDir("lumo-log")) {}

LogDir::~LogDir() {
    removeTree(dir_);
}

void LogDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string LogDir::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> LogDir::lines(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(read(name));
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// Finds files matching "lumo_*.derararad", keeps only their names, and sorts them so tests can
// compare them as a fixed list.
std::vector<std::string> LogDir::backups() const {
    std::vector<std::string> files;
    LUMO_DERARARAD::find_files(dir_, "lumo_*.derararad", files);
    for (std::string& f : files) {
        f = LUMO_DERARARAD::pathname_to_name(f);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps the access time and shifts the modification time by `seconds`; a negative value moves it
// into the past.
void LogDir::touch(const std::string& name, int seconds) const {
    struct stat st;
    stat(path(name).c_str(), &st);
    struct utimbuf times = {st.st_atime, st.st_mtime + seconds};
    utime(path(name).c_str(), &times);
}

DeraraRad_Cfg_T LogDir::config(const std::string& body) const {
    // The "file=" line is written after the body, and the first matching key wins, so a file name
    // given in the body takes priority over this one.
    write("log.conf", "[logger]\n" + body + "\nfile=" + path("lumo.log") + "\n");
    DeraraRad_Cfg_T cfg("unused.log", "Test Log", 0);
    cfg.read_config("logger", path("log.conf").c_str());
    return cfg;
}

std::vector<std::string> messageLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // A line counts as a message only when its first character is "["; empty lines are
        // skipped.
        if (!line.empty() && line[0] == '[') {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace lumo::test

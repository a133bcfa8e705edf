#include "ImeConfMgr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IniFile.h"
#include "Lumo_Log.h"

namespace {
const char kCfgDir[] = "/.config/orvane";
const char kCfgFile[] = "/server.ini";
const char kSection[] = "ServerPort";
const char kKey[] = "port";
// A section and a number need a few bytes; a larger file is not what the engine writes, and
// reading it whole on every connect attempt would cost time and memory for nothing.
constexpr size_t kMaxPortFileBytes = 64 * 1024;

// The file's text, or what kept it from being read: empty when it was read, else a short
// description; `*missing` tells whether it simply is not there.
std::string readPortFile(const std::string& path, std::string* text, bool* missing) {
    *missing = false;
    // Without waiting, so that a FIFO under the name cannot hold the connect attempt.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return std::strerror(errno);
    }
    std::string problem;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a plain file";
    } else {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            text->append(buf, static_cast<size_t>(n));
            if (text->size() > kMaxPortFileBytes) {
                problem = "larger than " + std::to_string(kMaxPortFileBytes) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    if (!problem.empty())
        text->clear();
    return problem;
}
}  // namespace

std::string getImeCfgPath() {
    const char* home = std::getenv("HOME");
    // Without HOME the tilde stays literal: the file is not found and the port reads as 0.
    const std::string base = home ? std::string(home) : std::string("~");
    return base + kCfgDir + kCfgFile;
}

ImeConfMgr* ImeConfMgr::instance() {
    static ImeConfMgr mgr;
    return &mgr;
}

int ImeConfMgr::loadLocalPort() {
    const std::string path = getImeCfgPath();
    std::string text;
    bool missing = false;
    std::string problem = readPortFile(path, &text, &missing);
    if (missing)
        problem.clear();  // the engine has not started yet
    inifile::IniFile ini;
    // After a bad line the keys above it still count.
    if (problem.empty() && !missing && ini.LoadText(text) != inifile::RET_OK)
        problem = ini.GetErrMsg();
    report(path, problem);
    int port = 0;
    ini.GetIntValue(kSection, kKey, &port);
    return port;
}

void ImeConfMgr::report(const std::string& path, const std::string& problem) {
    const std::string key = problem.empty() ? std::string() : path + "\n" + problem;
    std::lock_guard<std::mutex> lock(m_reportMutex);
    if (key == m_lastProblem)
        return;
    m_lastProblem = key;
    if (!problem.empty())
        LUMO_WARN("ImeConfMgr::loadLocalPort | %s not read: %s", path.c_str(), problem.c_str());
}

int ImeConfMgr::saveLocalPort(const int& port) {
    inifile::IniFile ini;
    const std::string path = getImeCfgPath();
    const int loaded = ini.Load(path);
    // A file that stops parsing part way holds only what came before the bad line: saving that
    // would throw away the rest of the file.
    if (loaded != inifile::RET_OK && loaded != inifile::ERR_OPEN_FILE_FAILED) {
        LUMO_WARN("ImeConfMgr::saveLocalPort | %s left as it is: %s", path.c_str(),
                  ini.GetErrMsg().c_str());
        return -1;
    }
    ini.SetIntValue(kSection, kKey, port);
    ini.Save();
    return 0;
}

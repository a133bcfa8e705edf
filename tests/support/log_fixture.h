#pragma once
// A scratch directory for logger tests, with small file helpers.

#include <string>
#include <vector>

#include "DeraraRad_Cfg.h"

namespace lumo::test {

class LogDir {
public:
    LogDir();
    ~LogDir();
    LogDir(const LogDir&) = delete;
    LogDir& operator=(const LogDir&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    // Lines without their line feeds.
    std::vector<std::string> lines(const std::string& name) const;
    // Sorted names of the backups next to "lumo.log".
    std::vector<std::string> backups() const;
    // Moves a file's modification time by `seconds`.
    void touch(const std::string& name, int seconds) const;

    // A configuration read from "log.conf" holding `[logger]` and then `body`; the log file
    // is "lumo.log" here unless the body names one.
    DeraraRad_Cfg_T config(const std::string& body) const;

private:
    std::string dir_;
};

// Lines of a log file that carry messages (header and trailer left out).
std::vector<std::string> messageLines(const std::vector<std::string>& lines);

}  // namespace lumo::test

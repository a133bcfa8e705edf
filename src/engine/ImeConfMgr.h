#pragma once
// The engine's local port, as the engine records it in the user's "server.ini".

#include <mutex>
#include <string>

// Full path of the port file: $HOME/.config/orvane/server.ini.
std::string getImeCfgPath();

class ImeConfMgr {
public:
    static ImeConfMgr* instance();

    // The port in the file, or 0 when the file, section or key is missing or not a number, or
    // the file cannot be read or is larger than 64 KiB. A missing file is not an error; any
    // other trouble is logged once, until it changes.
    int loadLocalPort();
    // Records the port (creating the file, section and key as needed) and answers 0; a file
    // that cannot be parsed whole is left untouched and answers -1.
    int saveLocalPort(const int& port);

private:
    ImeConfMgr() = default;
    // Logs `problem` unless it is what was logged last; empty means all is well.
    void report(const std::string& path, const std::string& problem);

    std::mutex m_reportMutex;
    std::string m_lastProblem;  // path and text of the trouble logged last
};

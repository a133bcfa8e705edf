#include "ImeConfMgr.h"

#include <cstdlib>

#include "IniFile.h"
#include "Lumo_Log.h"

namespace {
const char kCfgDir[] = "/.config/orvane";
const char kCfgFile[] = "/server.ini";
const char kSection[] = "ServerPort";
const char kKey[] = "port";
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
    inifile::IniFile ini;
    ini.Load(getImeCfgPath());
    int port = 0;
    ini.GetIntValue(kSection, kKey, &port);
    return port;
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

// libFuzzer target for the engine's port file: arbitrary bytes as "server.ini" under a scratch
// HOME, read as the link reads it before every connect attempt, then a port recorded into it.
// Checked: the port read is the one the INI file holds; recording keeps a file that parsed
// whole and reads back as the recorded port, and leaves a file that did not parse untouched.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "ImeConfMgr.h"
#include "IniFile.h"

using lumo::fuzz::readFile;
using lumo::fuzz::require;
using lumo::fuzz::writeFile;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A HOME of this process's own, for the whole run.
    static const lumo::fuzz::ScratchDir scratch("lumo-port-fuzz");
    const std::string& home = scratch.path();
    require(setenv("HOME", home.c_str(), 1) == 0, "HOME not set");
    const std::string dir = home + "/.config";
    require(mkdir(dir.c_str(), 0700) == 0 && mkdir((dir + "/orvane").c_str(), 0700) == 0,
            "no configuration directory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = getImeCfgPath();
    writeFile(path, input);

    // The port is what the INI file holds under "ServerPort"/"port", also after a bad line.
    inifile::IniFile ini;
    const bool whole = ini.LoadText(input) == inifile::RET_OK;
    int expected = 0;
    ini.GetIntValue("ServerPort", "port", &expected);
    if (size > 64 * 1024)
        expected = 0;  // larger than any port file: not read at all
    ImeConfMgr* mgr = ImeConfMgr::instance();
    require(mgr->loadLocalPort() == expected, "the port read is not the file's");

    // A port from the input, so that any number gets recorded, the extremes included.
    int port = 0;
    for (size_t i = 0; i < size && i < sizeof port; ++i)
        port = static_cast<int>(static_cast<unsigned>(port) << 8 | data[i]);
    const int saved = mgr->saveLocalPort(port);
    if (whole) {
        require(saved == 0, "a file that parsed was not recorded into");
        require(mgr->loadLocalPort() == port, "the recorded port does not read back");
    } else {
        require(saved == -1, "a file that did not parse was recorded into");
        require(readFile(path) == input, "a file that did not parse was changed");
    }
    return 0;
}

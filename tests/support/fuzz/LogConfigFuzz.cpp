// libFuzzer target for the logger's configuration file, read by a live logger: arbitrary bytes
// become the file, a logger opened from it writes the input's lines and a line longer than any
// allowed, with a size limit small enough that every run rotates, and looks at the file again
// while running. Checked: the last line is in the log whenever the settings let it through, the
// backups never outnumber the configured count, and no file grows past its limit by more than
// one line and its frame.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeraraRad_Cfg.h"
#include "DeraraRad_Impl.h"
#include "FuzzTarget.h"

namespace {

using namespace LUMO_DERARARAD;
using lumo::fuzz::readFile;
using lumo::fuzz::require;
using lumo::fuzz::ScratchDir;
using lumo::fuzz::writeFile;

const char kMarker[] = "lumo-fuzz-last-line";

const std::string& scratchDir() {
    static const ScratchDir dir("lumo-log-fuzz");
    return dir.path();
}

std::vector<std::string> listFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(scratchDir().c_str())) {
        while (dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        closedir(dir);
    }
    return names;
}

void emptyScratchDir() {
    for (const std::string& name : listFiles())
        unlink((scratchDir() + "/" + name).c_str());
}

// The configured file name is kept when it is a plain name, placed in the scratch directory; a
// path anywhere else is not for a fuzzer to write to.
std::string logName(const std::string& configured) {
    const std::string base = configured.substr(configured.rfind('/') + 1);
    const bool plain = !base.empty() && base.size() <= 40 && base != "." && base != ".." &&
                       base != "log.ini" &&
                       base.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789._-") == std::string::npos;
    return plain ? base : std::string("lumo.log");
}

bool passesFilter(const DeraraRad_Cfg_T& cfg, const std::string& text) {
    for (const std::string& word : cfg.excludes())
        if (text.find(word) != std::string::npos)
            return false;
    if (cfg.includes().empty())
        return true;
    for (const std::string& word : cfg.includes())
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Console output is part of what is fuzzed; libFuzzer itself reports on standard error.
    require(std::freopen("/dev/null", "w", stdout) != nullptr, "no /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    emptyScratchDir();
    const std::string cfgPath = scratchDir() + "/log.ini";
    writeFile(cfgPath, input);

    DeraraRad_Cfg_T cfg(scratchDir() + "/lumo.log", "Running Information", lgm_text);
    require(cfg.read_config("logger", cfgPath.c_str()) == 0, "the configuration file is not read");
    require(cfg.max_size() >= DERARARAD_MAXMSGLEN, "a size limit below one line");
    require(cfg.max_count() > 0, "a backup count that is not positive");
    const std::string name = logName(cfg.file_name());
    cfg.file_name(scratchDir() + "/" + name);
    // A limit a few lines long, so that every run rotates; the configured one picks which.
    cfg.max_size(256 + cfg.max_size() % 4096);
    // Looked at again at the first check, which comes at once.
    cfg.cfg_mtime(-1);

    long now = 1000;
    {
        DeraraRad log;
        log.cfg_clock([&now] { return now += 11; });
        require(log.open(cfg) == 0, "the log file does not open");

        size_t pos = 0;
        for (int i = 0; i < 8 && pos < input.size(); ++i) {
            size_t eol = input.find('\n', pos);
            if (eol == std::string::npos)
                eol = input.size();
            const std::string line = input.substr(pos, eol - pos);
            pos = eol + 1;
            switch (i % 5) {
            case 0: log.derararad_error("%s", line.c_str()); break;
            case 1: log.derararad_warn("%s", line.c_str()); break;
            case 2: log.derararad_info("%s", line.c_str()); break;
            case 3: log.derararad_debug("%s", line.c_str()); break;
            default: log.derararad_trace("%s", line.c_str()); break;
            }
        }
        log.derararad_msg_i(lgl_info, L"wide text \u4e2d\u6587");
        log.write_bound('-');
        log.write(input.data(), input.size() < 512 ? input.size() : 512);
        log.derararad_error("%s", std::string(DERARARAD_MAXMSGLEN + 100, 'x').c_str());
        log.derararad_error("%s", kMarker);
        log.flush();

        const DeraraRad_Cfg_T live = log.config();
        const std::string logged = readFile(scratchDir() + "/" + name);
        if ((live.output() & lgo_file) && (live.level() & lgl_error) &&
            passesFilter(live, kMarker))
            require(logged.find(kMarker) != std::string::npos, "the last line is not in the log");

        const size_t frame = 2 * (1024 + live.title().size());
        size_t backups = 0;
        for (const std::string& file : listFiles()) {
            if (file == "log.ini")
                continue;
            struct stat st {};
            require(stat((scratchDir() + "/" + file).c_str(), &st) == 0, "a file went away");
            require(static_cast<size_t>(st.st_size) <=
                        live.max_size() + DERARARAD_MAXMSGLEN + 1 + frame,
                    "a file grew past its limit");
            if (file != name)
                ++backups;
        }
        require(backups <= static_cast<size_t>(live.max_count()), "more backups than allowed");
    }
    std::setlocale(LC_ALL, "C");
    return 0;
}

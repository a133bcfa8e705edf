#pragma once
// The program's own options. They are looked at before anything else starts (the log, the
// detach from the terminal, the per-display lock), so that asking for help or the version
// never starts a second panel.

#include <cstdio>
#include <string>

class CommandLine {
public:
    enum class Action { Run, Help, Version, Refuse };

    CommandLine(int argc, const char* const* argv);

    Action action() const { return mAction; }
    // The first argument that is not an option of the program (empty unless refused).
    const std::string& refused() const { return mRefused; }

    // Prints what the action asks for: the usage or the version on `out`, the refused argument
    // and the usage on `err`. Returns the process's exit status (0, or 2 when refused), or -1
    // when the panel is to start.
    int answer(std::FILE* out, std::FILE* err) const;

    // What the program is, the files it reads and writes and the environment it honours; the
    // manual page says the same.
    static std::string usage();
    static std::string version();

private:
    Action mAction = Action::Run;
    std::string mRefused;
};

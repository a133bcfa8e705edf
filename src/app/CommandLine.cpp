/*
 * Parses the program's own options and answers them before the panel starts. The constructor walks
 * the arguments once and settles on a single action. answer then prints the usage, the version or
 * the refusal and turns the action into an exit status, or into -1 so that the panel goes on to
 * start. usage and version are static, so they can be printed without a parsed command line.
 */
#include "CommandLine.h"

#include <cstring>

#include "lumo_config.h"

namespace {

// The name that opens the version line, the usage line and the prefix of the refusal message.
const char kProgram[] = "lumoime-revidada";

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
    // Starts at 1 so that the program's own name in argv[0] is never taken for an option.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Every argument counts as unknown until it matches one of the three exact spellings;
        // prefixes and "=" forms do not match.
        Action wanted = Action::Refuse;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            wanted = Action::Help;
        else if (std::strcmp(arg, "--version") == 0)
            wanted = Action::Version;
        // An unknown argument stops the scan at once and overrides any option seen before it. For
        // example, "--version -x" ends as Refuse with "-x" kept for the message.
        if (wanted == Action::Refuse) {
            mAction = Action::Refuse;
            mRefused = arg;
            return;
        }
        // The first of --help and --version wins, as with most programs.
        if (mAction == Action::Run)
            mAction = wanted;
    }
}

// Run prints nothing, so the caller can tell from -1 alone that the panel is to start.
int CommandLine::answer(std::FILE* out, std::FILE* err) const {
    switch (mAction) {
        case Action::Run:
            return -1;
        case Action::Help:
            std::fputs(usage().c_str(), out);
            return 0;
        case Action::Version:
            std::fputs(version().c_str(), out);
            return 0;
        case Action::Refuse:
            // The refusal and the usage both go to `err`. For "-x" it prints "lumoime-revidada:
            // unknown option '-x'", a blank line, and then the usage.
            std::fprintf(err, "%s: unknown option '%s'\n\n%s", kProgram, mRefused.c_str(),
                         usage().c_str());
            return 2;
    }
    // Reached only when mAction holds a value outside the four enumerators; it gets the same
    // status as a refusal.
    return 2;
}

std::string CommandLine::version() {
    // Joins the name, a space, LUMO_VERSION and a newline. The literal joining needs LUMO_VERSION
    // to expand to a string literal.
    return std::string(kProgram) + " " LUMO_VERSION "\n";
}

// LUMO_SHARE_DIR is spliced in as a literal, so it too must expand to one. The paths here are text
// for the reader only; nothing in this file reads or checks them.
std::string CommandLine::usage() {
    return std::string("Usage: ") + kProgram +
           " [--help | --version]\n"
           "\n"
           "The panel of the Lumo input method for fcitx 4 and fcitx5: the preedit and candidate\n"
           "window at the text cursor, the status bar, the tray icon and menus, and the voice,\n"
           "feedback and about windows. fcitx drives it over the session bus (the kimpanel\n"
           "protocol); the engine service tells it when to serve.\n"
           "Without options it detaches from the terminal, waits up to ten seconds for fcitx and\n"
           "serves while the engine service reports the input method as selected. One panel runs\n"
           "on each X display.\n"
           "\n"
           "Options:\n"
           "  -h, --help   print this help and exit\n"
           "  --version    print the version and exit\n"
           "\n"
           "Files:\n"
           "  " LUMO_SHARE_DIR
           "\n"
           "      skins (lumoime-skin/, skin/), the translation zh_CN.qm and config.ini (read)\n"
           "  ~/.config/lumoime-revidada/main.conf\n"
           "      the chosen skins and orientation (read and written)\n"
           "  ~/.config/lumoime-revidada/skin/\n"
           "      the user's own skins (read)\n"
           "  ~/.config/fcitx/skin/, /usr/share/fcitx/skin/\n"
           "      fcitx's skins (read)\n"
           "  ~/.config/orvane/server.ini\n"
           "      the port of the engine service (read)\n"
           "  ~/.config/orvane/inputmethod.ini\n"
           "      the language of voice input (read and written)\n"
           "  ~/.cache/orvane/ime/lumoime-revidada.log\n"
           "      the log, rotated at 10 MiB into backups beside it (written)\n"
           "  ~/.cache/orvane/ime/lumoime-revidada.ini\n"
           "      the log's settings, section [logger] (read every ten seconds)\n"
           "  /tmp/lumoime-revidada:DISPLAY.pid\n"
           "      the lock of one X display, holding the panel's process id (written)\n"
           "\n"
           "Environment:\n"
           "  DISPLAY                   the X display to serve\n"
           "  DBUS_SESSION_BUS_ADDRESS  the session bus where fcitx is found\n"
           "  HOME                      where the files under ~ are\n"
           "  XDG_CONFIG_HOME           instead of ~/.config for main.conf and inputmethod.ini\n"
           "  LC_ALL, LANG              a zh_CN locale loads the Chinese translation\n"
           "  LUMO_SKIN_DIRS            product:share[:fcitx...] skin directories to use instead\n"
           "                            of the installed ones\n";
}

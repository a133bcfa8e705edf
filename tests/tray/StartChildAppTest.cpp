// Programs started from the tray menu run fully detached: the panel leaves no zombie behind,
// and the program gets a session of its own and nothing of the panel's open descriptors.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <string>
#include <unistd.h>

#include "Lumo_Log.h"
#include "QtWait.h"
#include "StandIns.h"
#include "SystemTrayMenu.h"
#include "TempDir.h"

namespace {

// Children of this process, with their states ("Z" for a zombie).
std::vector<std::string> childStates() {
    std::vector<std::string> states;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        if (std::atoi(e->d_name) <= 0)
            continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        const std::string stat{std::istreambuf_iterator<char>(in), {}};
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            states.push_back(state);
    }
    if (proc)
        ::closedir(proc);
    return states;
}

int zombies() {
    int n = 0;
    for (const std::string& s : childStates())
        n += s == "Z" ? 1 : 0;
    return n;
}

}  // namespace

TEST(StartChildApp, TheProgramGetsItsArgumentsItsOwnSessionAndOnlyTheStandardDescriptors) {
    lumo::test::StandIns programs;
    // Descriptors the panel holds open without close-on-exec (a pipe, a file).
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int file = ::open("/proc/self/stat", O_RDONLY);
    ASSERT_GE(file, 0);
    const size_t childrenBefore = childStates().size();

    const char* const argv[] = {"gucharmap", "--font", "two words", nullptr};
    SystemTrayMenu::startChildApp("gucharmap", argv);
    // On return the intermediate process has been reaped: nothing of it is left.
    EXPECT_EQ(childStates().size(), childrenBefore);

    ASSERT_TRUE(programs.waitForStarts(1));
    const auto start = programs.starts().first();
    EXPECT_EQ(start.name, "gucharmap");
    EXPECT_EQ(start.args, (QStringList{"--font", "two words"}));
    EXPECT_EQ(start.fds, (QList<int>{0, 1, 2}));
    EXPECT_NE(start.parent, ::getpid());
    EXPECT_TRUE(start.ownSession);
    lumo::test::qtSpin(100);
    EXPECT_EQ(zombies(), 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(file);
}

// A desktop's autostart throws standard error away: the reason goes to the log.
TEST(StartChildApp, AProgramThatCannotRunIsLoggedAndThePanelGoesOn) {
    const std::string dir = lumo::test::makeTempDir("tray-launch");
    const std::string log = dir + "/panel.log";
    std::ofstream(dir + "/log.conf") << "[logger]\nlevel=all\nflush=1\nfile=" << log << "\n";
    ASSERT_GE(DeraraRad_Singleton::open((dir + "/log.conf").c_str(), "logger"), 0);
    const char* const argv[] = {"lumo-no-such-program", nullptr};
    SystemTrayMenu::startChildApp("lumo-no-such-program", argv);
    const std::string expected =
        "ProgramLauncher::start | cannot start lumo-no-such-program: No such file or directory";
    std::string text;
    EXPECT_TRUE(lumo::test::qtWaitUntil([&] {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return text.find(expected) != std::string::npos;
    })) << text;
    EXPECT_EQ(zombies(), 0);
    lumo::test::removeTree(dir);
}

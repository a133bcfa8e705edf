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

TEST(StartChildApp, AProgramThatCannotRunIsReportedAndThePanelGoesOn) {
    const std::string dir = lumo::test::makeTempDir("tray-launch");
    const std::string errPath = dir + "/stderr";
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    const int savedErr = ::dup(STDERR_FILENO);
    ::dup2(err, STDERR_FILENO);
    const char* const argv[] = {"lumo-no-such-program", nullptr};
    SystemTrayMenu::startChildApp("lumo-no-such-program", argv);
    std::string text;
    lumo::test::qtWaitUntil([&] {
        std::ifstream in(errPath);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return !text.empty();
    });
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedErr);
    ::close(err);
    EXPECT_EQ(text, "execvp: No such file or directory\n");
    EXPECT_EQ(zombies(), 0);
    lumo::test::removeTree(dir);
}

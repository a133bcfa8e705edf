// External tool programs: started outside the panel's process tree, left alone while they run,
// writing into the null device, logged when they cannot start, and ended (or not) with their
// launcher as the tool calls for.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Lumo_Log.h"
#include "ProgramLauncher.h"
#include "QtWait.h"
#include "StandInProgram.h"
#include "TempDir.h"

using lumo::test::qtWaitUntil;
using lumo::test::StandInProgram;
using WhenOwnerGoes = ProgramLauncher::WhenOwnerGoes;

namespace {

// A descriptor of process `pid` that reads as ready once the process has ended.
class ProcessHandle {
public:
    // pidfd_open ties the descriptor to this exact process, so a later poll cannot be misled by a
    // reused pid. A failed call yields -1, which valid() reports and the destructor skips.
    explicit ProcessHandle(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    // Kills through the descriptor so that a program still running at the end of a test, such as
    // the one kept alive by KeepRunning, does not outlive the test.
    ~ProcessHandle() {
        if (fd_ >= 0) {
            ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0U);
            ::close(fd_);
        }
    }
    bool valid() const { return fd_ >= 0; }
    // Asked without waiting.
    bool ended() const {
        // A pidfd polls readable once its process has exited. The zero timeout makes poll return
        // at once: 1 means ended, 0 means still running.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int fd_;
};

// Reads where a symbolic link such as a /proc fd entry points. It gives an empty string when
// readlink fails, and one byte of the buffer is always left unused.
std::string linkTarget(const std::string& path) {
    char buf[256] = {};
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The process log, written to a file of the test's own while the object lives.
class LogFile {
public:
    // Writes a logger configuration naming path_ with every level and flushing on, then opens the
    // process logger from it. opened_ records whether open returned a non-negative value.
    LogFile() : dir_(lumo::test::makeTempDir("launcher-log")), path_(dir_ + "/panel.log") {
        std::ofstream(dir_ + "/log.conf") << "[logger]\nlevel=all\nflush=1\nfile=" << path_ << "\n";
        opened_ = DeraraRad_Singleton::open((dir_ + "/log.conf").c_str(), "logger") >= 0;
    }
    // Removes the whole directory, which holds both the configuration and the log.
    ~LogFile() { lumo::test::removeTree(dir_); }
    bool opened() const { return opened_; }
    std::string text() const {
        std::ifstream in(path_);
        // Reads the whole log file, or gives an empty string when it does not exist yet.
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::string dir_;
    std::string path_;
    bool opened_ = false;
};

}  // namespace

TEST(ProgramLauncherTest, ASecondStartLeavesTheRunningProgramAlone) {
    StandInProgram tool("Tool");
    ProgramLauncher launcher(tool.path(), {QStringLiteral("one")}, WhenOwnerGoes::End);
    QSignalSpy started(&launcher, &ProgramLauncher::started);
    ASSERT_TRUE(launcher.start());
    ASSERT_TRUE(qtWaitUntil([&] { return started.count() == 1 && tool.starts().size() == 1; }));
    const pid_t first = launcher.processId();
    const ProcessHandle handle(first);
    ASSERT_TRUE(handle.valid());

    // A start while the program runs must answer false and keep the same process.
    EXPECT_FALSE(launcher.start());
    EXPECT_EQ(launcher.processId(), first);
    EXPECT_FALSE(handle.ended());
    // Each entry of starts() is the pid followed by the arguments, so a single entry "<first> one"
    // shows the second start ran nothing.
    EXPECT_EQ(tool.starts(), QStringList{QStringLiteral("%1 one").arg(first)});
}

TEST(ProgramLauncherTest, TheProgramsStandardStreamsAreTheNullDevice) {
    StandInProgram tool("Tool");
    ProgramLauncher launcher(tool.path(), {}, WhenOwnerGoes::End);
    ASSERT_TRUE(launcher.start());
    ASSERT_TRUE(qtWaitUntil([&] { return tool.starts().size() == 1; }));
    // The descriptors are read through /proc while the program is still running, so the links show
    // what it was given.
    const std::string fds = "/proc/" + std::to_string(launcher.processId()) + "/fd/";
    for (const char* fd : {"0", "1", "2"})
        EXPECT_EQ(linkTarget(fds + fd), "/dev/null") << "descriptor " << fd;
}

TEST(ProgramLauncherTest, AProgramThatCannotStartIsLogged) {
    LogFile log;
    ASSERT_TRUE(log.opened());
    const std::string dir = lumo::test::makeTempDir("launcher-tools");
    const std::string notExecutable = dir + "/NotExecutable";
    // Written with ofstream's default mode, the file has a script line but no execute bit, which
    // makes the launch fail with "Permission denied".
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    const struct {
        std::string program;
        const char* reason;
    } cases[] = {{dir + "/Missing", "No such file or directory"},
                 {notExecutable, "Permission denied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ProgramLauncher launcher(QString::fromStdString(c.program), {}, WhenOwnerGoes::End);
        QSignalSpy failed(&launcher, &ProgramLauncher::failedToStart);
        launcher.start();
        // Waits until failedToStart has fired exactly once and the launcher no longer reports a
        // running program.
        ASSERT_TRUE(qtWaitUntil([&] { return failed.count() == 1 && !launcher.isRunning(); }));
        // The log line must carry the method, the program's path and the system's error text, in
        // that order.
        EXPECT_NE(
            log.text().find("ProgramLauncher::start | cannot start " + c.program + ": " + c.reason),
            std::string::npos)
            << log.text();
    }
    lumo::test::removeTree(dir);
}

// Ending is synchronous: the program is gone when the launcher's destructor returns, even one
// that ignores the request to end. A program kept running is still there.
TEST(ProgramLauncherTest, WhenTheLauncherGoes) {
    const struct {
        const char* name;
        WhenOwnerGoes whenGone;
        const char* prelude;
        bool ended;
    } cases[] = {{"ends", WhenOwnerGoes::End, "", true},
                 {"ignores TERM", WhenOwnerGoes::End, "trap '' TERM\n", true},
                 {"keeps running", WhenOwnerGoes::KeepRunning, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInProgram tool("Tool", c.prelude);
        // The launcher lives on the heap so that reset() can destroy it at a chosen moment while
        // the tool and the handle still exist.
        auto launcher = std::make_unique<ProgramLauncher>(tool.path(), QStringList(), c.whenGone);
        ASSERT_TRUE(launcher->start());
        ASSERT_TRUE(qtWaitUntil([&] { return tool.starts().size() == 1; }));
        const ProcessHandle handle(launcher->processId());
        ASSERT_TRUE(handle.valid());
        launcher.reset();
        // Polled with no wait right after the destructor returns, so the result is exactly the
        // state the destructor left behind.
        EXPECT_EQ(handle.ended(), c.ended);
    }
}

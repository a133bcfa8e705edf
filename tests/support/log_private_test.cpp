// What the log file gives away and where its lines go: the log holds whatever the user types,
// so only its owner may read it; and a console that goes away must not take the file log (or
// the process) with it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DeraraRad_Impl.h"
#include "DeraraRad_Util.h"
#include "log_fixture.h"

using namespace LUMO_DERARARAD;
using lumo::test::LogDir;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(LogPrivate, NewDirectoriesFileAndBackupsAreTheOwnersOnly) {
    Umask umask(022);
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("maxsize=100\nfile=" + dir.path("a/b/lumo.log"))), 0);
    const std::string chunk(1000, 'p');
    for (int i = 0; i < 30; ++i)
        log.derararad_error("line %d %s", i, chunk.c_str());  // past 20480 bytes: one rotation
    log.close();

    EXPECT_EQ(modeOf(dir.path("a")), 0700u);
    EXPECT_EQ(modeOf(dir.path("a/b")), 0700u);
    EXPECT_EQ(modeOf(dir.path("a/b/lumo.log")), 0600u);
    std::vector<std::string> backups;
    find_files(dir.path("a/b"), "lumo_*.derararad", backups);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(modeOf(backups[0]), 0600u) << backups[0];
}

TEST(LogPrivate, ExistingLooserFileIsTightenedAndExistingDirectoryLeftAlone) {
    Umask umask(022);
    LogDir dir;
    dir.write("lumo.log", "earlier\n");
    ASSERT_EQ(::chmod(dir.path("lumo.log").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.dir().c_str(), 0755), 0);
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("")), 0);
    log.close();
    EXPECT_EQ(modeOf(dir.path("lumo.log")), 0600u);
    EXPECT_EQ(modeOf(dir.dir()), 0755u);
    EXPECT_TRUE(contains(dir.read("lumo.log"), "earlier\n"));
}

// Standard output redirected into a pipe for the life of the object; SIGPIPE ignored, as the
// program does, so that a write to a pipe without reader fails instead of killing.
class PipedStdout {
public:
    PipedStdout() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        oldPipe_ = std::signal(SIGPIPE, SIG_IGN);
        open();
    }
    ~PipedStdout() {
        std::fflush(stdout);
        std::clearerr(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        if (readFd_ >= 0)
            ::close(readFd_);
        std::signal(SIGPIPE, oldPipe_);
    }
    // A new pipe in place of the last one.
    void open() {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[1]);
        if (readFd_ >= 0)
            ::close(readFd_);
        readFd_ = fds[0];
        std::clearerr(stdout);
    }
    // The reader goes away.
    void closeReader() {
        ::close(readFd_);
        readFd_ = -1;
    }
    std::string drain() {
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(readFd_, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        return text;
    }

private:
    int saved_ = -1;
    int readFd_ = -1;
    void (*oldPipe_)(int) = SIG_DFL;
};

TEST(LogPrivate, ConsoleWhoseReaderWentAwayIsDroppedAndTheFileGoesOn) {
    LogDir dir;
    DeraraRad log;
    ASSERT_EQ(log.open(dir.config("output=3\nlevel=all\nflush=1")), 0);
    std::string before, after;
    {
        // Checked once standard output is back, where the test's own report goes.
        PipedStdout out;
        log.derararad_warn("seen on the console");
        std::fflush(stdout);
        before = out.drain();
        out.closeReader();
        log.derararad_warn("console gone");
        std::fflush(stdout);
        // A new reader appears (another program took the descriptor's place, say): the
        // logger no longer writes there.
        out.open();
        log.derararad_warn("file only");
        std::fflush(stdout);
        after = out.drain();
    }
    log.close();
    EXPECT_TRUE(contains(before, "seen on the console"));
    EXPECT_EQ(after, "");
    const std::string file = dir.read("lumo.log");
    EXPECT_TRUE(contains(file, "console gone"));
    EXPECT_TRUE(contains(file, "file only"));
}

}  // namespace

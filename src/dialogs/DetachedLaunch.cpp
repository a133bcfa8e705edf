#include "DetachedLaunch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace detached {

namespace {

// What the forked processes tell the panel through the status pipe. One record is written in
// one call, well below PIPE_BUF, so records never interleave.
struct Report {
    enum Kind : int { ProgramPid, ForkFailed, ExecFailed } kind;
    int value;
};

// The descriptor the status pipe gets in the program's process, after the standard three.
constexpr int kStatusFd = 3;

void report(int fd, Report::Kind kind, int value) {
    const Report r{kind, value};
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

// The highest descriptor number to close when close_range is missing; read before forking.
int descriptorLimit() {
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        return static_cast<int>(rl.rlim_cur);
    return 65536;
}

// In the program's process, just before exec: nothing of the panel may reach it but the status
// pipe, which closes on exec.
void prepareProgramProcess(int statusFd, int nullFd, int fdLimit) {
    ::setsid();
    if (nullFd >= 0)
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
            ::dup2(nullFd, fd);
    if (statusFd != kStatusFd)
        ::dup3(statusFd, kStatusFd, O_CLOEXEC);
    if (::syscall(SYS_close_range, kStatusFd + 1U, ~0U, 0U) != 0)
        for (int fd = kStatusFd + 1; fd < fdLimit; ++fd)
            ::close(fd);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal stays ignored across exec; the program gets the defaults.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGCHLD, SIG_DFL);
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Reads whole records until the pipe is empty (or closed). False when it is closed.
bool readReports(int fd, Start& start) {
    for (;;) {
        Report r{};
        const ssize_t n = ::read(fd, &r, sizeof r);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return false;
        if (n != static_cast<ssize_t>(sizeof r))
            return true;  // empty for now (or a torn record, which cannot happen)
        switch (r.kind) {
            case Report::ProgramPid:
                start.pid = r.value;
                break;
            case Report::ForkFailed:
                start.forkError = r.value;
                break;
            case Report::ExecFailed:
                start.execError = r.value;
                break;
        }
    }
}

}  // namespace

Start start(const char* file, char* const* argv, char* const* envp, Streams streams) {
    Start result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        result.forkError = errno;
        return result;
    }
    const int nullFd =
        streams == Streams::NullDevice ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    const int fdLimit = descriptorLimit();

    const pid_t child = ::_Fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The write end blocks again: a report must not be dropped.
        ::fcntl(pipeFds[1], F_SETFL, 0);
        const pid_t grandchild = ::_Fork();
        if (grandchild < 0) {
            report(pipeFds[1], Report::ForkFailed, errno);
            ::_exit(1);
        }
        if (grandchild > 0) {
            report(pipeFds[1], Report::ProgramPid, grandchild);
            ::_exit(0);
        }
        prepareProgramProcess(pipeFds[1], nullFd, fdLimit);
        ::execvpe(file, argv, envp);
        report(kStatusFd, Report::ExecFailed, errno);
        ::_exit(127);
    }

    const int forkError = errno;
    ::close(pipeFds[1]);
    if (nullFd >= 0)
        ::close(nullFd);
    if (child < 0) {
        ::close(pipeFds[0]);
        result.forkError = forkError;
        return result;
    }
    // The intermediate child only forks, reports and ends: this wait is short and bounded.
    reap(child);
    // Its report is in the pipe by now (and perhaps already the program's exec error).
    readReports(pipeFds[0], result);
    if (result.pid <= 0) {
        if (result.forkError == 0)
            result.forkError = ECHILD;
        result.pid = -1;
        ::close(pipeFds[0]);
        return result;
    }
    result.status = pipeFds[0];
    return result;
}

ExecResult readExecResult(int status, int* error) {
    Start s;
    const bool open = readReports(status, s);
    if (s.execError != 0) {
        *error = s.execError;
        return ExecResult::Failed;
    }
    return open ? ExecResult::Pending : ExecResult::Started;
}

}  // namespace detached

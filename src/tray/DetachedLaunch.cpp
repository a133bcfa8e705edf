#include "DetachedLaunch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Lumo_Log.h"

extern char** environ;

namespace {

// "what: reason\n" on standard error, as perror writes it, with nothing but write(2).
void reportError(const char* what) {
    const char* reason = strerrordesc_np(errno);
    if (!reason)
        reason = "Unknown error";
    const char* parts[] = {what, ": ", reason, "\n"};
    for (const char* part : parts)
        if (::write(STDERR_FILENO, part, std::strlen(part)) < 0)
            return;
}

// The highest descriptor number to close when close_range is missing; read before forking.
int descriptorLimit() {
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        return static_cast<int>(rl.rlim_cur);
    return 65536;
}

// In the program's process, just before exec: nothing of the panel may reach it.
void prepareProgramProcess(int fdLimit) {
    ::setsid();
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (int fd = 3; fd < fdLimit; ++fd)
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

// Forks the intermediate child, which forks the program's process and ends at once. Returns
// the intermediate child's pid to the caller (after which it must be reaped), -1 when the
// fork failed; never returns in the children.
pid_t forkDetached(const char* file, char* const* argv, char* const* envp) {
    const int fdLimit = descriptorLimit();
    const pid_t child = ::fork();
    if (child < 0) {
        reportError("fork");
        return -1;
    }
    if (child > 0)
        return child;

    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
        reportError("fork");
        ::_exit(1);
    }
    if (grandchild > 0)
        ::_exit(0);
    prepareProgramProcess(fdLimit);
    ::execvpe(file, argv, envp);
    reportError("execvp");
    ::_exit(1);
}

}  // namespace

void launchDetached(const char* file, const char* const* argv) {
    const pid_t child = forkDetached(file, const_cast<char* const*>(argv), environ);
    if (child > 0)
        reap(child);
}

void replaceProcess(const char* file) {
    // Everything the new process needs is built before forking: the child of a threaded
    // process must not allocate.
    const std::string marker =
        std::string(kRestartedFromEnv) + "=" + std::to_string(static_cast<long>(::getpid()));
    const std::string prefix = std::string(kRestartedFromEnv) + "=";
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            envp.push_back(*e);
    envp.push_back(const_cast<char*>(marker.c_str()));
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(file), nullptr};

    if (DeraraRad* log = DeraraRad_Singleton::logger())
        log->flush();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = forkDetached(file, argv, envp.data());
    if (child < 0)
        return;
    reap(child);
    ::_exit(0);
}

// Stands in for a desktop program that the tray menu starts (linked under the program's name
// into a directory put first on PATH). Each start appends one line to $LUMO_STANDIN_LOG:
//   name|arg1<US>arg2...|fd,fd,...|parent pid|1 when it leads a session of its own, else 0
// (<US> is the unit separator 0x1f; the descriptors are those open when it started).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string fds;
    DIR* dir = ::opendir("/proc/self/fd");
    const int own = dir ? ::dirfd(dir) : -1;
    while (dirent* e = dir ? ::readdir(dir) : nullptr) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
            continue;
        fds += (fds.empty() ? "" : ",") + std::string(e->d_name);
    }
    if (dir)
        ::closedir(dir);

    const char* slash = std::strrchr(argv[0], '/');
    std::string line = slash ? slash + 1 : argv[0];
    line += "|";
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? "\x1f" : "") + std::string(argv[i]);
    line += "|" + fds + "|" + std::to_string(::getppid()) + "|" +
            (::getsid(0) == ::getpid() ? "1" : "0") + "\n";

    const char* log = std::getenv("LUMO_STANDIN_LOG");
    if (!log)
        return 2;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 3;
    ::close(fd);
    return 0;
}

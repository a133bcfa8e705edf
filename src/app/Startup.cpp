#include "Startup.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QLocale>
#include <QTranslator>

#include <fcitx-utils/utils.h>

#include "DetachedLaunch.h"
#include "Lumo_Log.h"

namespace {

const size_t kMaxLogPath = 260;
const int kFcitxChecks = 10;
// How long a restarted panel waits for its predecessor to end and free the lock.
const int kRestartLockWaitMs = 5000;
const int kRestartLockPollMs = 20;

// The process id of the panel that started this one to replace itself, 0 when there is none.
// Read once and taken out of the environment, so that no program started later inherits it.
pid_t takeRestartedFrom() {
    const char* value = std::getenv(kRestartedFromEnv);
    char* end = nullptr;
    const long pid = value ? std::strtol(value, &end, 10) : 0;
    const bool valid = value && end != value && *end == '\0' && pid > 0;
    ::unsetenv(kRestartedFromEnv);
    return valid ? static_cast<pid_t>(pid) : 0;
}

// The old panel of a restart ends right after starting this one, but it may still hold the
// lock when this one gets here. Waits while exactly that process holds it; anyone else holding
// it is another panel, and the start is refused as usual.
bool lockAfterPredecessor(int fd, const struct flock& lock, pid_t predecessor) {
    for (int waited = 0; predecessor > 0 && waited < kRestartLockWaitMs;
         waited += kRestartLockPollMs) {
        struct flock holder = lock;
        if (::fcntl(fd, F_GETLK, &holder) != 0)
            return false;
        if (holder.l_type != F_UNLCK && holder.l_pid != predecessor)
            return false;
        if (holder.l_type == F_UNLCK && ::fcntl(fd, F_SETLK, &lock) == 0)
            return true;
        ::usleep(kRestartLockPollMs * 1000);
    }
    return false;
}

}  // namespace

int isRunning() {
    const pid_t predecessor = takeRestartedFrom();
    // The same buffer as the installed paths': the lock's path is overwritten by their next use.
    char* filePath = sharedPathBuffer();
    std::snprintf(filePath, kSharedPathBufferSize, "/tmp/lumoime-revidada:%d.pid",
                  fcitx_utils_get_display_number());

    // The file sits in a world-writable directory under a name anyone can guess: never follow a
    // link planted there, and never write into anything but a plain file of its own, or another
    // user could make the panel overwrite any file the panel's user can write.
    const int fd = ::open(filePath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::printf("Can not open %s: %s.\n", filePath, std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        std::printf("Can not open %s: %s.\n", filePath, "not a regular file");
        ::close(fd);
        return -1;
    }

    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const bool locked = ::fcntl(fd, F_SETLK, &lock) == 0;
    const int lockError = errno;
    if (!locked && !lockAfterPredecessor(fd, lock, predecessor)) {
        std::printf("Can not lock %s: %s.\n", filePath, std::strerror(lockError));
        ::close(fd);
        return -1;
    }

    // The descriptor stays open on purpose: the lock lasts exactly as long as this process.
    char pid[32];
    const int len = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(::getpid()));
    if (::ftruncate(fd, 0) != 0 || ::write(fd, pid, static_cast<size_t>(len)) != len)
        LUMO_WARN("isRunning | writing the pid to %s failed: %s", filePath, std::strerror(errno));
    return 0;
}

int fcitxIsNotRunning() {
    // fcitx 4 owns its name per display; fcitx5 owns "org.fcitx.Fcitx5", and fcitx 4's name
    // too only while its fcitx 4 front end is enabled.
    const QString names[] = {
        QString::asprintf("%s-%d", "org.fcitx.Fcitx", fcitx_utils_get_display_number()),
        QStringLiteral("org.fcitx.Fcitx5")};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return -1;

    for (const QString& name : names) {
        // A name without owner makes the call fail, which reads as an empty owner.
        const QString owner = bus.interface()->serviceOwner(name).value();
        qDebug().noquote() << "reply.value():" << owner;
        if (!owner.isEmpty())
            return 0;
    }
    return 1;
}

std::string joinLogPath(const std::string& first, const std::string& second) {
    std::string joined = first;
    const bool firstEnds = !joined.empty() && joined.back() == '/';
    const bool secondStarts = !second.empty() && second.front() == '/';
    if (firstEnds && secondStarts)
        joined += second.substr(1);
    else if (firstEnds || secondStarts)
        joined += second;
    else
        joined += "/" + second;
    return joined.size() > kMaxLogPath ? std::string() : joined;
}

void guardStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor, which is this one.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

namespace {

// A relative path taken against the current directory: once detached, the process works from
// "/", and rotation and the configuration re-check would look there.
std::string fromStartDirectory(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    std::string absolute = cwd;
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path;
}

}  // namespace

int logInit() {
    const char* home = std::getenv("HOME");
    // Without HOME the literal text is used as it is: no tilde expansion.
    const std::string dir = home ? joinLogPath(home, ".cache/orvane/ime") : "~/.cache/orvane/ime";
    const std::string cfgFile =
        dir.empty() ? std::string() : joinLogPath(dir, "lumoime-revidada.ini");
    const std::string logFile =
        dir.empty() ? std::string() : joinLogPath(dir, "lumoime-revidada.log");
    std::printf("lumoime-revidada | cfg_file:%s, log_file:%s\n", cfgFile.c_str(), logFile.c_str());
    if (cfgFile.empty() || logFile.empty()) {
        // A truncated path would point somewhere unrelated: run without a log instead.
        std::printf("lumoime-revidada | log path too long, no log file\n");
        return 0;
    }

    // The texts shown above and logged below stay as given; the logger gets them absolute.
    DeraraRad_Cfg_T cfg(fromStartDirectory(logFile), "lumoime-revidada log",
                        LUMO_DERARARAD::lgm_text);
    cfg.flush_always(true);
    cfg.max_count(10);
    cfg.max_size(10485760);
    cfg.level(LUMO_DERARARAD::lgl_all);
    cfg.output(LUMO_DERARARAD::lgo_file | LUMO_DERARARAD::lgo_console);
    // Keys in the configuration file, when there is one, override these settings.
    const int rc = DeraraRad_Singleton::open(fromStartDirectory(cfgFile).c_str(), "logger", &cfg);

    LUMO_WARN("lumoime-revidada | pHOME:%s, cfg_file:%s, log_file:%s", home ? home : "NULL",
              cfgFile.c_str(), logFile.c_str());
    // A positive result is the error of opening the file; the console log still works, and is
    // where the user learns why the file is missing.
    if (rc > 0)
        LUMO_WARN(
            "lumoime-revidada | log file %s cannot be written: %s; the log goes to standard "
            "output only",
            logFile.c_str(), std::strerror(rc));
    return 0;
}

namespace {

// Every message is printed to standard error as Qt's default handler prints it; warnings and
// worse are logged too. Runs on whichever thread Qt reports from; the log serialises itself.
void qtMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    switch (type) {
        case QtWarningMsg:
            LUMO_WARN("Qt | %s", text.constData());
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            LUMO_ERROR("Qt | %s", text.constData());
            break;
        default:
            break;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

}  // namespace

void logQtMessages() {
    qInstallMessageHandler(qtMessageToLog);
}

void loadTranslation(QTranslator& translator) {
    if (QLocale::system().name() != QLatin1String("zh_CN"))
        return;
    const QString qm = QString::fromLocal8Bit(getRevidadaSharePath("zh_CN.qm"));
    if (!translator.load(qm))
        qDebug() << "load qm error.";
}

bool waitForFcitx() {
    bool found = false;
    for (int check = 1; check <= kFcitxChecks; ++check) {
        if (fcitxIsNotRunning() == 0) {
            found = true;
            break;
        }
        qDebug() << "Fcitx not running.";
        if (check < kFcitxChecks)
            ::sleep(1);
    }
    qDebug() << "fcitxIsNotRunning():" << fcitxIsNotRunning();
    return found;
}

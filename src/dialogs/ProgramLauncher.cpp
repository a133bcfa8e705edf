#include "ProgramLauncher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "DetachedLaunch.h"
#include "Lumo_Log.h"

extern char** environ;

namespace {

// How long a program asked to end may take before it is killed. Short: the owner waits for
// it on the GUI thread.
constexpr int kEndGraceMs = 500;

int openPidFd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

bool signalPidFd(int pidFd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0U) == 0;
}

// True once the process has ended, false when `ms` passed first.
bool waitForEnd(int pidFd, int ms) {
    pollfd ended{pidFd, POLLIN, 0};
    int ready = -1;
    while ((ready = ::poll(&ended, 1, ms)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

}  // namespace

ProgramLauncher::ProgramLauncher(const QString& program, const QStringList& arguments,
                                 WhenOwnerGoes whenGone, QObject* parent)
    : QObject(parent), mProgram(program), mArguments(arguments), mWhenGone(whenGone) {}

ProgramLauncher::~ProgramLauncher() {
    if (mWhenGone == WhenOwnerGoes::End && isRunning())
        endProcess();
    forgetProcess();
}

void ProgramLauncher::setEnvironmentValue(const QByteArray& name, const QByteArray& value) {
    mEnvironment.append({name, value});
}

bool ProgramLauncher::start() {
    if (isRunning()) {
        LUMO_INFO("ProgramLauncher::start | %s runs already (pid %d): left alone",
                  qPrintable(mProgram), static_cast<int>(mPid));
        return false;
    }

    // Everything the child needs is built before forking: it must not allocate.
    const QByteArray file = mProgram.toLocal8Bit();
    std::vector<QByteArray> args{file};
    for (const QString& a : mArguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> added;
    for (const auto& [name, value] : mEnvironment)
        added.push_back(name.toStdString() + "=" + value.toStdString());
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& [name, value] : mEnvironment)
            replaced = replaced || (std::strncmp(*e, name.constData(), name.size()) == 0 &&
                                    (*e)[name.size()] == '=');
        if (!replaced)
            envp.push_back(*e);
    }
    for (std::string& e : added)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const detached::Start s = detached::start(
        file.constData(), argv.data(), envp.data(),
        mInheritStreams ? detached::Streams::Inherited : detached::Streams::NullDevice);
    if (s.pid < 0) {
        LUMO_ERROR("ProgramLauncher::start | cannot start %s: %s", file.constData(),
                   std::strerror(s.forkError));
        return false;
    }
    LUMO_INFO("ProgramLauncher::start | %s pid:%d", file.constData(), static_cast<int>(s.pid));
    mPid = s.pid;
    mStatusFd = s.status;
    // Followed through a descriptor of the process itself, so that a later signal cannot reach
    // another process that got the same number.
    mPidFd = openPidFd(mPid);
    if (mPidFd < 0) {
        // Ended and gone already (or a kernel without process descriptors): nothing to follow.
        LUMO_WARN("ProgramLauncher::start | cannot follow %s: %s", file.constData(),
                  std::strerror(errno));
    } else {
        mEndNotifier = new QSocketNotifier(mPidFd, QSocketNotifier::Read, this);
        connect(mEndNotifier, &QSocketNotifier::activated, this, &ProgramLauncher::onEnded);
    }
    mStatusNotifier = new QSocketNotifier(mStatusFd, QSocketNotifier::Read, this);
    connect(mStatusNotifier, &QSocketNotifier::activated, this, &ProgramLauncher::onStatus);
    if (s.execError != 0) {
        // The exec failed before the intermediate process had even been reaped.
        mStatusNotifier->setEnabled(false);
        LUMO_ERROR("ProgramLauncher::start | cannot start %s: %s", file.constData(),
                   std::strerror(s.execError));
        emit failedToStart();
        if (mPidFd < 0)
            forgetProcess();
    }
    return true;
}

void ProgramLauncher::onStatus() {
    int error = 0;
    const detached::ExecResult result = detached::readExecResult(mStatusFd, &error);
    if (result == detached::ExecResult::Pending)
        return;
    mStatusNotifier->setEnabled(false);
    if (result == detached::ExecResult::Started) {
        emit started();
    } else {
        LUMO_ERROR("ProgramLauncher::start | cannot start %s: %s", qPrintable(mProgram),
                   std::strerror(error));
        emit failedToStart();
    }
    // A process that cannot be followed counts as running only until its exec has told.
    if (mPidFd < 0)
        forgetProcess();
}

void ProgramLauncher::onEnded() {
    // The exec result is read first: a program that failed to start is reported as such.
    if (mStatusNotifier && mStatusNotifier->isEnabled())
        onStatus();
    LUMO_INFO("ProgramLauncher::onEnded | %s pid:%d", qPrintable(mProgram), static_cast<int>(mPid));
    forgetProcess();
    emit finished();
}

void ProgramLauncher::forgetProcess() {
    // Either notifier may be the one reporting right now: it goes once that is over.
    for (QSocketNotifier** n : {&mStatusNotifier, &mEndNotifier}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
        }
        *n = nullptr;
    }
    for (int* fd : {&mStatusFd, &mPidFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    mPid = -1;
}

void ProgramLauncher::endProcess() {
    LUMO_INFO("ProgramLauncher::endProcess | %s pid:%d", qPrintable(mProgram),
              static_cast<int>(mPid));
    if (!signalPidFd(mPidFd, SIGTERM))
        return;  // gone already
    if (waitForEnd(mPidFd, kEndGraceMs))
        return;
    LUMO_WARN("ProgramLauncher::endProcess | %s did not end within %d ms: killed",
              qPrintable(mProgram), kEndGraceMs);
    if (signalPidFd(mPidFd, SIGKILL) && !waitForEnd(mPidFd, kEndGraceMs))
        LUMO_ERROR("ProgramLauncher::endProcess | %s outlives SIGKILL for now",
                   qPrintable(mProgram));
}

void ProgramLauncher::launch(const QString& program, const QStringList& arguments) {
    // Kept only until the exec has told how it went, which is all there is to log; held by
    // the application meanwhile, so that one still waiting at the end goes with it.
    auto* launcher = new ProgramLauncher(program, arguments, WhenOwnerGoes::KeepRunning,
                                         QCoreApplication::instance());
    connect(launcher, &ProgramLauncher::started, launcher, &QObject::deleteLater);
    connect(launcher, &ProgramLauncher::failedToStart, launcher, &QObject::deleteLater);
    if (!launcher->start())
        delete launcher;
}

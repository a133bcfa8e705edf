#include "ProgramLauncher.h"

#include <QFileInfo>

#include "Lumo_Log.h"

namespace {
constexpr int kKillWaitMs = 30000;
}

ProgramLauncher::ProgramLauncher(const QString& program, const QStringList& arguments,
                                 QObject* parent)
    : QObject(parent), mProgram(program), mArguments(arguments) {}

ProgramLauncher::~ProgramLauncher() {
    stopRunning();
}

void ProgramLauncher::stopRunning() {
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.kill();
    mProcess.waitForFinished(kKillWaitMs);
}

bool ProgramLauncher::restart() {
    stopRunning();
    const QFileInfo info(mProgram);
    if (!info.isFile() || !info.isExecutable()) {
        LUMO_WARN("ProgramLauncher::restart | program missing or not executable:%s",
                  qPrintable(mProgram));
        return false;
    }
    mProcess.start(mProgram, mArguments, QIODevice::ReadWrite);
    if (!mProcess.waitForStarted()) {
        LUMO_WARN("ProgramLauncher::restart | could not start %s:%s", qPrintable(mProgram),
                  qPrintable(mProcess.errorString()));
        return false;
    }
    return true;
}

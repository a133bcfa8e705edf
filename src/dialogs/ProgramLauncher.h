#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Starts one external tool program; starting it again while it runs restarts it. The program
// path is fixed by the owner and can be pointed elsewhere (tests use stand-in programs).
class ProgramLauncher : public QObject {
    Q_OBJECT

public:
    ProgramLauncher(const QString& program, const QStringList& arguments,
                    QObject* parent = nullptr);
    // A program still running is killed (and waited for) with its launcher.
    ~ProgramLauncher() override;

    QString program() const { return mProgram; }
    void setProgram(const QString& program) { mProgram = program; }
    QProcess* process() { return &mProcess; }

    // Kills a running instance (waiting up to 30 s for it to end), then starts the program
    // without arguments beyond the fixed ones, opened for reading and writing. A program that
    // is missing or not executable is logged and nothing else happens; false then.
    bool restart();

private:
    void stopRunning();

    QString mProgram;
    QStringList mArguments;
    QProcess mProcess;
};

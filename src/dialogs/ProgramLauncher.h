#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;

// Starts one external program outside the panel's process tree and follows it until it ends.
// While it runs (from the start until it has ended or failed to start) a second start leaves
// it alone. Its standard streams go to the null device, so a talkative program costs the panel
// nothing; nothing here waits on the GUI thread for it. A program that cannot be started is
// logged. The program path is fixed by the owner and can be pointed elsewhere (tests use
// stand-in programs); a name without a slash is looked up in PATH.
class ProgramLauncher : public QObject {
    Q_OBJECT

public:
    // What becomes of a program still running when its launcher goes.
    enum class WhenOwnerGoes {
        // Asked to end (SIGTERM), and killed when it has not ended within a short grace.
        End,
        // Left running: a window the user works in, with work that is not saved yet.
        KeepRunning,
    };

    ProgramLauncher(const QString& program, const QStringList& arguments, WhenOwnerGoes whenGone,
                    QObject* parent = nullptr);
    ~ProgramLauncher() override;

    QString program() const { return mProgram; }
    void setProgram(const QString& program) { mProgram = program; }
    // Sets `name` to `value` in the program's environment, which is otherwise the panel's.
    void setEnvironmentValue(const QByteArray& name, const QByteArray& value);
    // The program gets the panel's own standard streams instead of the null device.
    void inheritStandardStreams() { mInheritStreams = true; }

    bool isRunning() const { return mPid > 0; }
    pid_t processId() const { return mPid; }

    // Starts the program unless it is running; false when it runs already (it is left alone)
    // or could not be forked. Whether the exec worked is told later by started() or
    // failedToStart().
    bool start();

    // Starts `program` once and forgets it: it keeps running whatever becomes of the panel.
    static void launch(const QString& program, const QStringList& arguments);

signals:
    // The program runs (its exec succeeded).
    void started();
    // The program could not be started; the reason is logged.
    void failedToStart();
    // The program has ended (or, after failedToStart(), its process has).
    void finished();

private:
    void onStatus();
    void onEnded();
    void forgetProcess();
    void endProcess();

    QString mProgram;
    QStringList mArguments;
    WhenOwnerGoes mWhenGone;
    QList<QPair<QByteArray, QByteArray>> mEnvironment;
    bool mInheritStreams = false;
    pid_t mPid = -1;
    int mStatusFd = -1;
    int mPidFd = -1;
    QSocketNotifier* mStatusNotifier = nullptr;
    QSocketNotifier* mEndNotifier = nullptr;
};

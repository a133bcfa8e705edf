#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <sys/types.h>

namespace lumo::test {

// The desktop programs the tray menu starts, replaced by the tray_standin program under their
// names in a temporary directory put first on PATH for the life of the object. Each start is
// recorded with its arguments, the descriptors it was given, its parent and its session.
class StandIns {
public:
    StandIns();
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    struct Start {
        QString name;
        QStringList args;
        QList<int> fds;
        pid_t parent = 0;
        bool ownSession = false;
    };
    QList<Start> starts() const;
    // True once at least `n` starts were recorded; the Qt event loop runs meanwhile.
    bool waitForStarts(int n, int timeoutMs = 10000) const;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string log_;
    std::string oldPath_;
};

}  // namespace lumo::test

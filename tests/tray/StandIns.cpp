#include "StandIns.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

#include "QtWait.h"
#include "TempDir.h"

namespace lumo::test {

StandIns::StandIns() : dir_(makeTempDir("tray-programs")), log_(dir_ + "/starts.log") {
    // A link that cannot be made aborts the whole run at once.
    for (const char* name : {"gucharmap", "gkbd-keyboard-display", "unity-control-center",
                             "lumoime-revidada-configtool"})
        if (::symlink(LUMO_TRAY_STANDIN, (dir_ + "/" + name).c_str()) != 0)
            std::abort();
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the common system directories.
    oldPath_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    setenv("LUMO_STANDIN_LOG", log_.c_str(), 1);
}

StandIns::~StandIns() {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("LUMO_STANDIN_LOG");
    removeTree(dir_);
}

QList<StandIns::Start> StandIns::starts() const {
    QList<Start> out;
    QFile f(QString::fromStdString(log_));
    // A missing log, as before any start, gives an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split('|');
        // Each line has five '|'-separated fields: name, arguments joined by 0x1f, comma-separated
        // descriptors, parent pid, and "1" for an own session. Any other field count skips the
        // line.
        if (fields.size() != 5)
            continue;
        Start s;
        s.name = fields[0];
        s.args = fields[1].split(QChar(0x1f), Qt::SkipEmptyParts);
        for (const QString& fd : fields[2].split(',', Qt::SkipEmptyParts))
            s.fds << fd.toInt();
        s.parent = static_cast<pid_t>(fields[3].toLong());
        s.ownSession = fields[4] == QLatin1String("1");
        out << s;
    }
    return out;
}

bool StandIns::waitForStarts(int n, int timeoutMs) const {
    // Each poll rereads and reparses the whole log.
    return qtWaitUntil([&] { return starts().size() >= n; }, timeoutMs);
}

}  // namespace lumo::test

/*
 * Brings up a benchmark session whose bus must start before the environment is pointed at its own
 * HOME, and links skins from the source tree into that HOME.
 */
#include "PanelBenchSession.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace lumo::bench {

bool PanelBenchSession::start() {
    if (!bus_.start()) {
        std::fprintf(stderr, "could not start a private dbus-daemon\n");
        return false;
    }
    // The 0 keeps any platform already set in the environment, while the runtime directory is
    // always replaced.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", home_.path().c_str(), 1);
    return true;
}

void PanelBenchSession::installSkin(const char* shipped, const QString& name) {
    const QString product = QString::fromStdString(home_.path()) + QStringLiteral("/skins");
    QDir().mkpath(product);
    QFile::link(QStringLiteral(LUMO_SKINS_SOURCE_DIR) + QLatin1String(shipped),
                product + QLatin1Char('/') + name);
    setenv("LUMO_SKIN_DIRS", qPrintable(product + QLatin1Char(':')), 1);
}

}  // namespace lumo::bench

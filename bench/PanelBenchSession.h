#pragma once

#include <QString>

#include "PrivateBus.h"
#include "TempDir.h"

namespace lumo::bench {

// What a benchmark of the panel runs in: a HOME, a session bus and a runtime directory of its
// own, on Qt's offscreen platform; programs it starts inherit all of it. Made in main() before
// the QApplication.
class PanelBenchSession {
public:
    PanelBenchSession() = default;
    PanelBenchSession(const PanelBenchSession&) = delete;
    PanelBenchSession& operator=(const PanelBenchSession&) = delete;

    // Starts the bus and exports the environment; false, with the reason on standard error,
    // when the bus did not start.
    bool start();
    // Installs the shipped skin `shipped` (a folder of data/skins in the source tree) as the
    // product skin `name`, in a folder of the HOME that becomes the only one the panel reads
    // product skins from.
    void installSkin(const char* shipped, const QString& name);

private:
    lumo::test::TempHome home_;
    lumo::test::PrivateBus bus_;
};

}  // namespace lumo::bench

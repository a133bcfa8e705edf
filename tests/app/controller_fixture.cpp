/*
 * Serve selects the controller from a worker thread, then waits for the service's owner and one
 * visible tray icon.
 */
#include "controller_fixture.h"

#include <thread>

bool ControllerFixture::serve() {
    std::thread engine([this] { ctrl->onIMESelect(true); });
    engine.join();
    return lumo::test::qtWaitUntil(
        [&] { return !owner("com.fcitx_revidada.hotel").isEmpty() && trayIcons() == 1; });
}

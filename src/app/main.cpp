#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QTranslator>

#include <fcitx-utils/utils.h>

#include "CommandLine.h"
#include "GrpcClientNotifyIME.h"
#include "ImeGrpcClientMgrI.h"
#include "MainController.h"
#include "Lumo_Log.h"
#include "QtCompat.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    // Help, the version or a refused option end here, before anything has started.
    const int answered = CommandLine(argc, argv).answer(stdout, stderr);
    if (answered >= 0)
        return answered;

    guardStandardStreams();
    // Whole lines at once, so that printed lines and debug output stay in order in a log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    logInit();
    logQtMessages();

    // The forked copies must not write out again what is still buffered.
    if (DeraraRad* log = DeraraRad_Singleton::logger())
        log->flush();
    std::fflush(stdout);
    std::fflush(stderr);
    fcitx_utils_init_as_daemon();
    // From here on this is the detached process: its pid goes into the lock file.
    if (isRunning() != 0)
        std::exit(1);

    // Qt 5 already reads tr() texts and C strings as UTF-8.
    QTranslator translator;
    loadTranslation(translator);

    QtCompat::followDesktopScale();
    QApplication app(argc, argv);
    app.installTranslator(&translator);
    QApplication::setApplicationName("lumoime-revidada");

    if (!waitForFcitx())
        return -1;

    // Builds the candidate window, the kimpanel agent and the skins; serving starts later,
    // when the engine reports the input method as selected.
    MainController* controller = MainController::self();
    GrpcClientNotifyIME notifyIME(controller);
    GrpcClient::ImeGrpcClientMgrI* engine = GrpcClient::GetImeGrpcClientMgrI();
    engine->GlobalInitalizeGrpc();
    engine->NewGrpcClient("Revidada");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    engine->setNotify(&notifyIME);

    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::exec();

    notifyIME.stop();  // the engine link outlives the controller
    delete controller;
    return 0;
}

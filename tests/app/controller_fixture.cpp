#include "controller_fixture.h"

#include <thread>

bool ControllerFixture::serve() {
    std::thread engine([this] { ctrl->onIMESelect(true); });
    engine.join();
    return lumo::test::qtWaitUntil(
        [&] { return !owner("com.fcitx_revidada.hotel").isEmpty() && trayIcons() == 1; });
}

EngineStandIn::EngineStandIn(MainController* ctrl) : mCtrl(ctrl) {
    QDBusConnection::sessionBus().connect(
        QString(), QString(), QStringLiteral("org.kde.kimpanel.inputmethod"),
        QStringLiteral("UpdateProperty"), this, SLOT(onUpdateProperty(QString)));
}

void EngineStandIn::onUpdateProperty(const QString& prop) {
    if (prop.startsWith(QLatin1String("/Fcitx/im:")) &&
        prop.contains(QLatin1String(":fcitx-lumoime:")))
        mCtrl->onIMESelect(true);
}

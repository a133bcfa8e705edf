#include "engine_standin.h"

#include <QDBusConnection>

#include "MainController.h"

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

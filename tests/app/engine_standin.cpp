#include "engine_standin.h"

#include <QDBusConnection>

#include "MainController.h"

EngineStandIn::EngineStandIn(MainController* ctrl) : mCtrl(ctrl) {
    QDBusConnection::sessionBus().connect(
        QString(), QString(), QStringLiteral("org.kde.kimpanel.inputmethod"),
        QStringLiteral("UpdateProperty"), this, SLOT(onUpdateProperty(QString)));
}

void EngineStandIn::onUpdateProperty(const QString& prop) {
    if (!prop.startsWith(QLatin1String("/Fcitx/im:")))
        return;
    // Selected when the input method becomes this product's, not at every report of it: fcitx5
    // reports it again after every "PanelCreated", which each selection announces.
    const bool ours = prop.contains(QLatin1String(":fcitx-lumoime:"));
    if (ours && !mOurs)
        mCtrl->onIMESelect(true);
    mOurs = ours;
}

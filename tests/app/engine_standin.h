#pragma once

#include <QObject>

class MainController;

// What the engine service does for the panel: when fcitx reports this product's input method as
// current, it reports the panel as selected.
class EngineStandIn : public QObject {
    Q_OBJECT

public:
    explicit EngineStandIn(MainController* ctrl);

public Q_SLOTS:
    void onUpdateProperty(const QString& prop);

private:
    MainController* mCtrl;
};

#pragma once

#include <QObject>
#include <QString>

class MainController;

// Does for the pictures what the engine service does for the panel: when fcitx reports this
// product's input method as current, it tells the controller that it is selected.
class EngineStandIn : public QObject {
    Q_OBJECT

public:
    explicit EngineStandIn(MainController* ctrl);

private Q_SLOTS:
    void onUpdateProperty(const QString& prop);

private:
    MainController* mCtrl;
};

#pragma once

#include <QObject>
#include <QString>

class MainController;

// Does for the pictures what the engine service does for the panel: when the input method fcitx
// reports becomes this product's, it tells the controller that it is selected.
class EngineStandIn : public QObject {
    Q_OBJECT

public:
    explicit EngineStandIn(MainController* ctrl);

private Q_SLOTS:
    void onUpdateProperty(const QString& prop);

private:
    MainController* mCtrl;
    bool mOurs = false;  // the last input method fcitx reported is this product's
};

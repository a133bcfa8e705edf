#pragma once

#include <QObject>

class MainController;

// What the engine service does for the panel: when the input method fcitx reports becomes this
// product's, it reports the panel as selected.
class EngineStandIn : public QObject {
    Q_OBJECT

public:
    explicit EngineStandIn(MainController* ctrl);

public Q_SLOTS:
    void onUpdateProperty(const QString& prop);

private:
    MainController* mCtrl;
    bool mOurs = false;  // the last input method fcitx reported is this product's
};

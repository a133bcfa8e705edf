#pragma once

#include <QDBusAbstractAdaptor>

class MainController;

// The control service "com.fcitx_revidada.hotel" at "/": exactly the controller's slots that
// take plain bus types, each passed straight to the controller. The controller's methods that
// only the scene calls (page turns, candidate choice, the menu) stay off the bus.
class ControlServiceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.fcitx_revidada.hotel")

public:
    explicit ControlServiceAdaptor(MainController* controller);

public slots:
    void onUIConnected();
    void updateSpotLocation(int x, int y);
    void updateSpotRect(int x, int y, int w, int h);
    void showPreedit(bool toShow);
    void showAux(bool toShow);
    void showLookupTable(bool toShow);
    void updateLookupTableCursor(int pos);
    void updatePreeditCaret(int pos);
    void qtDbusSot_restartRevidada();
    void onIMESelect(bool status);

private:
    MainController* mController;
};

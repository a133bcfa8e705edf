/*
 * Forwards every method that arrives on the control bus interface to the MainController method of
 * the same name, with its arguments unchanged. No method returns anything, so bus callers get no
 * result back.
 */
#include "ControlServiceAdaptor.h"

#include "MainController.h"

// The controller becomes the adaptor's QObject parent, so Qt deletes the adaptor with it, and
// mController stays valid as long as the adaptor lives.
ControlServiceAdaptor::ControlServiceAdaptor(MainController* controller)
    : QDBusAbstractAdaptor(controller), mController(controller) {}

void ControlServiceAdaptor::onUIConnected() {
    mController->onUIConnected();
}

void ControlServiceAdaptor::updateSpotLocation(int x, int y) {
    mController->updateSpotLocation(x, y);
}

void ControlServiceAdaptor::updateSpotRect(int x, int y, int w, int h) {
    mController->updateSpotRect(x, y, w, h);
}

void ControlServiceAdaptor::showPreedit(bool toShow) {
    mController->showPreedit(toShow);
}

void ControlServiceAdaptor::showAux(bool toShow) {
    mController->showAux(toShow);
}

void ControlServiceAdaptor::showLookupTable(bool toShow) {
    mController->showLookupTable(toShow);
}

void ControlServiceAdaptor::updateLookupTableCursor(int pos) {
    mController->updateLookupTableCursor(pos);
}

void ControlServiceAdaptor::updatePreeditCaret(int pos) {
    mController->updatePreeditCaret(pos);
}

void ControlServiceAdaptor::qtDbusSot_restartRevidada() {
    mController->qtDbusSot_restartRevidada();
}

// The engine link reaches the same controller method through GrpcClientNotifyIME, so both the bus
// and the engine can switch serving.
void ControlServiceAdaptor::onIMESelect(bool status) {
    mController->onIMESelect(status);
}

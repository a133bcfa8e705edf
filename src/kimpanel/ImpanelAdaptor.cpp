/*
 * Holds no state; construction only switches relaying on.
 */
#include "ImpanelAdaptor.h"

ImpanelAdaptor::ImpanelAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {
    setAutoRelaySignals(true);
}

/*
 * Receives the two impanel2 method calls and hands them unchanged to the owning PanelAgent;
 * PanelCreated2 is relayed from the agent automatically.
 */
#include "Impanel2Adaptor.h"

#include "PanelAgent.h"

Impanel2Adaptor::Impanel2Adaptor(PanelAgent* parent) : QDBusAbstractAdaptor(parent) {
    setAutoRelaySignals(true);
}

PanelAgent* Impanel2Adaptor::agent() const {
    // The constructor accepts only a PanelAgent parent, so this downcast holds.
    return static_cast<PanelAgent*>(parent());
}

void Impanel2Adaptor::SetSpotRect(int x, int y, int w, int h) {
    agent()->SetSpotRect(x, y, w, h);
}

void Impanel2Adaptor::SetLookupTable(const QStringList& label, const QStringList& text,
                                     const QStringList& attr, bool hasPrev, bool hasNext,
                                     int cursor, int layout) {
    agent()->SetLookupTable(label, text, attr, hasPrev, hasNext, cursor, layout);
}

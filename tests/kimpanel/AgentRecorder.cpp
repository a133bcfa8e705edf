/*
 * Turns each signal of a PanelAgent into an Event that holds the signal's name and its arguments
 * as QVariants, appended to events in arrival order, so a test can later ask which signals came
 * and with what. The constructor makes every connection with the recorder as context object, so Qt
 * drops them all when the recorder is destroyed. names, indexOf and first only read the list, and
 * clear empties it between the phases of a test.
 */
#include "AgentRecorder.h"

AgentRecorder::AgentRecorder(PanelAgent* agent) {
    using A = PanelAgent;
    connect(agent, &A::enable, this, [this](bool b) { add("enable", {b}); });
    connect(agent, &A::showPreedit, this, [this](bool b) { add("showPreedit", {b}); });
    connect(agent, &A::showAux, this, [this](bool b) { add("showAux", {b}); });
    connect(agent, &A::showLookupTable, this, [this](bool b) { add("showLookupTable", {b}); });
    connect(agent, &A::updateLookupTableCursor, this,
            [this](int i) { add("updateLookupTableCursor", {i}); });
    connect(agent, &A::updatePreeditCaret, this, [this](int i) { add("updatePreeditCaret", {i}); });
    connect(agent, &A::updateSpotLocation, this, [this](int x, int y) {
        add("updateSpotLocation", {x, y});
    });
    connect(agent, &A::updateSpotRect, this, [this](int x, int y, int w, int h) {
        add("updateSpotRect", {x, y, w, h});
    });
    // Struct-like arguments (lookup tables, attribute lists, properties) are wrapped with
    // QVariant::fromValue, so a test must read them back with value<T>(); bools and ints go into
    // the list directly.
    connect(agent, &A::updateLookupTable, this, [this](const KimpanelLookupTable& t) {
        add("updateLookupTable", {QVariant::fromValue(t)});
    });
    connect(agent, &A::updateLookupTableFull, this,
            [this](const KimpanelLookupTable& t, int cursor, int layout) {
                add("updateLookupTableFull", {QVariant::fromValue(t), cursor, layout});
            });
    connect(agent, &A::updatePreeditText, this,
            [this](const QString& text, const QList<TextAttribute>& attr) {
                add("updatePreeditText", {text, QVariant::fromValue(attr)});
            });
    connect(agent, &A::updateAux, this,
            [this](const QString& text, const QList<TextAttribute>& attr) {
                add("updateAux", {text, QVariant::fromValue(attr)});
            });
    connect(agent, &A::updateProperty, this,
            [this](const KimpanelProperty& p) { add("updateProperty", {QVariant::fromValue(p)}); });
    connect(agent, &A::registerProperties, this, [this](const QList<KimpanelProperty>& l) {
        add("registerProperties", {QVariant::fromValue(l)});
    });
    connect(agent, &A::execDialog, this,
            [this](const KimpanelProperty& p) { add("execDialog", {QVariant::fromValue(p)}); });
    connect(agent, &A::execMenu, this, [this](const QList<KimpanelProperty>& l) {
        add("execMenu", {QVariant::fromValue(l)});
    });
    // This signal has no arguments, so its event carries an empty args list.
    connect(agent, &A::onUIConnected, this, [this] { add("onUIConnected", {}); });
}

// Builds a new list on every call, in the order of events, with repeated names kept.
QStringList AgentRecorder::names() const {
    QStringList out;
    for (const Event& e : events)
        out.append(e.name);
    return out;
}

// Rebuilds the whole name list on each call, so the search is linear in the event count; with
// repeated names the earliest one wins.
int AgentRecorder::indexOf(const QString& name) const {
    return names().indexOf(name);
}

// The pointer points into events, so it may dangle once events changes, through clear or through
// the next recorded signal that appends.
const AgentRecorder::Event* AgentRecorder::first(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &events[i];
}

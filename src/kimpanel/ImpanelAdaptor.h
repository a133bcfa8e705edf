/*
 * Declares org.kde.impanel as signals only, with no methods; the introspection text gives each
 * signal below with the same name and argument type, and a signal added below needs its entry
 * there too to be described on the bus.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QObject>
#include <QString>

// Exports the panel's outgoing signals on "org.kde.impanel". Stateless: every signal of the
// parent with a matching name and signature is relayed to the bus.
class ImpanelAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.impanel")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.impanel\">\n"
                "    <signal name=\"MovePreeditCaret\">\n"
                "      <arg name=\"position\" type=\"i\"/>\n"
                "    </signal>\n"
                "    <signal name=\"SelectCandidate\">\n"
                "      <arg name=\"index\" type=\"i\"/>\n"
                "    </signal>\n"
                "    <signal name=\"LookupTablePageUp\"/>\n"
                "    <signal name=\"LookupTablePageDown\"/>\n"
                "    <signal name=\"TriggerProperty\">\n"
                "      <arg name=\"key\" type=\"s\"/>\n"
                "    </signal>\n"
                "    <signal name=\"PanelCreated\"/>\n"
                "    <signal name=\"Exit\"/>\n"
                "    <signal name=\"ReloadConfig\"/>\n"
                "    <signal name=\"Restart\"/>\n"
                "    <signal name=\"Configure\"/>\n"
                "  </interface>\n")

public:
    explicit ImpanelAdaptor(QObject* parent);
    ~ImpanelAdaptor() override = default;

Q_SIGNALS:
    // Relayed when PanelAgent emits its signal of the same name and signature, e.g. from
    // movePreeditCaret.
    void MovePreeditCaret(int position);
    void SelectCandidate(int index);
    void LookupTablePageUp();
    void LookupTablePageDown();
    // Carries the key in the serving fcitx's naming, as converted by PanelAgent::triggerProperty.
    void TriggerProperty(const QString& key);
    // Emitted by PanelAgent::created together with PanelCreated2 on the other interface.
    void PanelCreated();
    void Exit();
    void ReloadConfig();
    void Restart();
    void Configure();
};

#pragma once

#include <QDBusAbstractAdaptor>
#include <QObject>
#include <QStringList>

class PanelAgent;

// Exports "org.kde.impanel2": the "PanelCreated2" signal and the two methods through which
// the framework pushes the cursor rectangle and full lookup tables. The framework introspects
// this object to decide whether to call the methods, so the introspection text must name them.
class Impanel2Adaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.impanel2")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.impanel2\">\n"
                "    <signal name=\"PanelCreated2\"/>\n"
                "    <method name=\"SetSpotRect\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"w\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"h\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"SetLookupTable\">\n"
                "      <arg name=\"label\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"text\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"attr\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"hasPrev\" type=\"b\" direction=\"in\"/>\n"
                "      <arg name=\"hasNext\" type=\"b\" direction=\"in\"/>\n"
                "      <arg name=\"cursor\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"layout\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "  </interface>\n")

public:
    explicit Impanel2Adaptor(PanelAgent* parent);
    ~Impanel2Adaptor() override = default;

public Q_SLOTS:
    void SetSpotRect(int x, int y, int w, int h);
    void SetLookupTable(const QStringList& label, const QStringList& text, const QStringList& attr,
                        bool hasPrev, bool hasNext, int cursor, int layout);

Q_SIGNALS:
    void PanelCreated2();

private:
    PanelAgent* agent() const;
};

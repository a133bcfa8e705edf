#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The framework's side of the kimpanel protocol, on a session-bus connection of its own, as
// fcitx 4's kimpanel front end behaves: it broadcasts "org.kde.kimpanel.inputmethod" signals
// from "/kimpanel", calls the "org.kde.impanel2" methods on the panel's object, and records
// every "org.kde.impanel" / "org.kde.impanel2" signal the panel sends.
class FcitxPeer : public QObject {
    Q_OBJECT

public:
    explicit FcitxPeer(const QString& connectionName);
    ~FcitxPeer() override;

    bool isConnected() const;
    QString uniqueName() const;
    // Closes the connection, so the bus announces that this peer left.
    void leave();

    void broadcast(const QString& member, const QVariantList& args);
    // Calls a method of the panel's object and waits (running the event loop) for the reply.
    QDBusMessage callPanel(const QString& interface, const QString& method,
                           const QVariantList& args);
    QString introspectPanel();
    bool panelNameOwned() const;
    QString panelNameOwner() const;

    // Signals the panel sent, in arrival order.
    QList<QDBusMessage> received;

private Q_SLOTS:
    void onPanelSignal(const QDBusMessage& msg);

private:
    QString name_;
};

// Fixtures: what Debian's fcitx 4 sends.
namespace fcitx4 {
QStringList registeredProperties();
QString noInputWindowProperty();
QStringList pageLabels();
QStringList pageCandidates();
QStringList pageAttributes();
}  // namespace fcitx4

/*
 * Plays fcitx's side of the kimpanel protocol on a private bus connection. The constructor
 * subscribes to every signal on the two panel interfaces from any sender and path, so received
 * fills as the panel answers, and count and argsOf only filter that list by member name. Method
 * calls go out asynchronously and are waited on with qtWaitUntil, which keeps the event loop
 * turning while the panel replies.
 */
#include "controller_peer.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include "QtWait.h"

namespace {
// Bus name and object path of the panel's methods; broadcast sends from a different path.
const char kPanelService[] = "org.kde.impanel";
const char kPanelPath[] = "/org/kde/impanel";
}  // namespace

ControllerPeer::ControllerPeer(const QString& connectionName)
    : name_(connectionName),
      conn_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    // Empty service, path and member strings match any sender, object and signal on each
    // interface.
    for (const char* iface : {"org.kde.impanel", "org.kde.impanel2"})
        conn_.connect(QString(), QString(), QString::fromLatin1(iface), QString(), this,
                      SLOT(onPanelSignal(QDBusMessage)));
}

ControllerPeer::~ControllerPeer() {
    QDBusConnection::disconnectFromBus(name_);
}

void ControllerPeer::broadcast(const QString& member, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createSignal(
        QStringLiteral("/kimpanel"), QStringLiteral("org.kde.kimpanel.inputmethod"), member);
    msg.setArguments(args);
    conn_.send(msg);
}

bool ControllerPeer::call(const QString& service, const QString& path, const QString& interface,
                          const QString& method, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    // The call itself times out at five seconds and the wait allows six, so a timeout comes back
    // as an error reply before the wait gives up.
    QDBusPendingCall pending = conn_.asyncCall(msg, 5000);
    if (!lumo::test::qtWaitUntil([&] { return pending.isFinished(); }, 6000))
        return false;
    return !pending.isError();
}

bool ControllerPeer::setLookupTable(const QStringList& labels, const QStringList& texts, int cursor,
                                    int layout, bool hasPrev, bool hasNext) {
    // One empty attribute per label, since SetLookupTable takes parallel lists: three labels give
    // three empty attributes.
    QStringList attrs;
    for (int i = 0; i < labels.size(); ++i)
        attrs << QString();
    return call(QString::fromLatin1(kPanelService), QString::fromLatin1(kPanelPath),
                QStringLiteral("org.kde.impanel2"), QStringLiteral("SetLookupTable"),
                {labels, texts, attrs, hasPrev, hasNext, cursor, layout});
}

bool ControllerPeer::setSpotRect(int x, int y, int w, int h) {
    return call(QString::fromLatin1(kPanelService), QString::fromLatin1(kPanelPath),
                QStringLiteral("org.kde.impanel2"), QStringLiteral("SetSpotRect"), {x, y, w, h});
}

QString ControllerPeer::owner(const QString& service) {
    QDBusReply<QString> reply = conn_.interface()->serviceOwner(service);
    // An error reply, as for a name nobody owns, yields an empty string.
    return reply.isValid() ? reply.value() : QString();
}

int ControllerPeer::count(const QString& member) const {
    return argsOf(member).size();
}

QList<QVariantList> ControllerPeer::argsOf(const QString& member) const {
    QList<QVariantList> out;
    // Kept in arrival order, so argsOf(m).at(0) holds the first such signal.
    for (const QDBusMessage& m : received)
        if (m.member() == member)
            out << m.arguments();
    return out;
}

void ControllerPeer::onPanelSignal(const QDBusMessage& msg) {
    received << msg;
}

QStringList tenLabels() {
    QStringList labels;
    // Labels run from "1." to "10."; page() indexes both lists, so it takes at most ten entries.
    for (int i = 1; i <= 10; ++i)
        labels << QStringLiteral("%1.").arg(i);
    return labels;
}

QStringList tenWords() {
    return {QStringLiteral("你好"), QStringLiteral("拟好"), QStringLiteral("泥"),
            QStringLiteral("你"),   QStringLiteral("妮"),   QStringLiteral("呢"),
            QStringLiteral("尼"),   QStringLiteral("逆"),   QStringLiteral("倪浩"),
            QStringLiteral("腻")};
}

/*
 * Plays the framework's end of the kimpanel protocol over a session-bus connection that the
 * constructor opens under a name of its own and leave closes; every other call looks that
 * connection up again by the same name. Panel signals on the impanel interfaces land in
 * onPanelSignal and pile up in received. broadcast sends what fcitx would send, while callPanel,
 * introspectPanel and the name queries talk to the panel's well-known name. The fcitx4 functions
 * only return literal strings that tests feed in.
 */
#include "FcitxPeer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusReply>

#include "QtWait.h"

namespace {
// The well-known name and object path that the panel is expected to own and to export its object
// under.
const QString kPanelService = QStringLiteral("org.kde.impanel");
const QString kPanelPath = QStringLiteral("/org/kde/impanel");

// Every org.kde.impanel signal the peer listens for; PanelCreated2 on org.kde.impanel2 is added
// separately in the constructor.
const char* const kImpanelSignals[] = {
    "SelectCandidate", "LookupTablePageUp", "LookupTablePageDown",
    "TriggerProperty", "Configure",         "Exit",
    "Restart",         "ReloadConfig",      "MovePreeditCaret",
    "PanelCreated"};
}  // namespace

FcitxPeer::FcitxPeer(const QString& connectionName) : name_(connectionName) {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
    // The empty service argument matches these signals from any sender, so a test need not know
    // the panel's unique name beforehand.
    for (const char* member : kImpanelSignals)
        bus.connect(QString(), kPanelPath, QStringLiteral("org.kde.impanel"), QLatin1String(member),
                    this, SLOT(onPanelSignal(QDBusMessage)));
    bus.connect(QString(), kPanelPath, QStringLiteral("org.kde.impanel2"),
                QStringLiteral("PanelCreated2"), this, SLOT(onPanelSignal(QDBusMessage)));
}

FcitxPeer::~FcitxPeer() {
    leave();
}

// The connection is looked up by name, so this returns false after leave has closed it.
bool FcitxPeer::isConnected() const {
    return QDBusConnection(name_).isConnected();
}

QString FcitxPeer::uniqueName() const {
    return QDBusConnection(name_).baseService();
}

// The destructor calls this too, so dropping the peer also makes the bus announce that it left.
void FcitxPeer::leave() {
    QDBusConnection::disconnectFromBus(name_);
}

// The signal has no destination, so every listener on the bus that matches /kimpanel and this
// interface can receive it, the panel included.
void FcitxPeer::broadcast(const QString& member, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createSignal(
        QStringLiteral("/kimpanel"), QStringLiteral("org.kde.kimpanel.inputmethod"), member);
    msg.setArguments(args);
    QDBusConnection(name_).send(msg);
}

QDBusMessage FcitxPeer::callPanel(const QString& interface, const QString& method,
                                  const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(kPanelService, kPanelPath, interface, method);
    msg.setArguments(args);
    // The panel answers from this very thread, so wait with the event loop running.
    QDBusPendingCall pending = QDBusConnection(name_).asyncCall(msg, 5000);
    // The wait of 6000 ms outlasts the 5000 ms call timeout, so the pending call normally
    // finishes, with a reply or a timeout error, before reply() is read.
    lumo::test::qtWaitUntil([&] { return pending.isFinished(); }, 6000);
    return pending.reply();
}

QString FcitxPeer::introspectPanel() {
    const QDBusMessage reply = callPanel(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                         QStringLiteral("Introspect"), {});
    // A reply with no arguments gives an empty string, because value(0) on an empty list is an
    // invalid variant.
    return reply.arguments().value(0).toString();
}

bool FcitxPeer::panelNameOwned() const {
    // QDBusReply::value gives a default value on a failed query, which is false here.
    return QDBusConnection(name_).interface()->isServiceRegistered(kPanelService).value();
}

QString FcitxPeer::panelNameOwner() const {
    return QDBusConnection(name_).interface()->serviceOwner(kPanelService).value();
}

void FcitxPeer::onPanelSignal(const QDBusMessage& msg) {
    received.append(msg);
}

namespace fcitx4 {

QStringList registeredProperties() {
    return {QStringLiteral("/Fcitx/logo:Fcitx:fcitx:Fcitx:menu"),
            QStringLiteral("/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin:menu"),
            QStringLiteral("/Fcitx/fullwidth:Half width Character:fcitx-fullwidth-inactive:"
                           "Toggle Half/Full width Character:"),
            QStringLiteral("/Fcitx/punc:Full width punct:fcitx-punc-active:Toggle Full Width "
                           "Punctuation:"),
            QStringLiteral("/Fcitx/vk:Toggle Virtual Keyboard:fcitx-vk-inactive:Virtual "
                           "Keyboard State:menu")};
}

QString noInputWindowProperty() {
    return QStringLiteral("/Fcitx/im:No input window:fcitx-kbd:No input window:menu");
}

QStringList pageLabels() {
    return {QStringLiteral("1."), QStringLiteral("2."), QStringLiteral("3."), QStringLiteral("4."),
            QStringLiteral("5.")};
}

// Entry i of labels, candidates and attributes describes one candidate of the same page; each
// candidate ends with a space.
QStringList pageCandidates() {
    return {QString::fromUtf8("你好 "), QString::fromUtf8("拟好 "), QString::fromUtf8("你 "),
            QString::fromUtf8("尼 "), QString::fromUtf8("泥 ")};
}

// Empty strings stand for unstyled candidates, one for each of the five labels.
QStringList pageAttributes() {
    return {QString(), QString(), QString(), QString(), QString()};
}

}  // namespace fcitx4

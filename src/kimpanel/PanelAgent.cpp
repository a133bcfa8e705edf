/*
 * Bridges the kimpanel bus protocol and the panel: registerService opens a private session-bus
 * connection, exports this object with both adaptors, tries to own org.kde.impanel and subscribes
 * to the framework's broadcasts, each routed straight to a Qt signal or to a slot that parses it
 * first. User actions leave as the agent's signals, which the adaptors relay to the bus. The agent
 * remembers which fcitx is sending, for property dialects, and which service last registered
 * properties, so that the panel is cleared when that service leaves; unRegisterService undoes
 * registration in full so registerService can run again at once.
 */
#include "PanelAgent.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include "Impanel2Adaptor.h"
#include "ImpanelAdaptor.h"
#include "KimpanelParsers.h"
#include "Lumo_Log.h"

namespace {

// Every method reopens the connection by this name rather than keeping one, so the name alone ties
// registration, unregistration and the pings together.
const QString kConnectionName = QStringLiteral("kimpanel_bus");
const QString kServiceName = QStringLiteral("org.kde.impanel");
const QString kObjectPath = QStringLiteral("/org/kde/impanel");
const QString kInputMethodInterface = QStringLiteral("org.kde.kimpanel.inputmethod");

// The framework's broadcasts, in subscription order, with the agent member each one feeds:
// a Qt signal when the arguments pass through unchanged, a slot when they need parsing.
struct Subscription {
    const char* name;
    // A SIGNAL() or SLOT() string; the same string must be passed to connect and disconnect for
    // the subscription to be dropped.
    const char* member;
};
// One table serves both registerService and unRegisterService, so an entry added here is
// subscribed and unsubscribed alike.
const Subscription kSubscriptions[] = {
    {"Enable", SIGNAL(enable(bool))},
    {"ShowPreedit", SIGNAL(showPreedit(bool))},
    {"ShowAux", SIGNAL(showAux(bool))},
    {"ShowLookupTable", SIGNAL(showLookupTable(bool))},
    {"UpdateLookupTableCursor", SIGNAL(updateLookupTableCursor(int))},
    {"UpdateLookupTable",
     SLOT(UpdateLookupTable(QStringList, QStringList, QStringList, bool, bool))},
    {"UpdatePreeditCaret", SIGNAL(updatePreeditCaret(int))},
    {"UpdatePreeditText", SLOT(UpdatePreeditText(QString, QString))},
    {"UpdateAux", SLOT(UpdateAux(QString, QString))},
    {"UpdateSpotLocation", SIGNAL(updateSpotLocation(int, int))},
    {"UpdateScreen", SLOT(UpdateScreen(int))},
    {"UpdateProperty", SLOT(UpdateProperty(QString))},
    {"RegisterProperties", SLOT(RegisterProperties(QStringList))},
    {"ExecDialog", SLOT(ExecDialog(QString))},
    {"ExecMenu", SLOT(ExecMenu(QStringList))},
};

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// Builds the page behind "UpdateLookupTable" and "SetLookupTable" and logs it for `caller`.
// Lists of unequal length are refused (false), so that the page on show stays.
bool buildLookupTable(const char* caller, const QStringList& labels, const QStringList& candis,
                      const QStringList& attrlists, bool has_prev, bool has_next,
                      KimpanelLookupTable& table) {
    // Any length mismatch refuses the page, even though Args2LookupTable could cope with the
    // shortest list; e.g. 5 labels and 4 candidates emit nothing.
    if (!LookupTableArgsConsistent(labels, candis, attrlists)) {
        LUMO_WARN("%s | unequal lists labels:%d candis:%d attrs:%d, page ignored", caller,
                  static_cast<int>(labels.size()), static_cast<int>(candis.size()),
                  static_cast<int>(attrlists.size()));
        return false;
    }
    QString logstr;
    // `table` is written only on success; callers emit only when this returns true.
    table = Args2LookupTable(labels, candis, attrlists, has_prev, has_next, logstr);
    LUMO_INFO("%s | logstr:%s, ", caller, utf8(logstr).constData());
    return true;
}

}  // namespace

// The adaptors are children of the agent and are exported with it through ExportAdaptors; the
// watcher is its child too and only gets a connection in registerService.
PanelAgent::PanelAgent(QObject* parent)
    : QObject(parent),
      adaptor(new ImpanelAdaptor(this)),
      adaptor2(new Impanel2Adaptor(this)),
      watcher(new QDBusServiceWatcher(this)) {
    LUMO_FUNC_TRACER("PanelAgent::PanelAgent");
    // Registered by name so the records the agent's signals carry can cross queued connections and
    // QVariant.
    qRegisterMetaType<TextAttribute>("TextAttribute");
    qRegisterMetaType<QList<TextAttribute>>("QList<TextAttribute>");
    qRegisterMetaType<KimpanelProperty>("KimpanelProperty");
    qRegisterMetaType<QList<KimpanelProperty>>("QList<KimpanelProperty>");
    qRegisterMetaType<KimpanelLookupTable>("KimpanelLookupTable");
}

PanelAgent::~PanelAgent() {
    LUMO_FUNC_TRACER("PanelAgent::~PanelAgent");
}

void PanelAgent::registerService() {
    // The watcher uses the default session connection, not the private one, and reports only
    // departures.
    watcher->setConnection(QDBusConnection::sessionBus());
    watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);

    // No QDBusConnection is kept as a member: a live reference would keep the connection
    // open after disconnectFromBus and with it the bus name.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    // A failed connection is only logged; the calls below then fail and log in turn.
    if (!bus.isConnected()) {
        LUMO_ERROR("PanelAgent::registerService | no session bus:%s",
                   utf8(bus.lastError().message()).constData());
    }
    // Export is skipped when this object is already at the path, so a repeated registerService
    // does not log a failure.
    if (bus.objectRegisteredAt(kObjectPath) != this &&
        !bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        LUMO_WARN("PanelAgent::registerService | could not export %s",
                  utf8(kObjectPath).constData());
    }
    // Another panel may own the name; the broadcasts still arrive, so carry on.
    if (!bus.registerService(kServiceName)) {
        LUMO_WARN("PanelAgent::registerService | could not own %s", utf8(kServiceName).constData());
    }
    for (const Subscription& sub : kSubscriptions) {
        // Empty service and path match the broadcast from any sender and any object path on the
        // interface.
        bus.connect(QString(), QString(), kInputMethodInterface, QLatin1String(sub.name), this,
                    sub.member);
    }
    // UniqueConnection keeps repeated registerService calls from running serviceUnregistered twice
    // per departure.
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &PanelAgent::serviceUnregistered, Qt::UniqueConnection);
}

void PanelAgent::unRegisterService() {
    LUMO_INFO("PanelAgent::unRegisterService");
    {
        // Give the name and the subscriptions back explicitly before closing: the connection
        // itself is torn down asynchronously, and an immediate registerService must find the
        // name free and no subscription left behind.
        QDBusConnection bus(kConnectionName);
        // A connection already closed has nothing left to give back.
        if (bus.isConnected()) {
            for (const Subscription& sub : kSubscriptions) {
                bus.disconnect(QString(), QString(), kInputMethodInterface, QLatin1String(sub.name),
                               this, sub.member);
            }
            bus.unregisterObject(kObjectPath);
            bus.unregisterService(kServiceName);
        }
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
    // Broadcasts that matched before the subscriptions went are already queued for delivery
    // to this object (as meta-call events). Off the bus they must not reach the panel: it
    // could show a window that nothing would ever hide again.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void PanelAgent::selectCandidate(int idx) {
    LUMO_INFO("PanelAgent::selectCandidate | idx:%d", idx);
    Q_EMIT SelectCandidate(idx);
}

void PanelAgent::lookupTablePageUp() {
    LUMO_INFO("PanelAgent::lookupTablePageUp | ");
    Q_EMIT LookupTablePageUp();
}

void PanelAgent::lookupTablePageDown() {
    LUMO_INFO("PanelAgent::lookupTablePageDown | ");
    Q_EMIT LookupTablePageDown();
}

void PanelAgent::triggerProperty(const QString& key) {
    // Renamed into the current peer's naming: with fcitx5 serving, "/Fcitx/punc" goes out as
    // "/Fcitx/punctuation"; with fcitx 4 the key is unchanged.
    const QString sent = FcitxDialect::peerKey(key, m_peer);
    LUMO_INFO("PanelAgent::triggerProperty | key:%s", utf8(sent).constData());
    Q_EMIT TriggerProperty(sent);
}

QList<KimpanelProperty> PanelAgent::parseProperties(const QStringList& raw, QString& logstr) const {
    QList<KimpanelProperty> props;
    props.reserve(raw.size());
    for (const QString& item : raw) {
        props.append(FcitxDialect::parseProperty(item, m_peer));
        // The log carries each raw wire string, not the parsed record.
        logstr += QStringLiteral("{") + item + QStringLiteral("},");
    }
    return props;
}

void PanelAgent::notePeer() {
    // Direct calls carry no sender and leave the peer as it was.
    if (!calledFromDBus())
        return;
    const QString sender = message().service();
    // The owner lookup is a blocking bus call, so it runs only when the sender's unique name
    // changes.
    if (sender == m_peerSender)
        return;
    m_peerSender = sender;
    const QString fcitx5 = FcitxDialect::fcitx5Service();
    const QString owner = connection().interface()->serviceOwner(fcitx5).value();
    // The sender counts as fcitx5 only when it owns fcitx5's bus name: sender ":1.7" with owner
    // ":1.7" gives Fcitx5; a failed lookup yields an empty owner and gives Fcitx4.
    m_peer = !owner.isEmpty() && owner == sender ? FcitxKind::Fcitx5 : FcitxKind::Fcitx4;
    LUMO_INFO("PanelAgent::notePeer | sender:%s, fcitx5:%d", utf8(sender).constData(),
              m_peer == FcitxKind::Fcitx5 ? 1 : 0);
}

void PanelAgent::movePreeditCaret(int pos) {
    LUMO_INFO("PanelAgent::movePreeditCaret | pos:%d", pos);
    Q_EMIT MovePreeditCaret(pos);
}

void PanelAgent::configure() {
    LUMO_INFO("PanelAgent::configure | ");
    Q_EMIT Configure();
}

void PanelAgent::exit() {
    LUMO_INFO("PanelAgent::exit | ");
    Q_EMIT Exit();
}

void PanelAgent::restart() {
    LUMO_INFO("PanelAgent::restart | ");
    Q_EMIT Restart();
}

// Calls `done` when the Ping below finishes, whether answered, failed or timed out after
// `timeoutMs`; without a connection, at once. Watcher and handler both belong to `context`, so if
// `context` is destroyed first `done` never runs.
void PanelAgent::afterSignalsSent(QObject* context, std::function<void()> done, int timeoutMs) {
    QDBusConnection bus(kConnectionName);
    if (!bus.isConnected()) {
        done();
        return;
    }
    // The daemon answers a call only after everything sent before it on this connection.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(ping, timeoutMs), context);
    connect(call, &QDBusPendingCallWatcher::finished, context,
            [done = std::move(done)](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                done();
            });
}

void PanelAgent::reloadConfig() {
    LUMO_INFO("PanelAgent::reloadConfig | ");
    Q_EMIT ReloadConfig();
}

void PanelAgent::created() {
    LUMO_INFO("PanelAgent::created | ");
    // Announced on both interfaces; each adaptor relays only the signal it declares.
    Q_EMIT PanelCreated();
    Q_EMIT PanelCreated2();
}

// Broadcast form of a page: the cursor arrives separately, through updateLookupTableCursor.
void PanelAgent::UpdateLookupTable(const QStringList& labels, const QStringList& candis,
                                   const QStringList& attrlists, bool has_prev, bool has_next) {
    KimpanelLookupTable table;
    if (buildLookupTable("PanelAgent::UpdateLookupTable", labels, candis, attrlists, has_prev,
                         has_next, table))
        Q_EMIT updateLookupTable(table);
}

// Direct impanel2 call: the page plus its cursor and layout in one message, passed on unchanged.
void PanelAgent::SetLookupTable(const QStringList& labels, const QStringList& candis,
                                const QStringList& attrlists, bool has_prev, bool has_next,
                                int cursor, int layout) {
    KimpanelLookupTable table;
    if (buildLookupTable("PanelAgent::SetLookupTable", labels, candis, attrlists, has_prev,
                         has_next, table))
        Q_EMIT updateLookupTableFull(table, cursor, layout);
}

void PanelAgent::UpdatePreeditText(const QString& text, const QString& attr) {
    LUMO_INFO("PanelAgent::UpdatePreeditText | text:%s, attr:%s", utf8(text).constData(),
              utf8(attr).constData());
    // Attributes are parsed before emission; an empty `attr` gives an empty list.
    Q_EMIT updatePreeditText(text, String2AttrList(attr));
}

void PanelAgent::UpdateAux(const QString& text, const QString& attr) {
    LUMO_INFO("PanelAgent::UpdateAux | text:%s, attr:%s", utf8(text).constData(),
              utf8(attr).constData());
    Q_EMIT updateAux(text, String2AttrList(attr));
}

void PanelAgent::UpdateScreen(int screen_id) {
    // Only logged; no signal follows.
    LUMO_INFO("PanelAgent::UpdateScreen | screen_id:%d", screen_id);
}

void PanelAgent::UpdateProperty(const QString& prop) {
    LUMO_INFO("PanelAgent::UpdateProperty | prop:%s", utf8(prop).constData());
    // notePeer runs before parsing so the property is read in the sender's dialect.
    notePeer();
    Q_EMIT updateProperty(FcitxDialect::parseProperty(prop, m_peer));
}

void PanelAgent::ExecDialog(const QString& prop) {
    LUMO_INFO("PanelAgent::ExecDialog | prop:%s", utf8(prop).constData());
    notePeer();
    Q_EMIT execDialog(FcitxDialect::parseProperty(prop, m_peer));
}

void PanelAgent::ExecMenu(const QStringList& entries) {
    notePeer();
    QString logstr;
    const QList<KimpanelProperty> props = parseProperties(entries, logstr);
    LUMO_INFO("PanelAgent::ExecMenu | entries:%s", utf8(logstr).constData());
    Q_EMIT execMenu(props);
}

void PanelAgent::RegisterProperties(const QStringList& props) {
    // Empty when called directly, which drops the watch on the previous service and watches none.
    const QString service = calledFromDBus() ? message().service() : QString();
    LUMO_INFO("PanelAgent::RegisterProperties | service:%s, m_currentService:%s",
              utf8(service).constData(), utf8(m_currentService).constData());
    notePeer();
    bool senderGone = false;
    // A new sender moves the watch from the old service to the new one.
    if (service != m_currentService) {
        if (!m_currentService.isEmpty())
            watcher->removeWatchedService(m_currentService);
        m_currentService = service;
        if (!m_currentService.isEmpty()) {
            watcher->addWatchedService(m_currentService);
            // A sender that left before this delivery left before the watch existed, and its
            // departure will never be announced again. Asked on the watcher's own connection,
            // the answer comes after the watch is in force, so no departure falls in between.
            senderGone =
                !watcher->connection().interface()->isServiceRegistered(m_currentService).value();
        }
    }
    // An identical list is not parsed or emitted again; onUIConnected below still fires on every
    // call.
    if (props != cached_props) {
        cached_props = props;
        QString logstr;
        const QList<KimpanelProperty> parsed = parseProperties(props, logstr);
        LUMO_DEBUG("PanelAgent::RegisterProperties | props:%s", utf8(logstr).constData());
        Q_EMIT registerProperties(parsed);
    }
    Q_EMIT onUIConnected();
    if (senderGone) {
        LUMO_WARN("PanelAgent::RegisterProperties | service:%s already left the bus",
                  utf8(service).constData());
        clearAfterDeliveriesFrom(service);
    }
}

void PanelAgent::clearAfterDeliveriesFrom(const QString& service) {
    QDBusConnection bus(kConnectionName);
    // Off the bus nothing more can arrive, so the panel is cleared at once.
    if (!bus.isConnected()) {
        serviceUnregistered(service);
        return;
    }
    // Whatever the sender broadcast before it left is queued on this connection ahead of the
    // answer to a call made now; clearing on that answer leaves nothing behind to show the
    // window again.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    // The reply's content is ignored; only its arrival matters. The watcher is the agent's child,
    // so the clear is dropped if the agent goes first.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(QDBusMessage(ping) << service), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, service](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                serviceUnregistered(service);
            });
}

void PanelAgent::SetSpotRect(int x, int y, int w, int h) {
    LUMO_INFO("PanelAgent::SetSpotRect | x:%d, y:%d, w:%d, h:%d", x, y, w, h);
    Q_EMIT updateSpotRect(x, y, w, h);
}

void PanelAgent::serviceUnregistered(const QString& service) {
    LUMO_FUNC_TRACER("PanelAgent::serviceUnregistered");
    LUMO_INFO("PanelAgent::serviceUnregistered | service:%s, m_currentService:%s",
              utf8(service).constData(), utf8(m_currentService).constData());
    // Only the service that last registered properties clears the panel; others, or a repeat after
    // clearing, are ignored.
    if (m_currentService.isEmpty() || service != m_currentService)
        return;
    // Nothing is watched until the next RegisterProperties names a service.
    watcher->setWatchedServices(QStringList());
    // An emptied cache makes the next list, even an identical one, emit again.
    cached_props.clear();
    m_currentService.clear();
    // All three windows are hidden and an empty property list is sent, so the panel shows no state
    // of the departed service.
    Q_EMIT showAux(false);
    Q_EMIT showPreedit(false);
    Q_EMIT showLookupTable(false);
    Q_EMIT registerProperties(QList<KimpanelProperty>());
}

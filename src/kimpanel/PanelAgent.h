#pragma once

#include <QDBusContext>
#include <functional>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "FcitxDialect.h"
#include "KimpanelLookupTable.h"
#include "KimpanelProperty.h"
#include "TextAttribute.h"

class ImpanelAdaptor;
class Impanel2Adaptor;
class QDBusServiceWatcher;

// The panel's end of the kimpanel protocol. While registered it owns "org.kde.impanel" on its
// own session-bus connection, turns the framework's "org.kde.kimpanel.inputmethod" broadcasts
// into Qt signals carrying parsed records, and sends the user's actions back as signals on
// "org.kde.impanel" / "org.kde.impanel2". It also follows the process that registered the
// properties and clears the panel when that process leaves the bus.
class PanelAgent : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    explicit PanelAgent(QObject* parent = nullptr);
    ~PanelAgent() override;

    void registerService();
    void unRegisterService();

    void selectCandidate(int idx);
    void lookupTablePageUp();
    void lookupTablePageDown();
    void triggerProperty(const QString& key);
    void movePreeditCaret(int pos);
    void configure();
    void exit();
    void restart();
    // Calls `done` on this thread once every signal sent so far has reached the bus daemon
    // (or after `timeoutMs`, or at once off the bus). The signals leave through the
    // connection's own thread, so a process that ends right after sending may lose them.
    void afterSignalsSent(QObject* context, std::function<void()> done, int timeoutMs);
    void reloadConfig();
    void created();

    // The fcitx whose properties the agent relayed last, told by the bus names their sender
    // owns. Properties reach the panel in its own keys; triggers leave in the peer's.
    FcitxKind peer() const { return m_peer; }

public Q_SLOTS:
    // Incoming "org.kde.kimpanel.inputmethod" signals that need parsing.
    void UpdateLookupTable(const QStringList& labels, const QStringList& candis,
                           const QStringList& attrlists, bool has_prev, bool has_next);
    void UpdatePreeditText(const QString& text, const QString& attr);
    void UpdateAux(const QString& text, const QString& attr);
    void UpdateScreen(int screen_id);
    void UpdateProperty(const QString& prop);
    void RegisterProperties(const QStringList& props);
    void ExecDialog(const QString& prop);
    void ExecMenu(const QStringList& entries);

    // Methods of "org.kde.impanel2", reached through Impanel2Adaptor.
    void SetSpotRect(int x, int y, int w, int h);
    void SetLookupTable(const QStringList& labels, const QStringList& candis,
                        const QStringList& attrlists, bool has_prev, bool has_next, int cursor,
                        int layout);

    void serviceUnregistered(const QString& service);

Q_SIGNALS:
    // Towards the panel.
    void enable(bool to_enable);
    void showPreedit(bool to_show);
    void showAux(bool to_show);
    void showLookupTable(bool to_show);
    void updateLookupTableCursor(int pos);
    void updatePreeditCaret(int pos);
    void updateSpotLocation(int x, int y);
    void updateSpotRect(int x, int y, int w, int h);
    void updateLookupTable(const KimpanelLookupTable& lookup_table);
    void updateLookupTableFull(const KimpanelLookupTable& lookup_table, int cursor, int layout);
    void updatePreeditText(const QString& text, const QList<TextAttribute>& attr);
    void updateAux(const QString& text, const QList<TextAttribute>& attr);
    void updateProperty(const KimpanelProperty& prop);
    void registerProperties(const QList<KimpanelProperty>& props);
    void execDialog(const KimpanelProperty& prop);
    void execMenu(const QList<KimpanelProperty>& prop_list);
    void onUIConnected();

    // Towards the framework; relayed to the bus by the adaptors.
    void MovePreeditCaret(int position);
    void SelectCandidate(int index);
    void LookupTablePageUp();
    void LookupTablePageDown();
    void TriggerProperty(const QString& key);
    void PanelCreated();
    void Exit();
    void ReloadConfig();
    void Restart();
    void Configure();
    void PanelCreated2();

private:
    // Clears the panel for `service`, which has left the bus, once every signal it sent before
    // leaving has been delivered.
    void clearAfterDeliveriesFrom(const QString& service);
    // Finds out which fcitx sent the bus message being handled, once per sender.
    void notePeer();
    QList<KimpanelProperty> parseProperties(const QStringList& raw, QString& logstr) const;

    QString m_currentService;
    QString m_peerSender;
    FcitxKind m_peer = FcitxKind::Fcitx4;
    QStringList cached_props;
    ImpanelAdaptor* adaptor;
    Impanel2Adaptor* adaptor2;
    QDBusServiceWatcher* watcher;
};

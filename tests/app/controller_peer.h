#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Stands in for fcitx on a bus connection of its own: broadcasts the kimpanel input-method
// signals from "/kimpanel", calls the panel's "org.kde.impanel2" methods, and records every
// signal the panel sends on "org.kde.impanel" and "org.kde.impanel2".
class ControllerPeer : public QObject {
    Q_OBJECT

public:
    explicit ControllerPeer(const QString& connectionName = QStringLiteral("fcitx_peer"));
    ~ControllerPeer() override;

    QDBusConnection& connection() { return conn_; }
    void broadcast(const QString& member, const QVariantList& args = {});
    // Calls a method without blocking the event loop the panel needs; false on an error reply
    // or when no reply came within five seconds.
    bool call(const QString& service, const QString& path, const QString& interface,
              const QString& method, const QVariantList& args = {});
    bool setLookupTable(const QStringList& labels, const QStringList& texts, int cursor, int layout,
                        bool hasPrev = false, bool hasNext = false);
    bool setSpotRect(int x, int y, int w, int h);
    // Unique name of the owner of `service`, empty when nobody owns it.
    QString owner(const QString& service);
    // How many signals called `member` arrived so far.
    int count(const QString& member) const;
    QList<QVariantList> argsOf(const QString& member) const;

    QList<QDBusMessage> received;

private Q_SLOTS:
    void onPanelSignal(const QDBusMessage& msg);

private:
    QString name_;
    QDBusConnection conn_;
};

// Ten candidates "1." .. "10." with CJK words, the page the pictures and benchmarks show.
QStringList tenLabels();
QStringList tenWords();

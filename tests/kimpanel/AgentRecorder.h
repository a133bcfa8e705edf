#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "PanelAgent.h"

// Records, in order, every signal the agent gives the rest of the panel.
class AgentRecorder : public QObject {
    Q_OBJECT

public:
    struct Event {
        QString name;
        QVariantList args;
    };

    explicit AgentRecorder(PanelAgent* agent);

    QStringList names() const;
    // Index of the first event of that name, or -1.
    int indexOf(const QString& name) const;
    const Event* first(const QString& name) const;
    void clear() { events.clear(); }

    QList<Event> events;

private:
    void add(const QString& name, QVariantList args) { events.append({name, std::move(args)}); }
};

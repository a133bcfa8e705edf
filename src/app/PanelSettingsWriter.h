#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>

// Values for the panel's settings file, written out a moment after they are set rather than at
// once. Saving replaces the file atomically and syncs it to disk, which on a busy machine takes
// tens of milliseconds; a skin pick repaints the window first and the file follows. Values set
// in quick succession go out in one write. A crash before the write loses only what was set
// since; the file itself is never left half written. Whatever ends the process without
// returning through the event loop calls flush() first; destruction flushes too.
class PanelSettingsWriter : public QObject {
    Q_OBJECT

public:
    // Long enough for the window to have rendered the new skin, short enough that nothing but
    // a crash or a kill in the same instant can come between a pick and its write.
    static constexpr int kWriteDelayMs = 200;

    explicit PanelSettingsWriter(QObject* parent = nullptr);
    ~PanelSettingsWriter() override;

    // `key` in the group "base"; a later value of the same key replaces the waiting one.
    void setValue(const QString& key, const QVariant& value);

public slots:
    // Writes what is waiting, now. A file that cannot be written is logged; the values are not
    // kept for another try.
    void flush();

private:
    QTimer mTimer;
    QVector<QPair<QString, QVariant>> mPending;  // in the order first set
};

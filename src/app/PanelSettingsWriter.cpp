#include "PanelSettingsWriter.h"

#include <QStringList>
#include <algorithm>

#include "Lumo_Log.h"
#include "PanelSettings.h"

PanelSettingsWriter::PanelSettingsWriter(QObject* parent) : QObject(parent) {
    mTimer.setSingleShot(true);
    mTimer.setInterval(kWriteDelayMs);
    connect(&mTimer, &QTimer::timeout, this, &PanelSettingsWriter::flush);
}

PanelSettingsWriter::~PanelSettingsWriter() {
    flush();
}

void PanelSettingsWriter::setValue(const QString& key, const QVariant& value) {
    auto it = std::find_if(mPending.begin(), mPending.end(),
                           [&](const QPair<QString, QVariant>& p) { return p.first == key; });
    if (it != mPending.end())
        it->second = value;
    else
        mPending.append({key, value});
    // Not restarted by later values: a stream of them must not put the write off for ever.
    if (!mTimer.isActive())
        mTimer.start();
}

void PanelSettingsWriter::flush() {
    mTimer.stop();
    if (mPending.isEmpty())
        return;
    PanelSettings settings;
    QStringList keys;
    for (const auto& p : mPending) {
        settings->setValue(p.first, p.second);
        keys << p.first;
    }
    mPending.clear();
    settings->sync();
    if (settings->status() != QSettings::NoError)
        LUMO_WARN(
            "PanelSettingsWriter::flush | cannot save %s in %s: the choice holds until the "
            "panel ends",
            qUtf8Printable(keys.join(QStringLiteral(", "))), qUtf8Printable(settings->fileName()));
}

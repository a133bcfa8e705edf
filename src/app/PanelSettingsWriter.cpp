#include "PanelSettingsWriter.h"

#include <QFileInfo>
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
    const QSettings::Status status = settings->status();
    if (status == QSettings::NoError)
        return;
    // A file that did not read cleanly (damaged text) is reported as a format error, and Qt
    // still rewrites it with the new values; a failed write after such a read is not reported
    // at all, so whether it could be written is asked of the file itself.
    const QFileInfo file(settings->fileName());
    const bool written = status == QSettings::FormatError && file.isFile() && file.isWritable() &&
                         QFileInfo(file.absolutePath()).isWritable();
    if (written) {
        LUMO_WARN("PanelSettingsWriter::flush | %s did not read cleanly; %s saved all the same",
                  qUtf8Printable(settings->fileName()),
                  qUtf8Printable(keys.join(QStringLiteral(", "))));
    } else {
        LUMO_WARN(
            "PanelSettingsWriter::flush | cannot save %s in %s: the choice holds until the "
            "panel ends",
            qUtf8Printable(keys.join(QStringLiteral(", "))), qUtf8Printable(settings->fileName()));
    }
}

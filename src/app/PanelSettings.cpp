/*
 * Each instance opens the settings file afresh for one use, as loadCfg() and
 * PanelSettingsWriter::flush() each build their own.
 */
#include "PanelSettings.h"

#include "QtCompat.h"

PanelSettings::PanelSettings()
    : mSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("lumoime-revidada"),
                QStringLiteral("main")) {
    QtCompat::useUtf8(mSettings);
    mSettings.beginGroup(QStringLiteral("base"));
}

#pragma once

#include <QSettings>

// The panel's own settings file (user scope, native format: an INI file on Linux), opened on
// its group "base".
class PanelSettings {
public:
    PanelSettings();
    QSettings* operator->() { return &mSettings; }

private:
    QSettings mSettings;
};

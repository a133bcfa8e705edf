#pragma once
// Process start-up helpers: the installed locations, the per-display single-instance lock,
// the process log, and the wait for fcitx on the session bus.

#include <string>

#include "InstalledPaths.h"

class QTranslator;

// Takes the lock of this X display, writing its path into the installed paths' shared buffer.
// 0 when this process now holds it (the lock file stays open until the process ends); -1 after
// printing why not.
int isRunning();

// -1 without a session bus, 1 while neither fcitx 4's bus name for this display nor fcitx5's
// has an owner, 0 when one of them has.
int fcitxIsNotRunning();

// Makes the inherited standard streams safe to write to: a write to a pipe without reader
// fails instead of ending the process, and a closed descriptor is held by /dev/null so that no
// file opened later takes its place.
void guardStandardStreams();

// Opens the process log under $HOME/.cache/orvane/ime (under the start directory when HOME is
// not set, so that it stays put once the process has detached). Always 0.
int logInit();

// Qt's warnings, critical and fatal messages (an X display that cannot be reached, an image the
// scene cannot decode) go to the process log as well as to standard error, where every Qt
// message still goes; a desktop's autostart usually throws standard error away.
void logQtMessages();

// `first` and `second` joined by exactly one "/"; empty when longer than the path limit.
std::string joinLogPath(const std::string& first, const std::string& second);

// Loads the Chinese translation into `translator` when the system locale is zh_CN.
void loadTranslation(QTranslator& translator);

// Checks for fcitx up to ten times, one second apart; true as soon as it is there.
bool waitForFcitx();

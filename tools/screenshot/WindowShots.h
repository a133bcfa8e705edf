#pragma once

#include <QString>

class MainController;

// Pictures of the windows around the candidate window, taken on the X server the tool runs on:
// the status bar in each of its state pairs, its menu open, the voice window idle and
// recognising, the voice limit notice, the about window, the busy indicator of an upload, the
// confirmation box and, when a tray host runs, the tray menu open. Returns the number of pictures that could not be written.
int shootWindows(MainController* ctrl, const QString& outDir);

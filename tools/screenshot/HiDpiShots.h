#pragma once
// Pictures of the candidate window and the status bar as they are on the screen, in device
// pixels: at the desktop's scale (Xft.dpi, see take-hidpi-screenshots) each window's own pixels
// read back from the X server.

#include <QString>

class MainController;
class TopLevel;

// Writes candidate-<label>.png and statusbar-<label>.png into `outDir`; the number of pictures
// that could not be taken.
int shootHiDpi(MainController* ctrl, TopLevel* top, const QString& outDir, const QString& label);

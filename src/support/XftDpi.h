#pragma once
// The scale an X11 desktop announces: the Xft.dpi resource that GNOME, KDE, Xfce and Cinnamon
// set in the root window's RESOURCE_MANAGER property (144 for 1.5x, 192 for 2x).

#include <string>

// The Xft.dpi value of `resources` (the property's text, one "name:\tvalue" per line), or 0
// when there is none or it is not a positive whole number, as the X toolkits read it.
int xftDpiOf(const std::string& resources);

// Xft.dpi of the X display in DISPLAY; 0 without one, or when it cannot be reached. Opens and
// closes a connection of its own, so it can be asked before the application object exists.
int desktopXftDpi();

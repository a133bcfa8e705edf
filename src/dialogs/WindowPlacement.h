#pragma once

class QWidget;

namespace ORVANE {

// Centres the window, at its current size, on the available area of the default screen (the
// desktop minus panels).
void centreOnScreen(QWidget* window);

}  // namespace ORVANE

#pragma once

#include <QObject>

class QScreen;
class QWidget;

// Brings a window that bypasses the window manager back inside the nearest screen's available
// area whenever a screen is added, removed or changes its size or work area: a removed monitor
// or a lowered resolution would otherwise strand it off screen until the panel restarts.
class ScreenRefit : public QObject {
    Q_OBJECT

public:
    // Becomes a child of `window`.
    explicit ScreenRefit(QWidget* window);

private:
    void follow(QScreen* screen);
    void refitSoon();

    QWidget* mWindow;
};

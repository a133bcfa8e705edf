#pragma once

#include <QObject>

class QWidget;

// Keeps a pop-up menu inside the available area of the screen under the pointer each time it
// is shown or changes size. Qt places a pop-up once, when it opens; a menu whose entries
// arrive while it is open (the framework answers the panel's request later) grows past the
// screen's edge unless it is placed again.
class MenuScreenFit : public QObject {
    Q_OBJECT

public:
    // Becomes a child of `menu` and watches it.
    explicit MenuScreenFit(QWidget* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mMenu;
};

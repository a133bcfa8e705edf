#pragma once

#include <QRect>
#include <QWidget>

// A plain desktop with a text editor on it and a caret at the spot, so the pictures show the
// candidate window where a user meets it.
class Backdrop : public QWidget {
public:
    Backdrop();
    void setCaret(const QRect& caret);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRect mCaret;
};

#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// A translucent busy indicator: an animated image in a small frameless window.
class WaitWidget : public QWidget {
    Q_OBJECT

public:
    explicit WaitWidget(QWidget* parent = nullptr);
    // Shows `animation`, an image file, instead of the product skin's own.
    WaitWidget(QWidget* parent, const QString& animation);
    ~WaitWidget() override;

    // Starts the animation, centres the window and shows it.
    void showPos();
    // Stops the animation if it runs and clears the label.
    void stopWidget();

    QMovie* movie() const { return mMovie; }
    QLabel* label() const { return mLabel; }

private:
    QMovie* mMovie;  // child of this widget
    QLabel* mLabel;  // child of this widget
};

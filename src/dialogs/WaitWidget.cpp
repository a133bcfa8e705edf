/*
 * Shows an image animation in an 84-pixel square, translucent, frameless window kept on top.
 * showPos and stopWidget work as a pair: stopWidget clears the label, which also removes the movie
 * from it, so showPos sets the movie again before starting it.
 */
#include "WaitWidget.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

#include "OrvaneCommon.h"
#include "WindowPlacement.h"
#include "ScaledImage.h"

namespace {
constexpr int kSide = 84;
}

WaitWidget::WaitWidget(QWidget* parent)
    : WaitWidget(parent, ORVANE::iconPath(QStringLiteral("logining.gif"))) {}

WaitWidget::WaitWidget(QWidget* parent, const QString& animation)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::Dialog),
      mMovie(new QMovie(ORVANE::scaledImageFile(animation), QByteArray(), this)),
      mLabel(new QLabel(this)) {
    setWindowOpacity(0.7);
    resize(kSide, kSide);
    // The label fills the window and keeps the animation in its centre.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLabel);
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setMovie(mMovie);
}

WaitWidget::~WaitWidget() {
    mMovie->stop();
}

void WaitWidget::showPos() {
    // This is needed after stopWidget, whose clear() detaches the movie from the label; without it
    // the label would stay blank on the next show.
    mLabel->setMovie(mMovie);
    mMovie->start();
    ORVANE::centreOnScreen(this);
    show();
}

void WaitWidget::stopWidget() {
    if (mMovie->state() == QMovie::Running)
        mMovie->stop();
    mLabel->clear();
}

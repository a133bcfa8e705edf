/*
 * A frameless, topmost modal confirmation box built from a generated form. It shows a warning icon
 * and the message text, and it closes when its button is released.
 */
#include "SureDialog.h"

#include "OrvaneCommon.h"
#include "WindowPlacement.h"
#include "ui_SureDialog.h"

SureDialog::SureDialog(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::Dialog),
      ui(std::make_unique<Ui::SureDialog>()) {
    ui->setupUi(this);
    // The 10-pixel font is set on the dialog, so child widgets without a font of their own inherit
    // it.
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);
    ui->label_2->setStyleSheet(
        QStringLiteral("border-image: url(%1);").arg(ORVANE::iconPath(QStringLiteral("warn.png"))));
}

SureDialog::~SureDialog() = default;

void SureDialog::setTipMessage(const QString& text) {
    ui->label_3->setText(text);
}

QString SureDialog::tipMessage() const {
    return ui->label_3->text();
}

void SureDialog::showPos() {
    // It is centred by hand because a window that bypasses the window manager gets no placement
    // from it.
    ORVANE::centreOnScreen(this);
    exec();
}

// Confirming on release rather than on click means the press and release must both land on the
// button.
void SureDialog::on_pushButton_2_released() {
    accept();
}

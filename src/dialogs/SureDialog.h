#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class SureDialog;
}

// A modal message box with one confirm button. Made on the caller's stack for each message.
class SureDialog : public QDialog {
    Q_OBJECT

public:
    explicit SureDialog(QWidget* parent = nullptr);
    ~SureDialog() override;

    // The message, as rich text.
    void setTipMessage(const QString& text);
    QString tipMessage() const;
    // Centres the box and runs it modally until it is confirmed.
    void showPos();

private slots:
    void on_pushButton_2_released();

private:
    std::unique_ptr<Ui::SureDialog> ui;
};

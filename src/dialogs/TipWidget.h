#pragma once

#include <QWidget>

class ProgramLauncher;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The notice that voice input reached its daily limit, with a button that starts the settings
// tool's login. Lives as long as the voice window; hidden and shown again any number of times.
class TipWidget : public QWidget {
    Q_OBJECT

public:
    explicit TipWidget(QWidget* parent = nullptr);
    ~TipWidget() override;

    // Shows the notice where it is (centred at construction, or where the user dragged it).
    void showPos();
    ProgramLauncher* loginLauncher() const { return m_loginProcess; }

public slots:
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();

protected:
    // The closed hand while the left button holds the notice; the drag itself is a filter's.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void initalizeControls();
    void clearLayout();

    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QPushButton* pushButton = nullptr;
    ProgramLauncher* m_loginProcess;  // child; deleted (and its login ended) in the destructor
};

#pragma once

#include <QMenu>

namespace ORVANE1 {

// A menu that reports when the mouse leaves it and never takes double clicks as picks.
class QZkCMenu : public QMenu {
    Q_OBJECT

public:
    explicit QZkCMenu(QWidget* parent = nullptr);
    QZkCMenu(const QString& title, QWidget* parent = nullptr);

signals:
    void ZkLeaveEvent(QEvent* event);

protected:
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace ORVANE1

namespace ORVANE {
using ORVANE1::QZkCMenu;
}

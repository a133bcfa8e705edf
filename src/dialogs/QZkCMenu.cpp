#include "QZkCMenu.h"

#include <QMouseEvent>

namespace ORVANE1 {

QZkCMenu::QZkCMenu(QWidget* parent) : QMenu(parent) {}

QZkCMenu::QZkCMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

void QZkCMenu::leaveEvent(QEvent* event) {
    emit ZkLeaveEvent(event);
    QMenu::leaveEvent(event);
}

void QZkCMenu::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click would otherwise pick the entry a second time.
    if (event->button() == Qt::RightButton)
        event->ignore();
}

}  // namespace ORVANE1

#pragma once

#include <QObject>
#include <QRunnable>

// A pool task that only says it ran: the feedback dialog starts its upload from the queued
// delivery of finished(), after the click that submitted has been handled.
class MyRunning : public QObject, public QRunnable {
    Q_OBJECT

public:
    MyRunning() = default;
    void run() override;

signals:
    void finished();
};

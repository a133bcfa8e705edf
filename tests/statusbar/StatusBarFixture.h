#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QMap>
#include <QStringList>
#include <string>

#include "OrvaneCommon.h"
#include "PanelAgent.h"
#include "QtWait.h"
#include "controller_peer.h"
#include "zkstatusdialog.h"

// Plays fcitx's part for the status bar's toggles: each trigger of a known property flips its
// label and registers the whole property list again, as fcitx does.
class TogglingFcitx : public QObject {
    Q_OBJECT

public:
    explicit TogglingFcitx(ControllerPeer& peer);
    // The label each key now has; registered in full after every trigger.
    QMap<QString, QString> labels;
    QStringList triggers;
    void registerAll();

public Q_SLOTS:
    void onTrigger(const QString& key);

private:
    ControllerPeer& peer_;
};

// A status bar with the kimpanel agent on the private bus and a peer that plays fcitx.
class StatusBarFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QPushButton* button(const char* name) const;
    QString image(const char* name) const;
    // The registration of one property, as fcitx sends it on the bus.
    void registerOne(const QString& key, const QString& label);
    // One registration of these property strings ("key:label:icon:tip:").
    void registerWires(const QStringList& wires);
    // A registration of every property the bar's buttons and menu stand for.
    void registerEveryControl();
    // The triggers the panel sent so far.
    QStringList triggers() const;
    bool waitForTriggers(int n) const;
    void click(QWidget* w);

    ControllerPeer peer;
    PanelAgent* agent = nullptr;
    zkstatusdialog* bar = nullptr;
};

// (key, label) as the bus carries it: "key:label:icon:tip:state".
QString wireProperty(const QString& key, const QString& label);

// Opens the process log at `level` ("warning", "info", ...) into a fresh directory; the file's
// text is read back with text().
class TestLog {
public:
    explicit TestLog(const char* level);
    ~TestLog();
    std::string text() const;

private:
    std::string dir_;
};

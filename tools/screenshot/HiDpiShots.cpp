/*
 * Drives the controller through a pinyin composition and grabs the candidate window and a new
 * status bar from the X server at device resolution. shootHiDpi sets the spot, preedit and a
 * five-entry table, lets events run, then hands each window to save, which prints logical size,
 * grabbed size and screen scale.
 */
#include "HiDpiShots.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "KimpanelLookupTable.h"
#include "MainController.h"
#include "Settle.h"
#include "TopLevel.h"
#include "zkstatusdialog.h"

namespace {

KimpanelLookupTable fiveCandidates() {
    const QStringList words = {QStringLiteral("你好"), QStringLiteral("拟好"), QStringLiteral("你"),
                               QStringLiteral("泥"), QStringLiteral("妮")};
    KimpanelLookupTable table;
    // Labels count from 1, so the entries read 1. through 5.
    for (int i = 0; i < words.size(); ++i)
        table.entries << KimpanelLookupTable::Entry{
            QStringLiteral("%1.").arg(i + 1), words.at(i), {}};
    return table;
}

// The window's own pixels as the X server has them.
bool save(const QWidget& w, const QString& file) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Grabbing by window id returns device pixels, so at scale 2 a 300x100 window yields 600x200.
    const QPixmap pic = screen->grabWindow(w.winId());
    const bool ok = pic.save(file);
    std::printf("%s %s: %dx%d logical, %dx%d on the screen (scale %.2f)\n", ok ? "wrote" : "FAILED",
                qPrintable(file), w.width(), w.height(), pic.width(), pic.height(),
                screen->devicePixelRatio());
    return ok;
}

}  // namespace

int shootHiDpi(MainController* ctrl, TopLevel* top, const QString& outDir, const QString& label) {
    // The spot is at (400,300), 2 wide and 22 high.
    ctrl->updateSpotRect(400, 300, 2, 22);
    ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
    // Caret 6 sits after the six characters of ni'hao.
    ctrl->updatePreeditCaret(6);
    ctrl->showPreedit(true);
    // Highlights the first entry with layout 2, which is horizontal in main.cpp's shot table.
    ctrl->updateLookupTableFull(fiveCandidates(), 0, 2);
    ctrl->showLookupTable(true);
    zkstatusdialog bar(nullptr);
    bar.show();
    // Waits 800 ms so both windows map and paint before the grabs.
    settle(800);
    int failures = 0;
    // Each failed save adds one, so the result is 0, 1 or 2.
    failures += save(*top, outDir + QStringLiteral("/candidate-%1.png").arg(label)) ? 0 : 1;
    failures += save(bar, outDir + QStringLiteral("/statusbar-%1.png").arg(label)) ? 0 : 1;
    return failures;
}

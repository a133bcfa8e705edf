// Takes pictures of the candidate window with a ten-candidate page, horizontal and vertical,
// near the middle and near the bottom of the screen. Needs an X server (see take-screenshots).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "Backdrop.h"
#include "DemoSkin.h"
#include "KimpanelLookupTable.h"
#include "MainController.h"
#include "TopLevel.h"

namespace {

KimpanelLookupTable tenCandidates() {
    const QStringList words = {
        QStringLiteral("你好"), QStringLiteral("拟好"), QStringLiteral("你"), QStringLiteral("泥"),
        QStringLiteral("妮"),   QStringLiteral("呢"),   QStringLiteral("尼"), QStringLiteral("逆"),
        QStringLiteral("倪浩"), QStringLiteral("腻")};
    KimpanelLookupTable table;
    for (int i = 0; i < words.size(); ++i)
        table.entries << KimpanelLookupTable::Entry{
            QStringLiteral("%1.").arg((i + 1) % 10), words.at(i), {}};
    table.has_prev = false;
    table.has_next = true;
    return table;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

TopLevel* findTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TopLevel*>(w))
            return t;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outDir);

    MainController* ctrl = MainController::self();
    ctrl->setLumoSkinBase(makeDemoSkin(), 0);
    TopLevel* top = findTopLevel();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();

    Backdrop backdrop;
    backdrop.setGeometry(area);
    backdrop.show();

    struct Shot {
        const char* name;
        int layout;  // 1 vertical, 2 horizontal
        QRect spot;
    };
    const Shot shots[] = {
        {"candidate-horizontal", 2, QRect(area.center().x() - 200, area.center().y(), 2, 22)},
        {"candidate-vertical", 1, QRect(area.center().x() - 200, area.center().y(), 2, 22)},
        {"candidate-horizontal-bottom", 2,
         QRect(area.center().x() - 200, area.bottom() - 40, 2, 22)},
        {"candidate-vertical-bottom", 1, QRect(area.center().x() - 200, area.bottom() - 40, 2, 22)},
    };
    int failures = 0;
    for (const Shot& s : shots) {
        ctrl->showPreedit(false);
        ctrl->showLookupTable(false);
        backdrop.setCaret(s.spot);
        ctrl->updateSpotRect(s.spot.x(), s.spot.y(), s.spot.width(), s.spot.height());
        ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
        ctrl->updatePreeditCaret(6);
        ctrl->showPreedit(true);
        ctrl->updateLookupTableFull(tenCandidates(), 0, s.layout);
        ctrl->showLookupTable(true);
        settle(600);

        QRect r = top->geometry().united(s.spot).adjusted(-300, -40, 60, 40).intersected(area);
        const QPixmap pic = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        const QString file = outDir + QLatin1Char('/') + QLatin1String(s.name) + ".png";
        const bool ok = pic.save(file);
        std::printf("%s %s window %dx%d at (%d,%d), spot (%d,%d)\n", ok ? "wrote" : "FAILED",
                    qPrintable(file), top->width(), top->height(), top->x(), top->y(), s.spot.x(),
                    s.spot.y());
        failures += ok ? 0 : 1;
    }
    delete ctrl;
    return failures ? 1 : 0;
}

// Takes pictures of the candidate window with a ten-candidate page, horizontal and vertical,
// near the middle and near the bottom of the screen, in the product skin or in the skin
// directory given with --skin (then only the two middle pictures, named after --label); with
// --live the page fcitx brings up (--live-client: a real client shows its own text); with --windows
// the status bar, its menu, the voice window and the dialogs (see WindowShots.h); with --hidpi the
// candidate window and the status bar at the desktop's scale, named after --label (see
// HiDpiShots.h). Needs an X server (see take-screenshots).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "Backdrop.h"
#include "EngineStandIn.h"
#include "HiDpiShots.h"
#include "KimpanelLookupTable.h"
#include "MainController.h"
#include "MainModel.h"
#include "QtCompat.h"
#include "Settle.h"
#include "SkinFcitx.h"
#include "TopLevel.h"
#include "WindowShots.h"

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

TopLevel* findTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TopLevel*>(w))
            return t;
    return nullptr;
}

}  // namespace

// Serves as when the engine selects the input method and waits for fcitx (driven by a client
// typing into it) to bring up a page, then takes one picture of it.
// With a real client (its own text field on screen) the backdrop draws no sample line of its own.
int live(MainController* ctrl, TopLevel* top, Backdrop& backdrop, const QString& outDir,
         bool realClient) {
    QScreen* screen = QGuiApplication::primaryScreen();
    EngineStandIn engine(ctrl);
    if (ctrl->creatDBusService() != 0) {
        std::printf("FAILED to serve\n");
        return 1;
    }
    std::printf("serving\n");
    std::fflush(stdout);
    QElapsedTimer waited;
    waited.start();
    while (!(top->isVisible() && MainModel::self()->candidateWordList().size() >= 5)) {
        if (waited.elapsed() > 30000) {
            std::printf("FAILED: no page from fcitx\n");
            return 1;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!realClient)
        backdrop.setCaret(top->spotRect());
    settle(800);
    const QRect r = top->geometry()
                        .adjusted(realClient ? -40 : -300, -80, 60, 40)
                        .intersected(screen->geometry());
    const QString file = outDir + QStringLiteral("/candidate-fcitx-pinyin.png");
    const bool ok = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    // At the desktop's scale, as the panel is.
    QtCompat::followDesktopScale();
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool realClient = args.removeAll(QStringLiteral("--live-client")) > 0;
    const bool liveMode = args.removeAll(QStringLiteral("--live")) > 0 || realClient;
    const bool windowsMode = args.removeAll(QStringLiteral("--windows")) > 0;
    const bool hiDpiMode = args.removeAll(QStringLiteral("--hidpi")) > 0;
    QString skinDir = QStringLiteral(LUMO_PRODUCT_SKIN_DIR);
    QString skinName;
    for (int i = 0; i + 1 < args.size();) {
        if (args.at(i) == QLatin1String("--skin"))
            skinDir = args.takeAt(i + 1);
        else if (args.at(i) == QLatin1String("--label"))
            skinName = args.takeAt(i + 1);
        else {
            ++i;
            continue;
        }
        args.removeAt(i);
    }
    const QString outDir = args.isEmpty() ? QDir::currentPath() : args.first();
    QDir().mkpath(outDir);
    if (!skinDir.endsWith(QLatin1Char('/')))
        skinDir += QLatin1Char('/');

    MainController* ctrl = MainController::self();
    auto* skin = new SkinFcitx();
    if (!skin->loadSkin(skinDir)) {
        std::printf("FAILED to read the skin in %s\n", qPrintable(skinDir));
        delete skin;
        delete ctrl;
        return 1;
    }
    ctrl->setLumoSkinBase(skin, 0);
    TopLevel* top = findTopLevel();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();

    if (hiDpiMode) {
        const int failures = shootHiDpi(ctrl, top, outDir, skinName);
        delete ctrl;
        return failures ? 1 : 0;
    }
    if (windowsMode) {
        const int failures = shootWindows(ctrl, outDir);
        delete ctrl;
        return failures ? 1 : 0;
    }

    Backdrop backdrop;
    backdrop.setGeometry(area);
    backdrop.show();
    if (liveMode) {
        const int rc = live(ctrl, top, backdrop, outDir, realClient);
        delete ctrl;
        return rc;
    }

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
    // A named skin gets the two pictures at the middle of the screen, named after it.
    const int count = skinName.isEmpty() ? 4 : 2;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const Shot& s = shots[i];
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
        QString name = QLatin1String(s.name);
        if (!skinName.isEmpty())
            name.replace(QLatin1String("candidate-"),
                         QStringLiteral("candidate-%1-").arg(skinName));
        const QString file = outDir + QLatin1Char('/') + name + ".png";
        const bool ok = pic.save(file);
        std::printf("%s %s window %dx%d at (%d,%d), spot (%d,%d)\n", ok ? "wrote" : "FAILED",
                    qPrintable(file), top->width(), top->height(), top->x(), top->y(), s.spot.x(),
                    s.spot.y());
        failures += ok ? 0 : 1;
    }
    delete ctrl;
    return failures ? 1 : 0;
}

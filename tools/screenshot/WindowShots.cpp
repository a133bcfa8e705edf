#include "WindowShots.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <iterator>

#include "KimpanelProperty.h"
#include "MainController.h"
#include "OrvaneCommon.h"
#include "Settle.h"
#include "SureDialog.h"
#include "SystemTrayMenu.h"
#include "TipWidget.h"
#include "WaitWidget.h"
#include "ZkAboutDialog.h"
#include "ZkMenu.h"
#include "ZkVoiceDialog.h"
#include "zkstatusdialog.h"

namespace {

// The colour the demo session gives its desk, also behind the captions of the composed picture.
const QColor kDesk(0xe8, 0xec, 0xef);

template <typename T>
T* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

QPixmap grab(const QRect& r) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = r.intersected(screen->geometry());
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

bool save(const QPixmap& pic, const QString& outDir, const char* name) {
    const QString file = outDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    const bool ok = !pic.isNull() && pic.save(file);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(file), pic.width(),
                pic.height());
    std::fflush(stdout);
    return ok;
}

KimpanelProperty property(const char* key, const QString& label) {
    KimpanelProperty p;
    p.key = QLatin1String(key);
    p.label = label;
    p.icon = QStringLiteral("fcitx-lumoime");
    return p;
}

// The states as fcitx registers them: the product's own properties and fcitx's width,
// punctuation and simplified/traditional switches. Every control of the bar and its menu has
// its property registered, so none is shown dimmed.
struct BarState {
    bool wubi = false;
    bool chinese = true;
    bool fullWidth = false;
    bool chinesePunctuation = true;
    bool simplified = true;
    bool fullPinyin = true;

    QList<KimpanelProperty> registration() const {
        return {
            property("/Fcitx/lumoime-wupin",
                     wubi ? QStringLiteral("络墨五笔") : QStringLiteral("络墨拼音")),
            property("/Fcitx/lumoime-enzh",
                     chinese ? QStringLiteral("中文") : QStringLiteral("英文")),
            property("/Fcitx/fullwidth",
                     fullWidth ? QStringLiteral("全角字符") : QStringLiteral("半角字符")),
            property("/Fcitx/punc",
                     chinesePunctuation ? QStringLiteral("中文标点") : QStringLiteral("英文标点")),
            property("/Fcitx/chttrans",
                     simplified ? QStringLiteral("简体中文") : QStringLiteral("繁体中文")),
            property("/Fcitx/lumoime-shuangpin",
                     fullPinyin ? QStringLiteral("络墨全拼") : QStringLiteral("络墨双拼")),
            property("/Fcitx/lumoime-voice", QStringLiteral("voiceidle")),
            property("/Fcitx/lumoime-statusbar", QStringLiteral("隐藏状态栏")),
        };
    }
};

// Every state pair side by side, one pair a row, each half a picture of the bar on the screen.
bool shootBarStates(zkstatusdialog* bar, const QString& outDir) {
    struct Pair {
        const char* caption;
        bool BarState::*field;
    };
    const Pair pairs[] = {
        {"pinyin / wubi", &BarState::wubi},
        {"Chinese / English", &BarState::chinese},
        {"half / full width", &BarState::fullWidth},
        {"Chinese / English punctuation", &BarState::chinesePunctuation},
        {"simplified / traditional", &BarState::simplified},
        {"full / double pinyin", &BarState::fullPinyin},
    };
    QList<QPixmap> shots;
    for (const Pair& p : pairs) {
        BarState state;
        for (bool flip : {false, true}) {
            BarState s = state;
            if (flip)
                s.*p.field = !(s.*p.field);
            bar->registerProperties(s.registration());
            settle(250);
            shots << grab(bar->frameGeometry().adjusted(-8, -8, 8, 8));
        }
    }
    bar->registerProperties(BarState().registration());

    const int caption = 210;
    const int shotW = shots.first().width(), shotH = shots.first().height();
    QPixmap sheet(caption + 2 * shotW + 16, int(std::size(pairs)) * (shotH + 4) + 8);
    sheet.fill(kDesk);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(0x2b, 0x34, 0x40));
    for (int row = 0; row < int(std::size(pairs)); ++row) {
        const int y = 4 + row * (shotH + 4);
        painter.drawText(QRect(10, y, caption - 10, shotH), Qt::AlignVCenter | Qt::AlignLeft,
                         QLatin1String(pairs[row].caption));
        painter.drawPixmap(caption, y, shots.at(2 * row));
        painter.drawPixmap(caption + shotW + 8, y, shots.at(2 * row + 1));
    }
    painter.end();
    return save(sheet, outDir, "statusbar-states");
}

// The menu as a right click on the Chinese/English button opens it, the pointer resting on the
// width entry.
bool shootBarMenu(zkstatusdialog* bar, const QString& outDir) {
    auto* button = bar->findChild<QPushButton*>(QStringLiteral("CNChgBtn"));
    QCursor::setPos(bar->mapToGlobal(button->geometry().center()));
    settle(300);
    bar->invokeShowMenu();
    QMenu* menu = bar->statusMenu()->mainMenu();
    settle(300);
    menu->setActiveAction(bar->statusMenu()->entry(ORVANE::MENU_HELP_DATA_FHANAGLE));
    settle(400);
    const bool ok =
        save(grab(menu->geometry().united(bar->frameGeometry()).adjusted(-16, -16, 16, 16)), outDir,
             "statusbar-menu");
    menu->hide();
    QCursor::setPos(10, 10);
    settle(200);
    return ok;
}

bool shootVoice(zkstatusdialog* bar, const QString& outDir) {
    // The voice property changes within the full registration, as fcitx sends it.
    const auto registerVoice = [bar](const QString& label) {
        QList<KimpanelProperty> props = BarState().registration();
        for (KimpanelProperty& p : props)
            if (p.key == QLatin1String("/Fcitx/lumoime-voice"))
                p.label = label;
        bar->registerProperties(props);
    };
    ZkVoiceDialog* voice = bar->voiceDialog();
    voice->__showVoiceDialogWindow();
    // Off the screen's right edge, so the picture has the desk on every side.
    voice->move(voice->x() - 24, voice->y());
    settle(500);
    const QRect around = voice->frameGeometry().adjusted(-16, -16, 16, 16);
    bool ok = save(grab(around), outDir, "voice-idle");
    registerVoice(QStringLiteral("voiceworking"));
    settle(300);
    // The same frame of the animation every time, so the picture is reproducible.
    QMovie* movie = voice->movie();
    QElapsedTimer waited;
    waited.start();
    while (movie->currentFrameNumber() != 4 && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    movie->setPaused(true);
    settle(200);
    ok = save(grab(around), outDir, "voice-working") && ok;
    // The recogniser refuses: the notice comes up over the voice window.
    registerVoice(QStringLiteral("识别次数受限，请登陆"));
    settle(500);
    auto* tip = topLevel<TipWidget>();
    if (tip && tip->isVisible()) {
        ok = save(grab(tip->frameGeometry().adjusted(-16, -16, 16, 16)), outDir,
                  "voice-limit-tip") &&
             ok;
        tip->hide();
    } else {
        std::printf("FAILED: the voice limit notice did not come up\n");
        ok = false;
    }
    registerVoice(QStringLiteral("voiceidle"));
    voice->__hiddenVoiceDialogWindow();
    return ok;
}

bool shootAbout(zkstatusdialog* bar, const QString& outDir) {
    ZkAboutDialog* about = bar->aboutDialog();
    about->showPos();
    settle(500);
    const bool ok = save(grab(about->frameGeometry().adjusted(-16, -16, 16, 16)), outDir, "about");
    about->hide();
    return ok;
}

// The busy indicator of a feedback upload (the feedback window has pictures of its own).
bool shootWait(const QString& outDir) {
    WaitWidget wait;
    wait.showPos();
    settle(700);
    const bool ok =
        save(grab(wait.frameGeometry().adjusted(-16, -16, 16, 16)), outDir, "feedback-wait");
    wait.stopWidget();
    wait.hide();
    return ok;
}

bool shootSureDialog(const QString& outDir) {
    SureDialog box;
    box.setTipMessage(QStringLiteral("<font color = #333333>数据上传成功!</font>"));
    bool ok = false;
    // The box runs its own loop until confirmed: the picture is taken from inside it.
    QTimer::singleShot(600, &box, [&] {
        ok = save(grab(box.frameGeometry().adjusted(-16, -16, 16, 16)), outDir, "sure-dialog");
        box.accept();
    });
    box.showPos();
    return ok;
}

// The tray icon shows once the panel serves; its menu is filled from fcitx's answer.
bool shootTrayMenu(MainController* ctrl, zkstatusdialog* bar, const QString& outDir) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::printf("no tray on this display: no picture of the tray menu\n");
        return true;
    }
    bar->hide();
    if (ctrl->creatDBusService() != 0) {
        std::printf("FAILED to serve: no tray icon\n");
        return false;
    }
    settle(1500);
    // Serving shows the bar again; out of the way of the menu.
    bar->hide();
    auto* tray = ctrl->findChild<QSystemTrayIcon*>();
    const QRect icon = tray ? tray->geometry() : QRect();
    if (!icon.isValid()) {
        std::printf("FAILED: the tray icon has no place on the screen\n");
        return false;
    }
    // The menu is filled from fcitx's answer once it opens: open it, let it fill, and open it
    // again just above the icon at its full size, as a click on an icon in a bottom panel does.
    QMenu* menu = ctrl->getTrayMenu();
    menu->popup(icon.topLeft());
    settle(1500);
    menu->hide();
    menu->popup(QPoint(icon.left(), icon.top() - menu->sizeHint().height()));
    settle(800);
    const bool ok =
        save(grab(menu->geometry().united(icon).adjusted(-60, -16, 16, 8)), outDir, "tray-menu");
    menu->hide();
    return ok;
}

}  // namespace

int shootWindows(MainController* ctrl, const QString& outDir) {
    auto* bar = topLevel<zkstatusdialog>();
    if (!bar) {
        std::printf("FAILED: no status bar\n");
        return 1;
    }
    // The desk of the demo session under every other window: where no window is, the
    // compositor paints its own grey.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget desk(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                              Qt::WindowStaysOnBottomHint);
    QPalette palette = desk.palette();
    palette.setColor(QPalette::Window, kDesk);
    desk.setPalette(palette);
    desk.setAutoFillBackground(true);
    desk.setGeometry(screen);
    desk.show();
    settle(200);
    desk.lower();

    QCursor::setPos(10, 10);
    bar->showStatusDlg(QRect());
    // A little up and left of its corner, as if dragged there, so the pictures have the desk
    // on every side of it.
    bar->move(screen.right() - bar->width() - 40, screen.bottom() - bar->height() - 60);
    settle(500);
    int failures = 0;
    failures += shootBarStates(bar, outDir) ? 0 : 1;
    failures += shootBarMenu(bar, outDir) ? 0 : 1;
    failures += shootVoice(bar, outDir) ? 0 : 1;
    failures += shootAbout(bar, outDir) ? 0 : 1;
    failures += shootWait(outDir) ? 0 : 1;
    failures += shootSureDialog(outDir) ? 0 : 1;
    failures += shootTrayMenu(ctrl, bar, outDir) ? 0 : 1;
    return failures;
}

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QXmlStreamReader>
#include <QSignalSpy>
#include <QPointer>
#include <QQuickWindow>
#include <QCursor>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <functional>
#include <string>
#include <iterator>
#include <fstream>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Lumo_Log.h"
#include "SystemTrayMenu.h"
#include "TempDir.h"
#include "controller_fixture.h"
#include "QtCompat.h"

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

namespace {

const char kPanel[] = "org.kde.impanel";
const char kHotel[] = "com.fcitx_revidada.hotel";

QStringList words(int n) {
    return tenWords().mid(0, n);
}
QStringList labels(int n) {
    return tenLabels().mid(0, n);
}

}  // namespace

using ControllerTest = ControllerFixture;

TEST_F(ControllerTest, IdleUntilTheEngineSelectsThePanel) {
    qtSpin(200);
    EXPECT_EQ(trayIcons(), 0);
    EXPECT_TRUE(owner(kPanel).isEmpty());
    EXPECT_TRUE(owner(kHotel).isEmpty());
    EXPECT_FALSE(top->isVisible());
    // Broadcasts reach nobody while idle.
    peer.broadcast("ShowPreedit", {true});
    qtSpin(200);
    EXPECT_FALSE(model->showPreedit());
    EXPECT_FALSE(top->isVisible());
}

TEST_F(ControllerTest, SelectionFromAnotherThreadMakesThePanelServe) {
    QSignalSpy applied(ctrl, &MainController::onIMESelectSgl);
    ASSERT_TRUE(serve());
    EXPECT_EQ(owner(kHotel), QDBusConnection::sessionBus().baseService());
    EXPECT_EQ(owner(kPanel), QDBusConnection(QStringLiteral("kimpanel_bus")).baseService());
    EXPECT_NE(owner(kPanel), owner(kHotel));  // the agent has a connection of its own

    QSystemTrayIcon* tray = ctrl->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("lumoime-revidada"));
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen platform has none

    ASSERT_TRUE(qtWaitUntil([&] { return peer.count("PanelCreated2") == 1; }));
    EXPECT_EQ(peer.count("PanelCreated"), 1);
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(ControllerTest, SecondSelectionOnlyAnnouncesThePanelAgain) {
    ASSERT_TRUE(serve());
    ASSERT_TRUE(qtWaitUntil([&] { return peer.count("PanelCreated2") == 1; }));
    QSystemTrayIcon* tray = ctrl->findChild<QSystemTrayIcon*>();

    ASSERT_TRUE(serve());
    ASSERT_TRUE(qtWaitUntil([&] { return peer.count("PanelCreated2") == 2; }));
    EXPECT_EQ(peer.count("PanelCreated"), 2);
    EXPECT_EQ(trayIcons(), 1);
    EXPECT_EQ(ctrl->findChild<QSystemTrayIcon*>(), tray);
    EXPECT_FALSE(owner(kPanel).isEmpty());
}

TEST_F(ControllerTest, DeselectionReleasesBothNamesAndTheTray) {
    ASSERT_TRUE(serve());
    ctrl->onIMESelect(false);
    ASSERT_TRUE(qtWaitUntil([&] { return owner(kHotel).isEmpty() && owner(kPanel).isEmpty(); }));
    EXPECT_EQ(trayIcons(), 0);
    EXPECT_FALSE(model->showLookupTable());

    // A deselection while idle changes nothing and breaks nothing; serving comes back.
    EXPECT_EQ(ctrl->destoryDBusService(), 0);
    ASSERT_TRUE(serve());
    EXPECT_FALSE(owner(kPanel).isEmpty());
}

TEST_F(ControllerTest, ControlServiceExportsTheSlots) {
    ASSERT_TRUE(serve());
    for (const char* method : {"showPreedit", "showAux", "showLookupTable"})
        EXPECT_TRUE(peer.call(kHotel, "/", kHotel, method, {true})) << method;
    EXPECT_TRUE(peer.call(kHotel, "/", kHotel, "updateSpotRect", {40, 50, 2, 20}));
    EXPECT_TRUE(model->showPreedit() && model->showTips() && model->showLookupTable());
    EXPECT_EQ(top->spotRect(), QRect(40, 50, 2, 20));
    EXPECT_TRUE(top->isVisible());

    // The engine's switch is reachable there too.
    EXPECT_TRUE(peer.call(kHotel, "/", kHotel, "onIMESelect", {false}));
    EXPECT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty() && trayIcons() == 0; }));
}

// Every method the control service advertises answers; the service offers exactly the
// controller's slots that take plain bus types, and nothing the scene alone calls.
TEST_F(ControllerTest, ControlServiceAdvertisesOnlyMethodsItAnswers) {
    ASSERT_TRUE(serve());
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        kHotel, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    QDBusPendingCall pending = peer.connection().asyncCall(introspect, 5000);
    ASSERT_TRUE(qtWaitUntil([&] { return pending.isFinished(); }, 6000));
    const QDBusReply<QString> xml(pending.reply());
    ASSERT_TRUE(xml.isValid()) << xml.error().message().toStdString();

    // method name -> argument signature, for the control interface only
    QMap<QString, QString> methods;
    QXmlStreamReader reader(xml.value());
    QString interface, method;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            interface = reader.attributes().value("name").toString();
        if (interface != QLatin1String(kHotel))
            continue;
        if (reader.isStartElement() && reader.name() == QLatin1String("method")) {
            method = reader.attributes().value("name").toString();
            methods.insert(method, QString());
        } else if (reader.isStartElement() && reader.name() == QLatin1String("arg") &&
                   !method.isEmpty()) {
            methods[method] += reader.attributes().value("type").toString();
        } else if (reader.isEndElement() && reader.name() == QLatin1String("method")) {
            method.clear();
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    const QMap<QString, QString> expected = {
        {"onUIConnected", ""},
        {"updateSpotLocation", "ii"},
        {"updateSpotRect", "iiii"},
        {"showPreedit", "b"},
        {"showAux", "b"},
        {"showLookupTable", "b"},
        {"updateLookupTableCursor", "i"},
        {"updatePreeditCaret", "i"},
        {"qtDbusSot_restartRevidada", ""},
        {"onIMESelect", "b"},
    };
    auto text = [](const QMap<QString, QString>& m) {
        QStringList out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out << it.key() + QLatin1Char('(') + it.value() + QLatin1Char(')');
        return out.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(text(methods), text(expected));

    for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
        // A restart replaces this very process; that one is exercised where restarts are.
        if (it.key() == QLatin1String("qtDbusSot_restartRevidada"))
            continue;
        QVariantList args;
        for (QChar type : it.value())
            args << (type == QLatin1Char('b') ? QVariant(true) : QVariant(1));
        EXPECT_TRUE(peer.call(kHotel, "/", kHotel, it.key(), args)) << it.key().toStdString();
    }
    // Still serving: the last selection report only announced the panel again.
    EXPECT_EQ(trayIcons(), 1);
}

TEST_F(ControllerTest, KimpanelSignalsDriveTheModelAndTheWindow) {
    ASSERT_TRUE(serve());
    peer.broadcast("UpdatePreeditText", {QStringLiteral("nihao"), QString()});
    peer.broadcast("UpdatePreeditCaret", {2});
    peer.broadcast("ShowPreedit", {true});
    ASSERT_TRUE(qtWaitUntil([&] { return top->isVisible(); }));
    EXPECT_EQ(model->inputString(), QStringLiteral("ni|hao"));

    peer.broadcast(
        "UpdateLookupTable",
        {labels(3), words(3), QStringList{QString(), QString(), QString()}, false, true});
    peer.broadcast("ShowLookupTable", {true});
    peer.broadcast("UpdateAux", {QStringLiteral("提示"), QString()});
    peer.broadcast("ShowAux", {true});
    ASSERT_TRUE(qtWaitUntil([&] { return model->showTips(); }));
    ASSERT_EQ(model->candidateWordList().size(), 3);
    EXPECT_EQ(model->candidateWordList().at(1)->cddText(), words(3).at(1));
    EXPECT_EQ(model->candidateWordList().at(2)->cddLabel(), QStringLiteral("3."));
    EXPECT_TRUE(model->hasNext());
    EXPECT_FALSE(model->hasPrev());
    EXPECT_EQ(model->tipsString(), QStringLiteral("提示"));
    EXPECT_TRUE(model->showLookupTable());

    ASSERT_TRUE(peer.setSpotRect(300, 400, 2, 18));
    EXPECT_EQ(top->spotRect(), QRect(300, 400, 2, 18));
    EXPECT_EQ(top->pos(), QPoint(300, 428));

    // The window stays while any part is shown and goes with the last.
    peer.broadcast("ShowPreedit", {false});
    peer.broadcast("ShowAux", {false});
    ASSERT_TRUE(qtWaitUntil([&] { return !model->showTips(); }));
    EXPECT_TRUE(top->isVisible());
    peer.broadcast("ShowLookupTable", {false});
    ASSERT_TRUE(qtWaitUntil([&] { return !top->isVisible(); }));
}

// Any bus client can send a spot rectangle. Edges beyond the X coordinate space are garbage:
// the window keeps a rectangle whose edges are real numbers (none wrapped around), and places
// itself from that.
TEST_F(ControllerTest, SpotRectangleOutsideTheCoordinateSpaceIsClamped) {
    ASSERT_TRUE(serve());
    ctrl->showPreedit(true);
    const int kMin = std::numeric_limits<int>::min();
    const int kMax = std::numeric_limits<int>::max();
    const struct {
        int x, y, w, h;
        QRect kept;
    } cases[] = {
        {kMax, kMax, kMax, kMax, QRect(32767, 32767, 32767, 32767)},
        {100, kMax - 5, 2, 20, QRect(100, 32767, 2, 20)},
        {kMin, kMin, kMin, kMin, QRect(-32768, -32768, 0, 0)},
        {300, 400, -5, kMax, QRect(300, 400, 0, 32767)},
        {300, 400, 2, 20, QRect(300, 400, 2, 20)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(peer.setSpotRect(c.x, c.y, c.w, c.h));
        const QRect kept = top->spotRect();
        EXPECT_EQ(kept, c.kept) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_GE(kept.right(), kept.left() - 1);
        EXPECT_GE(kept.bottom(), kept.top() - 1);
    }
    EXPECT_EQ(top->pos(), QPoint(300, 430));
}

TEST_F(ControllerTest, LayoutOfAFullTableSwitchesOrientationAndReloadsTheSkinOnce) {
    ASSERT_TRUE(serve());
    ASSERT_TRUE(model->isHorizontal());  // "VerticalList" is not set
    QSignalSpy reloads(skin(), &SkinBase::verticalTileModeChanged);
    QSignalSpy firstSignal(skin(), &SkinBase::inputBackImgChanged);

    ASSERT_TRUE(peer.setLookupTable(labels(5), words(5), 3, 1));
    EXPECT_FALSE(model->isHorizontal());
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_EQ(firstSignal.size(), 1);
    EXPECT_EQ(model->highLight(), 3);
    EXPECT_EQ(model->candidateWordList().size(), 5);

    ASSERT_TRUE(peer.setLookupTable(labels(4), words(4), 0, 1));
    EXPECT_FALSE(model->isHorizontal());
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_EQ(model->candidateWordList().size(), 4);

    // No layout given: back to the configured orientation (horizontal here).
    ASSERT_TRUE(peer.setLookupTable(labels(2), words(2), 1, 0));
    EXPECT_TRUE(model->isHorizontal());
    EXPECT_EQ(reloads.size(), 2);

    ASSERT_TRUE(peer.setLookupTable(labels(2), words(2), 1, 2));
    EXPECT_TRUE(model->isHorizontal());
    EXPECT_EQ(reloads.size(), 2);
}

TEST_F(ControllerTest, InstallingASkinReplaysTheLastFullTable) {
    // Nothing to replay before a full table arrived.
    auto* first = new SkinBase();
    ctrl->setLumoSkinBase(first, 0);
    EXPECT_EQ(skin(), first);
    EXPECT_TRUE(model->candidateWordList().isEmpty());

    ASSERT_TRUE(serve());
    ASSERT_TRUE(peer.setLookupTable(labels(3), words(3), 2, 0));
    model->resetData();
    ASSERT_TRUE(model->candidateWordList().isEmpty());

    QPointer<SkinBase> old(first);
    auto* second = new SkinBase();
    ctrl->setLumoSkinBase(second, 0);
    EXPECT_EQ(skin(), second);
    EXPECT_TRUE(old.isNull());  // the replaced holder is gone
    EXPECT_EQ(view->status(), QQuickWidget::Ready);
    ASSERT_EQ(model->candidateWordList().size(), 3);
    EXPECT_EQ(model->candidateWordList().at(2)->cddText(), words(3).at(2));
    EXPECT_EQ(model->highLight(), 2);
    EXPECT_TRUE(model->isHorizontal());
}

TEST_F(ControllerTest, ReplayKeepsTheLayoutFcitxAskedFor) {
    ASSERT_TRUE(serve());
    ASSERT_TRUE(peer.setLookupTable(labels(3), words(3), 0, 1));
    ASSERT_FALSE(model->isHorizontal());
    ctrl->setSkinBase(new SkinBase(), 0);
    EXPECT_FALSE(model->isHorizontal());
    EXPECT_EQ(model->candidateWordList().size(), 3);
}

// An icon theme of our own holding `names`, so that the tray icon's theme name can be read
// back (a theme lookup falls back when the theme lacks the icon).
void useIconTheme(const QString& themeName, const QStringList& names) {
    const QString root =
        QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/icons-") + themeName;
    const QString dir = root + QLatin1Char('/') + themeName;
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/16x16/apps")));
    QFile index(dir + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(
        "[Icon Theme]\nName=test\nDirectories=16x16/apps\n\n"
        "[16x16/apps]\nSize=16\nType=Fixed\n");
    index.close();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (const QString& name : names)
        ASSERT_TRUE(image.save(dir + QStringLiteral("/16x16/apps/") + name + ".png"));
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName(themeName);
}

QString trayIconName(MainController* ctrl) {
    QSystemTrayIcon* tray = ctrl->findChild<QSystemTrayIcon*>();
    return tray ? tray->icon().name() : QStringLiteral("<no tray icon>");
}

// Typing under way: preedit, tips and a page on show.
void startTyping(ControllerPeer& peer, MainModel* model, TopLevel* top) {
    peer.broadcast("UpdatePreeditText", {QStringLiteral("nihao"), QString()});
    peer.broadcast("ShowPreedit", {true});
    peer.broadcast("UpdateAux", {QStringLiteral("提示"), QString()});
    peer.broadcast("ShowAux", {true});
    peer.broadcast(
        "UpdateLookupTable",
        {labels(3), words(3), QStringList{QString(), QString(), QString()}, false, true});
    peer.broadcast("ShowLookupTable", {true});
    ASSERT_TRUE(qtWaitUntil([&] { return model->showLookupTable() && top->isVisible(); }));
}

// Each branch of a property update: "No input window" only swaps the tray icon; our own input
// method resets the model and hides the window but keeps serving; another input method
// withdraws the service as well.
TEST_F(ControllerTest, PropertyOfAnotherInputMethodWithdrawsTheService) {
    useIconTheme(QStringLiteral("lumo-full"), {"fcitx", "fcitx-kbd", "fcitx-lumoime"});
    ASSERT_TRUE(serve());
    EXPECT_EQ(trayIconName(ctrl), QStringLiteral("fcitx-lumoime"));
    ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));

    peer.broadcast("UpdateProperty",
                   {QStringLiteral("/Fcitx/im:No input window:fcitx-kbd:No input window")});
    ASSERT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl) == QStringLiteral("fcitx"); }))
        << trayIconName(ctrl).toStdString();
    qtSpin(200);
    EXPECT_EQ(model->inputString(), QStringLiteral("nihao"));
    EXPECT_EQ(model->candidateWordList().size(), 3);
    EXPECT_TRUE(model->showPreedit() && model->showTips() && model->showLookupTable());
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(owner(kPanel).isEmpty());

    peer.broadcast("UpdateProperty",
                   {QStringLiteral("/Fcitx/im:络墨输入法:fcitx-lumoime:络墨输入法")});
    ASSERT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl) == QStringLiteral("fcitx-lumoime"); }))
        << trayIconName(ctrl).toStdString();
    EXPECT_TRUE(model->inputString().isEmpty());
    EXPECT_TRUE(model->tipsString().isEmpty() || !model->showTips());
    EXPECT_TRUE(model->candidateWordList().isEmpty());
    EXPECT_EQ(model->highLight(), -1);
    EXPECT_FALSE(model->showPreedit() || model->showTips() || model->showLookupTable());
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(trayIcons(), 1);
    EXPECT_FALSE(owner(kPanel).isEmpty());
    EXPECT_FALSE(owner(kHotel).isEmpty());

    ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
    peer.broadcast("UpdateProperty", {QStringLiteral("/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin")});
    ASSERT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty() && owner(kHotel).isEmpty(); }));
    EXPECT_EQ(trayIcons(), 0);
    EXPECT_TRUE(model->inputString().isEmpty());
    EXPECT_TRUE(model->candidateWordList().isEmpty());
    EXPECT_FALSE(model->showPreedit() || model->showTips() || model->showLookupTable());
    EXPECT_FALSE(top->isVisible());
}

// Width, punctuation and the other states of the input method change under it, whatever their
// icon: the panel keeps serving with its tray icon, and what it shows stays.
TEST_F(ControllerTest, StatesOfTheInputMethodLeaveServingAlone) {
    useIconTheme(QStringLiteral("lumo-full"), {"fcitx", "fcitx-kbd", "fcitx-lumoime"});
    ASSERT_TRUE(serve());
    const char* const updates[] = {
        "/Fcitx/fullwidth:全角字符:fcitx-fullwidth-active:全角:",
        "/Fcitx/punc:Latin punct:fcitx-punc-inactive:Toggle Punctuation:",
        "/Fcitx/chttrans:切换为繁体中文:fcitx-chttrans-inactive:切换简繁:",
        "/Fcitx/lumoime-enzh:中文:fcitx-lumoime:中英文:",
    };
    for (const char* update : updates) {
        SCOPED_TRACE(update);
        ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
        peer.broadcast("UpdateProperty", {QString::fromUtf8(update)});
        // The same sender's next signal arrives after the update, unless the panel left.
        peer.broadcast("UpdateAux", {QStringLiteral("after"), QString()});
        ASSERT_TRUE(qtWaitUntil([&] {
            return model->tipsString() == QStringLiteral("after") || owner(kPanel).isEmpty();
        }));
        EXPECT_FALSE(owner(kPanel).isEmpty());
        EXPECT_FALSE(owner(kHotel).isEmpty());
        EXPECT_EQ(trayIcons(), 1);
        EXPECT_EQ(trayIconName(ctrl), QStringLiteral("fcitx-lumoime"));
        EXPECT_EQ(model->inputString(), QStringLiteral("nihao"));
        EXPECT_EQ(model->candidateWordList().size(), 3);
        EXPECT_TRUE(top->isVisible());
    }
}

// fcitx5 says that no client has the focus with its keyboard icon and an empty short label,
// in the user's language, after every "PanelCreated": the panel keeps serving and what it
// shows stays. A keyboard layout under the same icon is another input method.
TEST_F(ControllerTest, Fcitx5sNoClientKeepsServingAndItsKeyboardWithdraws) {
    useIconTheme(QStringLiteral("lumo-full"), {"fcitx", "fcitx-kbd", "fcitx-lumoime"});
    ASSERT_TRUE(peer.connection().registerService(QStringLiteral("org.fcitx.Fcitx5")));
    ASSERT_TRUE(serve());
    for (const char* noClient : {"/Fcitx/im:Not available:input-keyboard-symbolic::menu,label=",
                                 "/Fcitx/im:不可用:input-keyboard-symbolic::menu,label="}) {
        SCOPED_TRACE(noClient);
        peer.broadcast("UpdateProperty",
                       {QStringLiteral("/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络")});
        ASSERT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl) == "fcitx-lumoime"; }));
        ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
        peer.broadcast("RegisterProperties", {QStringList{QString::fromUtf8(noClient)}});
        peer.broadcast("UpdateProperty", {QString::fromUtf8(noClient)});
        ASSERT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl) == QStringLiteral("fcitx"); }))
            << trayIconName(ctrl).toStdString();
        qtSpin(200);
        EXPECT_EQ(model->inputString(), QStringLiteral("nihao"));
        EXPECT_TRUE(top->isVisible());
        EXPECT_FALSE(owner(kPanel).isEmpty());
        EXPECT_EQ(trayIcons(), 1);
    }
    peer.broadcast(
        "UpdateProperty",
        {QStringLiteral(
            "/Fcitx/im:Keyboard - English (US):input-keyboard-symbolic::menu,label=en")});
    ASSERT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty() && trayIcons() == 0; }));
}

// A spot from an earlier time of serving belongs to a client that may be long gone, and fcitx5
// does not send the current one again when the panel comes back: after a new selection the
// first page opens below the mouse pointer.
TEST_F(ControllerTest, ANewSelectionForgetsTheCursorOfBefore) {
    ASSERT_TRUE(serve());
    ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
    ASSERT_TRUE(peer.setSpotRect(300, 400, 2, 18));
    ASSERT_EQ(top->pos(), QPoint(300, 428));
    ctrl->onIMESelect(false);
    ASSERT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty() && !top->isVisible(); }));

    ASSERT_TRUE(serve());
    QCursor::setPos(200, 150);
    ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
    EXPECT_EQ(top->pos(), QPoint(200, 160));
}

// A client lost the focus (fcitx5's no-client report, or fcitx 4's "No input window"): its text
// cursor belongs to no one now. The next client's first page, coming before that client's own
// cursor, opens below the mouse pointer, not beside the cursor of the client before.
TEST_F(ControllerTest, AfterNoClientTheNextPageOpensAtThePointerNotAtTheOldCursor) {
    useIconTheme(QStringLiteral("lumo-full"), {"fcitx", "fcitx-kbd", "fcitx-lumoime"});
    ASSERT_TRUE(peer.connection().registerService(QStringLiteral("org.fcitx.Fcitx5")));
    ASSERT_TRUE(serve());
    for (const char* noClient : {"/Fcitx/im:Not available:input-keyboard-symbolic::menu,label=",
                                 "/Fcitx/im:No input window:fcitx-kbd:No input window"}) {
        SCOPED_TRACE(noClient);
        ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
        ASSERT_TRUE(peer.setSpotRect(300, 400, 2, 18));
        ASSERT_EQ(top->pos(), QPoint(300, 428));
        for (const char* part : {"ShowPreedit", "ShowAux", "ShowLookupTable"})
            peer.broadcast(part, {false});
        ASSERT_TRUE(qtWaitUntil([&] { return !top->isVisible(); }));

        peer.broadcast("UpdateProperty", {QString::fromUtf8(noClient)});
        ASSERT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl) == QStringLiteral("fcitx"); }));
        QCursor::setPos(200, 150);
        ASSERT_NO_FATAL_FAILURE(startTyping(peer, model, top));
        EXPECT_EQ(top->pos(), QPoint(200, 160));

        // Our input method again for the next client: the window goes, the panel serves on.
        peer.broadcast("UpdateProperty",
                       {QStringLiteral("/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络")});
        ASSERT_TRUE(qtWaitUntil([&] { return !top->isVisible(); }));
    }
}

// Without the product's icon (nor the "fcitx" icon a themed lookup would fall back to by
// dropping the name's last part) the tray shows the keyboard icon instead.
TEST_F(ControllerTest, TrayIconFallsBackToTheKeyboardIcon) {
    useIconTheme(QStringLiteral("lumo-plain"), {"fcitx-kbd"});
    ASSERT_TRUE(serve());
    EXPECT_EQ(trayIconName(ctrl), QStringLiteral("fcitx-kbd"));
    peer.broadcast("UpdateProperty", {QStringLiteral("/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin")});
    ASSERT_TRUE(qtWaitUntil([&] { return trayIcons() == 0; }));
    ASSERT_TRUE(serve());
    peer.broadcast("UpdateProperty",
                   {QStringLiteral("/Fcitx/im:No input window:fcitx-kbd:No input window")});
    // "fcitx" is not in this theme: the icon has no name of its own then.
    ASSERT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl).isEmpty(); }))
        << trayIconName(ctrl).toStdString();
    peer.broadcast("UpdateProperty",
                   {QStringLiteral("/Fcitx/im:络墨输入法:fcitx-lumoime:络墨输入法")});
    EXPECT_TRUE(qtWaitUntil([&] { return trayIconName(ctrl) == QStringLiteral("fcitx-kbd"); }))
        << trayIconName(ctrl).toStdString();
}

// Whatever ends the typing session (another input method's property, the engine's deselection,
// our own input method's property that resets the model) the window goes with what it showed:
// no empty always-on-top rectangle stays mapped over the application.
TEST_F(ControllerTest, WindowGoesWithTheStateThatEndsTyping) {
    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"another input method",
         [this] {
             peer.broadcast("UpdateProperty",
                            {QStringLiteral("/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin")});
         }},
        {"deselection", [this] { ctrl->onIMESelect(false); }},
        {"own input method",
         [this] {
             peer.broadcast("UpdateProperty",
                            {QStringLiteral("/Fcitx/im:络墨输入法:fcitx-lumoime:络墨输入法")});
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.first);
        ASSERT_TRUE(serve());
        peer.broadcast("UpdatePreeditText", {QStringLiteral("nihao"), QString()});
        peer.broadcast("ShowPreedit", {true});
        peer.broadcast("UpdateAux", {QStringLiteral("提示"), QString()});
        peer.broadcast("ShowAux", {true});
        ASSERT_TRUE(qtWaitUntil([&] { return model->showTips() && top->isVisible(); }));
        ending.second();
        ASSERT_TRUE(qtWaitUntil([&] { return !model->showPreedit() && !model->showTips(); }));
        EXPECT_FALSE(top->isVisible());
    }
}

TEST_F(ControllerTest, ControlServiceOwnedElsewhereFailsWithoutTrayIcon) {
    ASSERT_TRUE(peer.connection().registerService(kHotel));
    EXPECT_EQ(ctrl->creatDBusService(), -1);
    EXPECT_EQ(trayIcons(), 0);
    EXPECT_EQ(owner(kHotel), peer.connection().baseService());
    // The kimpanel name stays so that the next selection only has to retry the control name.
    EXPECT_FALSE(owner(kPanel).isEmpty());

    // A deselection after the failed start does not leave the panel serving fcitx.
    EXPECT_EQ(ctrl->destoryDBusService(), 0);
    EXPECT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty(); }));

    // Once the name is free the next selection succeeds.
    ASSERT_TRUE(peer.connection().unregisterService(kHotel));
    ASSERT_TRUE(serve());
}

namespace {

// What is stored under "base" in the panel's settings file, as a fresh reader sees it.
QString storedSkinName(const char* key) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("lumoime-revidada"), QStringLiteral("main"));
    QtCompat::useUtf8(settings);
    EXPECT_TRUE(settings.fileName().startsWith(QString::fromLocal8Bit(qgetenv("HOME"))));
    return settings.value(QStringLiteral("base/") + QLatin1String(key)).toString();
}

// Where the panel keeps its settings under this test's HOME.
QString settingsFileName() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("lumoime-revidada"), QStringLiteral("main"))
        .fileName();
}

// Opens the process log at warning level into `dir`; returns the log file's path.
std::string openWarningLog(const std::string& dir) {
    const std::string log = dir + "/panel.log";
    std::ofstream(dir + "/log.conf") << "[logger]\nlevel=warning\nflush=1\nfile=" << log << "\n";
    EXPECT_GE(DeraraRad_Singleton::open((dir + "/log.conf").c_str(), "logger"), 0);
    return log;
}

}  // namespace

// The names are written out a moment after the pick, once the window shows the new skin.
TEST_F(ControllerTest, SkinNamesPersistInTheSettings) {
    EXPECT_EQ(ctrl->getSkinName(), QStringLiteral("revidada-dark1"));
    EXPECT_EQ(ctrl->getLumoSkinName(), QStringLiteral("lumoime-default"));
    QSignalSpy shown(model, &MainModel::showLookupTableChanged);
    ctrl->setSkinName(QStringLiteral("深色"));
    ctrl->setLumoSkinName(QStringLiteral("lumoime-blue"));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(ctrl->getSkinName(), QStringLiteral("深色"));

    EXPECT_TRUE(qtWaitUntil([] {
        return storedSkinName("CurtSkinType") == QStringLiteral("深色") &&
               storedSkinName("CurtLumoSkinType") == QStringLiteral("lumoime-blue");
    }));
}

// A pick the panel has not written out yet is written before the panel ends: when the
// controller goes at the end of the event loop (quit), and when a restart replaces the process.
TEST_F(ControllerTest, SkinNamePickedJustBeforeQuitIsSaved) {
    ctrl->setLumoSkinName(QStringLiteral("lumoime-blue"));
    ctrl->setSkinName(QStringLiteral("深色"));
    delete ctrl;  // no event loop ran in between
    ctrl = nullptr;
    EXPECT_EQ(storedSkinName("CurtLumoSkinType"), QStringLiteral("lumoime-blue"));
    EXPECT_EQ(storedSkinName("CurtSkinType"), QStringLiteral("深色"));
}

TEST_F(ControllerTest, SkinNamePickedJustBeforeRestartIsSaved) {
    // The restart starts the program by name from PATH: a stand-in that ends at once, so that
    // no second panel runs; this process ends once it has started.
    const std::string binDir = lumo::test::makeTempDir("ctrl-restart-path");
    std::ofstream(binDir + "/lumoime-revidada") << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod((binDir + "/lumoime-revidada").c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ctrl->setLumoSkinName(QStringLiteral("lumoime-blue"));
        ::setenv("PATH", binDir.c_str(), 1);
        ctrl->getTrayMenu()->restart();
        qtSpin(10000);
        ::_exit(3);  // still here: the stand-in did not start
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(storedSkinName("CurtLumoSkinType"), QStringLiteral("lumoime-blue"));
    lumo::test::removeTree(binDir);
}

// A settings file that cannot be written loses the choice at the next start: the user is told
// in the log, and the choice holds while the panel runs.
TEST_F(ControllerTest, SkinNameThatCannotBeSavedIsLogged) {
    const std::string dir = lumo::test::makeTempDir("ctrl-settings-log");
    const std::string log = openWarningLog(dir);
    const QString file = settingsFileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));  // a directory stands where the file belongs
    ctrl->setLumoSkinName(QStringLiteral("lumoime-blue"));
    EXPECT_EQ(ctrl->getLumoSkinName(), QStringLiteral("lumoime-blue"));

    const std::string expected =
        "PanelSettingsWriter::flush | cannot save CurtLumoSkinType in " + file.toStdString();
    std::string text;
    EXPECT_TRUE(qtWaitUntil([&] {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return text.find(expected) != std::string::npos;
    })) << text;
    EXPECT_EQ(ctrl->getLumoSkinName(), QStringLiteral("lumoime-blue"));
    QDir(file).removeRecursively();
    lumo::test::removeTree(dir);
}

// A settings file that Qt cannot read cleanly (here a megabyte of random bytes, as a damaged
// disk leaves it) is still rewritten with the choice: the log must not claim it was lost.
TEST_F(ControllerTest, SkinNameSavedIntoADamagedFileIsNotReportedLost) {
    const std::string dir = lumo::test::makeTempDir("ctrl-settings-garbage");
    const std::string log = openWarningLog(dir);
    const QString file = settingsFileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        std::mt19937 random(1);
        QByteArray bytes(1 << 20, 0);
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xff);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ctrl->setLumoSkinName(QStringLiteral("lumoime-blue"));
    ASSERT_TRUE(qtWaitUntil([&] {
        return storedSkinName("CurtLumoSkinType") == QStringLiteral("lumoime-blue");
    })) << "the choice was not written";
    QTest::qWait(300);  // past the warning a failed write gives

    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("cannot save"), std::string::npos) << text;
    QFile::remove(file);
    lumo::test::removeTree(dir);
}

// A configured vertical list is read at start and used when fcitx gives no layout.
TEST(ControllerSettingsTest, VerticalListSettingSetsTheOrientation) {
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("lumoime-revidada"), QStringLiteral("main"));
        settings.setValue(QStringLiteral("base/VerticalList"), true);
    }
    MainController* ctrl = MainController::self();
    EXPECT_FALSE(MainModel::self()->isHorizontal());
    ctrl->updateLookupTableFull(KimpanelLookupTable(), 0, 0);
    EXPECT_FALSE(MainModel::self()->isHorizontal());
    ctrl->updateLookupTableFull(KimpanelLookupTable(), 0, 2);
    EXPECT_TRUE(MainModel::self()->isHorizontal());
    delete ctrl;
}

// Without an explicit choice the panel renders its window with the software scene graph.
TEST(ControllerBackendTest, SceneGraphIsSoftwareUnlessChosenOtherwise) {
    qunsetenv("QT_QUICK_BACKEND");
    MainController* ctrl = MainController::self();
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    delete ctrl;
}

// The tray menu as a desktop's tray reads it: the panel serves on a real X server (Xvfb) beside
// a StatusNotifierWatcher, so its tray icon is exported as a StatusNotifierItem and the menu
// over com.canonical.dbusmenu; a peer on the private bus behaves as fcitx, answering the
// menu's "/Fcitx/vk" and "/Fcitx/im" triggers with "ExecMenu". Programs the menu starts are
// stand-ins on a temporary PATH.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

#include "Lumo_Log.h"
#include "MyAction.h"
#include "StandIns.h"
#include "SystemTrayMenu.h"
#include "TempDir.h"
#include "TestDisplay.h"
#include "TrayHost.h"
#include "controller_fixture.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}
inline void PrintTo(const QVariantList& l, std::ostream* os) {
    QStringList parts;
    for (const QVariant& v : l)
        parts << v.toString();
    PrintTo(parts, os);
}

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;
using lumo::test::TrayHost;
using lumo::test::TrayMenuEntry;

namespace {

lumo::test::TestDisplay testDisplay("1280x800x24");

// What fcitx 4 registers: its logo, the input method, two statuses and the virtual keyboard.
const QStringList kRegistration = {
    QStringLiteral("/Fcitx/logo:Fcitx:fcitx:Fcitx:menu"),
    QStringLiteral("/Fcitx/im:Shuangpin:fcitx-lumoime:Shuangpin:menu"),
    QStringLiteral("/Fcitx/fullwidth:Half width Character:fcitx-fullwidth-inactive:"
                   "Toggle Half/Full width Character:"),
    QStringLiteral("/Fcitx/punc:Full width punct:fcitx-punc-active:Toggle Full Width "
                   "Punctuation:"),
    QStringLiteral("/Fcitx/vk:Toggle Virtual Keyboard:fcitx-vk-inactive:Virtual Keyboard "
                   "State:menu")};

const QStringList kVirtualKeyboards = {
    QStringLiteral("/Fcitx/vk/0:Latin:fcitx-vk-inactive:Latin:"),
    QStringLiteral("/Fcitx/vk/1:Greek:fcitx-vk-inactive:Greek:"),
    QStringLiteral("/Fcitx/vk/2:Russian:fcitx-vk-inactive:Russian:")};

const QStringList kInputMethods = {
    QStringLiteral("/Fcitx/im/fcitx-keyboard-us:English (US):fcitx-kbd:English (US):"),
    QStringLiteral("/Fcitx/im/pinyin:Pinyin:fcitx-pinyin:Pinyin:"),
    QStringLiteral("/Fcitx/im/shuangpin:Shuangpin:fcitx-shuangpin:Shuangpin:"),
    QStringLiteral("/Fcitx/im/fcitx-keyboard-de-neo:German (Neo 2):fcitx-kbd:German (Neo 2):")};

// The current input method; the product's own icon keeps the panel serving.
QString imProperty(const QString& label) {
    return QStringLiteral("/Fcitx/im:%1:fcitx-lumoime:%1:menu").arg(label);
}

// Plays fcitx's side of the "ExecMenu" round trip: a triggered "/Fcitx/vk" or "/Fcitx/im" is
// answered with the list of virtual keyboards or input methods.
class FcitxMenus : public QObject {
    Q_OBJECT

public:
    explicit FcitxMenus(ControllerPeer& peer) : peer_(peer) {
        peer_.connection().connect(QString(), QString(), QStringLiteral("org.kde.impanel"),
                                   QStringLiteral("TriggerProperty"), this,
                                   SLOT(onTrigger(QString)));
    }
    QStringList vk = kVirtualKeyboards;
    QStringList im = kInputMethods;
    int answers = 0;
    bool silent = false;  // asked, it does not answer

public Q_SLOTS:
    void onTrigger(const QString& key) {
        if (silent)
            return;
        if (key == QLatin1String("/Fcitx/vk"))
            peer_.broadcast(QStringLiteral("ExecMenu"), {vk});
        else if (key == QLatin1String("/Fcitx/im"))
            peer_.broadcast(QStringLiteral("ExecMenu"), {im});
        else
            return;
        ++answers;
    }

private:
    ControllerPeer& peer_;
};

// Labels of the entries between the first and the second separator.
QStringList statusSection(const TrayMenuEntry& menu) {
    const QStringList labels = menu.labels();
    const int first = labels.indexOf(QStringLiteral("-"));
    const int second = labels.indexOf(QStringLiteral("-"), first + 1);
    return labels.mid(first + 1, second - first - 1);
}

QStringList checkedLabels(const TrayMenuEntry& menu) {
    QStringList out;
    for (const TrayMenuEntry& e : menu.children)
        if (e.checked())
            out << qPrintable(e.label());
    return out;
}

// An icon theme holding every icon name the menu and the statuses use, so that the tray reads
// the entries' icon names as a desktop with a full theme would.
class TestIconTheme {
public:
    TestIconTheme() : dir_(lumo::test::makeTempDir("tray-icons")) {
        const QString root = QString::fromStdString(dir_) + QStringLiteral("/lumo-test");
        QDir().mkpath(root + QStringLiteral("/16x16"));
        QFile index(root + QStringLiteral("/index.theme"));
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=lumo-test\nDirectories=16x16\n\n[16x16]\nSize=16\n");
        index.close();
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        for (const char* name :
             {"help-contents", "preferences-desktop", "view-refresh", "application-exit", "fcitx",
              "fcitx-lumoime", "fcitx-kbd", "fcitx-fullwidth-inactive", "fcitx-punc-active",
              "fcitx-vk-inactive"})
            image.save(root + QStringLiteral("/16x16/%1.png").arg(QLatin1String(name)));
        QIcon::setThemeSearchPaths({QString::fromStdString(dir_)});
        QIcon::setThemeName(QStringLiteral("lumo-test"));
    }
    ~TestIconTheme() { lumo::test::removeTree(dir_); }

private:
    std::string dir_;
};

// Closes the first modal box that shows up, remembering its title and text.
class ModalCloser : public QObject {
public:
    ModalCloser() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            box->accept();
            timer_.stop();
        });
        timer_.start();
    }
    QString title, text;
    QMessageBox::StandardButtons buttons;

private:
    QTimer timer_;
};

// Receives the URLs the desktop's URL handler would open.
class UrlSink : public QObject {
    Q_OBJECT

public:
    UrlSink() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlSink() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

class TrayMenuTest : public ControllerFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDisplay.started) << "no X server";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(host.start());
        icons = std::make_unique<TestIconTheme>();
        ControllerFixture::SetUp();
        ASSERT_TRUE(serve());
        item = host.waitForItem();
        ASSERT_FALSE(item.isEmpty()) << "the tray icon was not registered with the tray";
    }

    void TearDown() override {
        ControllerFixture::TearDown();
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    // Registration and current input method as fcitx sends them once a client has focus.
    void registerFcitx(const QString& currentIM = QStringLiteral("Shuangpin")) {
        peer.broadcast(QStringLiteral("RegisterProperties"), {kRegistration});
        peer.broadcast(QStringLiteral("UpdateProperty"), {imProperty(currentIM)});
        // A state of the input method changes after it; its label names no input method.
        peer.broadcast(QStringLiteral("UpdateProperty"), {kRegistration.at(2)});
        qtSpin(100);
    }

    // Opens the main menu and then submenu `title`, waiting for fcitx's answer to fill it.
    TrayMenuEntry openSubmenu(const QString& title) {
        const TrayMenuEntry root = host.open(item);
        const TrayMenuEntry* sub = root.find(title);
        if (!sub)
            return {};
        const int id = sub->id;
        const int before = menus.answers;
        host.aboutToShow(item, id);
        qtWaitUntil([&] { return menus.answers > before; });
        TrayMenuEntry filled;
        qtWaitUntil([&] {
            for (const TrayMenuEntry& e : host.layout(item).children)
                if (e.id == id)
                    filled = e;
            return !filled.children.isEmpty();
        });
        return filled;
    }

    QList<QVariantList> triggered() const { return peer.argsOf(QStringLiteral("TriggerProperty")); }

    TrayHost host;
    std::unique_ptr<TestIconTheme> icons;
    QString item;
    FcitxMenus menus{peer};
};

TEST_F(TrayMenuTest, TheTrayShowsTheIconWithTheMenuAsItsContextMenu) {
    EXPECT_EQ(host.itemProperty(item, QStringLiteral("Status")).toString(), "Active");
    // The icon is the tray's way in: the menu it exports is the panel's tray menu.
    EXPECT_EQ(ctrl->findChild<QSystemTrayIcon*>()->contextMenu(), ctrl->getTrayMenu());
    const TrayMenuEntry root = host.open(item);
    EXPECT_EQ(
        root.labels(),
        (QStringList{"Online _Help!", "-", "-", "Virtual Keyboard", "Input Method", "LumoSkin", "-",
                     "Configure", "ConfigureIMPanel", "ConfigureIM", "-", "Restart", "Exit"}));
    EXPECT_EQ(root.find("Online _Help!")->iconName(), "help-contents");
    EXPECT_EQ(root.find("Configure")->iconName(), "preferences-desktop");
    EXPECT_EQ(root.find("ConfigureIMPanel")->iconName(), "preferences-desktop");
    EXPECT_EQ(root.find("ConfigureIM")->iconName(), "preferences-desktop");
    EXPECT_EQ(root.find("Restart")->iconName(), "view-refresh");
    EXPECT_EQ(root.find("Exit")->iconName(), "application-exit");
    EXPECT_TRUE(root.find("Virtual Keyboard")->isSubmenu());
    EXPECT_TRUE(root.find("Input Method")->isSubmenu());
}

TEST_F(TrayMenuTest, ARegistrationShowsItsStatusesBetweenTheFirstTwoSeparators) {
    registerFcitx();
    TrayMenuEntry root = host.open(item);
    EXPECT_EQ(statusSection(root), (QStringList{"Half width Character", "Full width punct"}));
    EXPECT_EQ(root.find("Half width Character")->iconName(), "fcitx-fullwidth-inactive");
    EXPECT_EQ(root.find("Full width punct")->iconName(), "fcitx-punc-active");

    // A click sends the status's key to fcitx.
    ASSERT_TRUE(host.click(item, root.find("Full width punct")->id));
    ASSERT_TRUE(qtWaitUntil([&] { return !triggered().isEmpty(); }));
    EXPECT_EQ(triggered().last(), QVariantList{"/Fcitx/punc"});

    // The menu is rebuilt at every opening: a new registration replaces the entries.
    peer.broadcast(QStringLiteral("RegisterProperties"),
                   {QStringList{kRegistration.at(0), kRegistration.at(1), kRegistration.at(4),
                                kRegistration.at(2)}});
    qtSpin(100);
    root = host.open(item);
    EXPECT_EQ(statusSection(root), QStringList{"Half width Character"});
}

TEST_F(TrayMenuTest, VirtualKeyboardsComeFromFcitxWhenTheSubmenuOpens) {
    registerFcitx();
    const TrayMenuEntry vk = openSubmenu(QStringLiteral("Virtual Keyboard"));
    EXPECT_EQ(triggered().first(), QVariantList{"/Fcitx/vk"});
    EXPECT_EQ(vk.labels(), (QStringList{"Latin", "Greek", "Russian"}));
    EXPECT_EQ(vk.find("Greek")->iconName(), "fcitx-vk-inactive");
    EXPECT_FALSE(vk.find("Greek")->checkable());

    ASSERT_TRUE(host.click(item, vk.find("Greek")->id));
    ASSERT_TRUE(qtWaitUntil([&] { return triggered().size() == 2; }));
    EXPECT_EQ(triggered().last(), QVariantList{"/Fcitx/vk/1"});
}

TEST_F(TrayMenuTest, AnExecMenuNobodyAskedForIsOnlyLogged) {
    const std::string dir = lumo::test::makeTempDir("tray-log");
    const std::string log = dir + "/panel.log";
    std::ofstream(dir + "/log.conf") << "[logger]\nlevel=all\nflush=1\nfile=" << log << "\n";
    ASSERT_GE(DeraraRad_Singleton::open((dir + "/log.conf").c_str(), "logger"), 0);

    registerFcitx();
    const TrayMenuEntry vk = openSubmenu(QStringLiteral("Virtual Keyboard"));
    ASSERT_EQ(vk.labels().size(), 3);
    const TrayMenuEntry before = host.layout(item);

    // The answer consumed the request: the next "ExecMenu" is fcitx's own business.
    peer.broadcast(QStringLiteral("ExecMenu"),
                   {QStringList{QStringLiteral("/Fcitx/x/a:Alpha:fcitx-a:Tip A:menu"),
                                QStringLiteral("/Fcitx/x/b:Beta:fcitx-b:Tip B:")}});
    qtSpin(300);
    const TrayMenuEntry after = host.layout(item);
    EXPECT_EQ(after.labels(), before.labels());
    EXPECT_EQ(after.find("Virtual Keyboard")->labels(), vk.labels());
    EXPECT_TRUE(after.find("Input Method")->children.isEmpty());

    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("execMenuCallback(1:/Fcitx/x/a 2:Alpha 3:fcitx-a 4:Tip A 5:0 6:menu)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("execMenuCallback(1:/Fcitx/x/b 2:Beta 3:fcitx-b 4:Tip B 5:0 6:)"),
              std::string::npos);
    lumo::test::removeTree(dir);
}

TEST_F(TrayMenuTest, TheCurrentInputMethodIsChecked) {
    struct Case {
        const char* current;  // label of the last property update of "/Fcitx/im"
        QStringList list;     // fcitx's answer
        QStringList checked;
    };
    const Case cases[] = {
        {"Shuangpin", kInputMethods, {"Shuangpin"}},
        {"Wubi", kInputMethods, {"English (US)"}},  // no match: the first one
        {"Pinyin", {}, {}},                         // nothing to check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        menus.im = c.list;
        registerFcitx(QString::fromUtf8(c.current));
        // fcitx's "no input window" update does not change what is current.
        peer.broadcast(QStringLiteral("UpdateProperty"),
                       {QStringLiteral("/Fcitx/im:No input window:fcitx-kbd:No input window:")});
        qtSpin(100);
        TrayMenuEntry im;
        if (c.list.isEmpty()) {
            const TrayMenuEntry root = host.open(item);
            const int before = menus.answers;
            host.aboutToShow(item, root.find("Input Method")->id);
            ASSERT_TRUE(qtWaitUntil([&] { return menus.answers > before; }));
            qtSpin(200);
            im = *host.layout(item).find("Input Method");
        } else {
            im = openSubmenu(QStringLiteral("Input Method"));
        }
        ASSERT_EQ(im.children.size(), c.list.size());
        for (const TrayMenuEntry& e : im.children)
            EXPECT_EQ(e.props.value("toggle-type").toString(), "checkmark")
                << qPrintable(e.label());
        EXPECT_EQ(checkedLabels(im), c.checked);
    }

    // A click switches the input method in fcitx.
    menus.im = kInputMethods;
    const TrayMenuEntry im = openSubmenu(QStringLiteral("Input Method"));
    ASSERT_TRUE(host.click(item, im.find("Pinyin")->id));
    ASSERT_TRUE(
        qtWaitUntil([&] { return triggered().last() == QVariantList{"/Fcitx/im/pinyin"}; }));
}

TEST_F(TrayMenuTest, ReopeningSubmenusDoesNotPileUpEntries) {
    registerFcitx();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(openSubmenu(QStringLiteral("Virtual Keyboard")).children.size(), 3);
        ASSERT_EQ(openSubmenu(QStringLiteral("Input Method")).children.size(), 4);
    }
    const QList<MyAction*> entries = ctrl->getTrayMenu()->findChildren<MyAction*>();
    // Two statuses, three keyboards and four input methods; the skin menus add their own.
    int fromFcitx = 0;
    for (MyAction* a : entries)
        fromFcitx += a->getProp().key.isEmpty() ? 0 : 1;
    EXPECT_EQ(fromFcitx, 2 + 3 + 4);
}

TEST_F(TrayMenuTest, AnInputMethodNamedLikeAFixedEntryActsAsThatEntry) {
    menus.im = QStringList{QStringLiteral("/Fcitx/im/odd:Configure:fcitx-kbd:Configure:")};
    registerFcitx();
    const TrayMenuEntry im = openSubmenu(QStringLiteral("Input Method"));
    ASSERT_TRUE(host.click(item, im.find("Configure")->id));
    ASSERT_TRUE(qtWaitUntil([&] { return peer.count(QStringLiteral("Configure")) == 1; }));
    qtSpin(100);
    for (const QVariantList& args : triggered())
        EXPECT_NE(args, QVariantList{"/Fcitx/im/odd"});
}

// Each fixed entry's action, for those that leave the panel running.
TEST_F(TrayMenuTest, FixedEntriesReachFcitxTheDesktopAndTheConfigurationTool) {
    lumo::test::StandIns programs;
    UrlSink urls;
    TrayMenuEntry root = host.open(item);

    ASSERT_TRUE(host.click(item, root.find("Configure")->id));
    EXPECT_TRUE(qtWaitUntil([&] { return peer.count(QStringLiteral("Configure")) == 1; }));

    ASSERT_TRUE(host.click(item, root.find("ConfigureIM")->id));
    EXPECT_TRUE(qtWaitUntil([&] { return !triggered().isEmpty(); }));
    EXPECT_EQ(triggered().value(0), QVariantList{"/Fcitx/logo/configureim"});

    ASSERT_TRUE(host.click(item, root.find("Online _Help!")->id));
    ASSERT_TRUE(qtWaitUntil([&] { return !urls.opened.isEmpty(); }));
    EXPECT_EQ(urls.opened.first().host(), "fcitx-im.org");

    // The configuration tool is not installed in this build's program directory: the user is
    // told so, and the start is still attempted (here it finds the stand-in).
    root = host.open(item);
    {
        ModalCloser closer;
        ASSERT_TRUE(host.click(item, root.find("ConfigureIMPanel")->id));
        ASSERT_TRUE(qtWaitUntil([&] { return !closer.title.isEmpty(); }));
        EXPECT_EQ(closer.title, "Warning");
        EXPECT_EQ(closer.text, "Please install lumoime-revidada-configtool!");
        EXPECT_EQ(closer.buttons, QMessageBox::Ok);
    }
    ASSERT_TRUE(programs.waitForStarts(1));
    EXPECT_EQ(programs.starts().first().name, "lumoime-revidada-configtool");
    EXPECT_TRUE(programs.starts().first().args.isEmpty());

    // Nothing but those: no restart, no exit.
    EXPECT_EQ(peer.count(QStringLiteral("Restart")), 0);
    EXPECT_EQ(peer.count(QStringLiteral("Exit")), 0);
}

// fcitx5 as the peer: it registers no logo (its first entry is the input method), names its
// input methods and keyboard layouts its own way, and reports "Not available" while no client
// has the focus; it has no virtual keyboards.
TEST_F(TrayMenuTest, Fcitx5sRegistrationAndInputMethods) {
    ASSERT_TRUE(peer.connection().registerService(QStringLiteral("org.fcitx.Fcitx5")));
    menus.im = QStringList{
        QStringLiteral("/Fcitx/im/keyboard-us:Keyboard - English (US):input-keyboard::"),
        QStringLiteral("/Fcitx/im/lumoime:LumoIME:fcitx-lumoime::")};
    peer.broadcast(
        QStringLiteral("RegisterProperties"),
        {QStringList{
            QStringLiteral("/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络"),
            QStringLiteral("/Fcitx/chttrans:Simplified Chinese:fcitx-chttrans-inactive::"),
            QStringLiteral("/Fcitx/punctuation:Full width punctuation:fcitx-punc-active::"),
            QStringLiteral("/Fcitx/fullwidth:Half width Character:fcitx-fullwidth-inactive::")}});
    peer.broadcast(QStringLiteral("UpdateProperty"),
                   {QStringLiteral("/Fcitx/im:LumoIME:fcitx-lumoime::menu,label=络")});
    peer.broadcast(
        QStringLiteral("UpdateProperty"),
        {QStringLiteral("/Fcitx/im:Not available:input-keyboard-symbolic::menu,label=")});
    qtSpin(200);
    // Still serving: "Not available" is no other input method.
    EXPECT_EQ(trayIcons(), 1);

    TrayMenuEntry root = host.open(item);
    EXPECT_EQ(statusSection(root), (QStringList{"Simplified Chinese", "Full width punctuation",
                                                "Half width Character"}));
    EXPECT_EQ(root.find("Virtual Keyboard"), nullptr);
    ASSERT_TRUE(host.click(item, root.find("Full width punctuation")->id));
    ASSERT_TRUE(qtWaitUntil([&] { return !triggered().isEmpty(); }));
    EXPECT_EQ(triggered().last(), QVariantList{"/Fcitx/punctuation"});

    const TrayMenuEntry im = openSubmenu(QStringLiteral("Input Method"));
    EXPECT_EQ(im.labels(), (QStringList{"Keyboard - English (US)", "LumoIME"}));
    EXPECT_EQ(checkedLabels(im), QStringList{"LumoIME"});
    ASSERT_TRUE(host.click(item, im.find("Keyboard - English (US)")->id));
    ASSERT_TRUE(
        qtWaitUntil([&] { return triggered().last() == QVariantList{"/Fcitx/im/keyboard-us"}; }));
}

// The engine switches the panel off and on whenever the user leaves and comes back to the
// product's input method, for weeks: the tray icon goes and comes back each time, and each
// time it is a working StatusNotifierItem, without a bus connection left behind by the last.
TEST_F(TrayMenuTest, DeselectionAndSelectionLeaveNoBusConnectionBehind) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const auto ownConnections = [&] {
        int n = 0;
        for (const QString& name : bus->registeredServiceNames().value())
            if (name.startsWith(QLatin1Char(':')) &&
                bus->servicePid(name).value() == uint(getpid()))
                ++n;
        return n;
    };
    const auto cycle = [&] {
        ctrl->onIMESelect(false);
        EXPECT_TRUE(qtWaitUntil([&] { return host.items().isEmpty(); }));
        EXPECT_TRUE(serve());
        item = host.waitForItem();
    };
    cycle();
    const int connections = ownConnections();
    for (int i = 0; i < 5; ++i)
        cycle();
    EXPECT_EQ(ownConnections(), connections);
    ASSERT_FALSE(item.isEmpty());
    EXPECT_NE(host.open(item).find("LumoSkin"), nullptr);
}

class TrayMenuUnityTest : public TrayMenuTest {
protected:
    void SetUp() override {
        qputenv("XDG_CURRENT_DESKTOP", "Unity");
        TrayMenuTest::SetUp();
    }

    // Opens the main menu as Unity's tray does and waits for fcitx's input methods to be in it.
    TrayMenuEntry openWithInputMethods() {
        const int before = menus.answers;
        host.aboutToShow(item, 0);
        TrayMenuEntry root;
        qtWaitUntil([&] {
            if (menus.answers == before)
                return false;
            root = host.layout(item);
            return root.find("Restart") != nullptr;
        });
        return root;
    }
};

TEST_F(TrayMenuUnityTest, InputMethodsAndDesktopEntriesAreInTheMainMenu) {
    registerFcitx(QStringLiteral("Pinyin"));
    const TrayMenuEntry root = openWithInputMethods();
    EXPECT_EQ(triggered().value(0), QVariantList{"/Fcitx/im"});
    const QStringList expected =
        QStringLiteral(
            "Online _Help!|-|English (US)|Pinyin|Shuangpin|German (Neo 2)|-|"
            "Half width Character|Full width punct|-|Virtual Keyboard|LumoSkin|-|"
            "Configure|ConfigureIMPanel|ConfigureIM|-|Character Map|"
            "Keyboard Layout Chart|Text Entry Settings…|-|Restart|Exit")
            .split(QLatin1Char('|'));
    EXPECT_EQ(root.labels(), expected);
    EXPECT_EQ(checkedLabels(root), QStringList{"Pinyin"});
    EXPECT_TRUE(root.find("Character Map")->iconName().isEmpty());
    EXPECT_EQ(root.find("Input Method"), nullptr);
}

// The main menu does not wait for fcitx's input methods: even a silent fcitx leaves every other
// entry, Restart and Exit among them, in the first opening.
TEST_F(TrayMenuUnityTest, TheMainMenuIsCompleteBeforeFcitxAnswers) {
    menus.silent = true;
    registerFcitx(QStringLiteral("Pinyin"));
    const TrayMenuEntry root = host.open(item);
    const QStringList expected =
        QStringLiteral(
            "Online _Help!|-|-|Half width Character|Full width punct|-|Virtual Keyboard|"
            "LumoSkin|-|Configure|ConfigureIMPanel|ConfigureIM|-|Character Map|"
            "Keyboard Layout Chart|Text Entry Settings…|-|Restart|Exit")
            .split(QLatin1Char('|'));
    EXPECT_EQ(root.labels(), expected);
    // The input methods are still asked for.
    EXPECT_TRUE(qtWaitUntil([&] { return !triggered().isEmpty(); }));
    EXPECT_EQ(triggered().value(0), QVariantList{"/Fcitx/im"});
}

TEST_F(TrayMenuUnityTest, DesktopEntriesStartTheirPrograms) {
    lumo::test::StandIns programs;
    struct Case {
        const char* current;  // current input method
        const char* entry;
        const char* program;
        QStringList args;
    };
    const Case cases[] = {
        {"Pinyin", "Character Map", "gucharmap", {}},
        {"Pinyin", "Text Entry Settings…", "unity-control-center", {"region", "layouts"}},
        // Any input method that is not a keyboard layout shows the US layout.
        {"Pinyin", "Keyboard Layout Chart", "gkbd-keyboard-display", {"-l", "us"}},
        // A keyboard layout with a variant: layout and variant separated by a tab.
        {"German (Neo 2)", "Keyboard Layout Chart", "gkbd-keyboard-display", {"-l", "de\tneo"}},
        {"English (US)", "Keyboard Layout Chart", "gkbd-keyboard-display", {"-l", "us"}},
    };
    int started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " / " + c.current);
        registerFcitx(QString::fromUtf8(c.current));
        const TrayMenuEntry root = openWithInputMethods();
        const TrayMenuEntry* entry = root.find(QString::fromUtf8(c.entry));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(host.click(item, entry->id));
        ASSERT_TRUE(programs.waitForStarts(++started));
        const lumo::test::StandIns::Start s = programs.starts().last();
        EXPECT_EQ(s.name, c.program);
        EXPECT_EQ(s.args, c.args);
    }
}

// Where the tray has no menu host of its own, the panel draws the menu at the pointer, and Qt
// puts it inside the screen as it opens. The input methods that fcitx sends afterwards grow
// it; grown, it still has to fit.
TEST_F(TrayMenuUnityTest, AMenuThatGrowsWhileOpenStaysOnTheScreen) {
    registerFcitx(QStringLiteral("Pinyin"));
    QMenu* menu = ctrl->getTrayMenu();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint corner = area.bottomRight() - QPoint(2, 2);
    QCursor::setPos(corner);
    menu->popup(corner);
    const auto grown = [&] {
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Pinyin"))
                return menu->size() == menu->sizeHint();
        return false;
    };
    ASSERT_TRUE(qtWaitUntil(grown));
    EXPECT_TRUE(qtWaitUntil([&] { return area.contains(menu->geometry()); }))
        << menu->geometry().y() << "+" << menu->height();
    menu->hide();
}

#include "TrayMenuTest.moc"

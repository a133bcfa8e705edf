#include "SystemTrayMenu.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

#include "DetachedLaunch.h"
#include "FcitxDialect.h"
#include "InstalledPaths.h"
#include "Lumo_Log.h"
#include "MenuScreenFit.h"
#include "MyAction.h"
#include "PanelAgent.h"
#include "ProgramLauncher.h"
#include "SkinMenu.h"

namespace {

const char kHelpUrl[] = "https://fcitx-im.org/wiki/Fcitx_4";
const char kIMKey[] = "/Fcitx/im";
const char kLogoKey[] = "/Fcitx/logo";
const char kConfigureIMKey[] = "/Fcitx/logo/configureim";
const char kKeyboardIMPrefix[] = "/Fcitx/im/fcitx-keyboard-";
const char kConfigTool[] = "lumoime-revidada-configtool";
const char kPanelProgram[] = "lumoime-revidada";
// How long a restart or an exit waits for the bus to take what it told fcitx before the
// process ends anyway.
constexpr int kSignalsSentTimeoutMs = 2000;

QIcon themeIcon(const QString& name) {
    return QIcon::fromTheme(name);
}

}  // namespace

SystemTrayMenu::SystemTrayMenu(PanelAgent* agent) : mAgent(agent) {}

SystemTrayMenu::~SystemTrayMenu() {
    // Entries of the submenus are owned by the submenus; the submenus by this menu.
    delete mVKListMenu;
    delete mIMListMenu;
    delete mSkinMenu;
    delete mLumoSkinMenu;
}

bool SystemTrayMenu::isUnity() {
    return qgetenv("XDG_CURRENT_DESKTOP") == "Unity";
}

void SystemTrayMenu::init() {
    mVKListMenu = new QMenu(tr("Virtual Keyboard"), this);
    mIMListMenu = new QMenu(tr("Input Method"), this);
    // Building the skin menus loads the stored skins, so the window is skinned from the first
    // start. The general skin goes first: the product skin, installed last, is the one shown.
    mSkinMenu = new SkinMenu(tr("Skin"), this);
    mLumoSkinMenu = new SkinMenu(tr("LumoSkin"), this);

    // Drawn by the panel itself where the tray has no menu host of its own: entries that
    // fcitx sends while a menu is open would grow it past the screen's edge.
    for (QMenu* menu : {static_cast<QMenu*>(this), mVKListMenu, mIMListMenu})
        new MenuScreenFit(menu);

    connect(mVKListMenu, &QMenu::aboutToShow, this, &SystemTrayMenu::triggerUpdateVKListMenu);
    connect(mIMListMenu, &QMenu::aboutToShow, this, &SystemTrayMenu::triggerUpdateIMListMenu);
    // The main menu is built at once, so that it is never empty and always offers Restart and
    // Exit, even when fcitx stays silent. On Unity it also shows the input methods itself: it
    // asks for them and is rebuilt when they arrive.
    connect(this, &QMenu::aboutToShow, this, &SystemTrayMenu::triggerUpdateMainMenu);
    if (isUnity())
        connect(this, &QMenu::aboutToShow, this, &SystemTrayMenu::triggerUpdateIMListMenu);
    // Entries of the submenus arrive here too.
    connect(this, &QMenu::triggered, this, &SystemTrayMenu::menuItemOnClick);

    connect(mAgent, &PanelAgent::execMenu, this, &SystemTrayMenu::execMenu);
    connect(mAgent, &PanelAgent::registerProperties, this, &SystemTrayMenu::registerProperties);
    connect(mAgent, &PanelAgent::updateProperty, this, &SystemTrayMenu::updateProperty);
}

void SystemTrayMenu::registerProperties(const QList<KimpanelProperty>& props) {
    // fcitx 4's logo and the current input method are shown elsewhere, and the virtual
    // keyboard has a submenu of its own. Told apart by key: fcitx5 registers no logo, and its
    // first entry is the input method.
    mStatusMenuList.clear();
    // fcitx5 announces the current input method of a client that had the focus before the
    // panel appeared only in its registration.
    if (mAgent->peer() == FcitxKind::Fcitx5)
        for (const KimpanelProperty& p : props)
            if (p.key == QLatin1String(kIMKey))
                updateProperty(p);
    for (const KimpanelProperty& p : props)
        if (p.key != QLatin1String(kLogoKey) && p.key != QLatin1String(kIMKey) &&
            p.key != QLatin1String(FcitxDialect::kVirtualKeyboardKey))
            mStatusMenuList.append(p);
}

void SystemTrayMenu::updateProperty(const KimpanelProperty& prop) {
    // The other properties are states of the input method, not its name.
    if (!FcitxDialect::isInputMethod(prop))
        return;
    if (!FcitxDialect::isNoClient(prop, mAgent->peer()))
        mCurtIMLabel = prop.label;
}

void SystemTrayMenu::triggerUpdateMainMenu() {
    clear();
    addAction(themeIcon(QStringLiteral("help-contents")), tr("Online &Help!"));
    addSeparator();

    const bool unity = isUnity();
    if (unity) {
        appendIMListToMenu(this, mIMList);
        addSeparator();
    }
    appendPropertyEntries(this, mStatusMenuList, false);

    addSeparator();
    // fcitx5 has no virtual keyboards.
    if (mAgent->peer() == FcitxKind::Fcitx4)
        addMenu(mVKListMenu);
    if (!unity)
        addMenu(mIMListMenu);
    // The general skin menu is not offered: its skin is loaded at start only.
    addMenu(mLumoSkinMenu);
    addSeparator();

    addAction(themeIcon(QStringLiteral("preferences-desktop")), tr("Configure"));
    addAction(themeIcon(QStringLiteral("preferences-desktop")), tr("ConfigureIMPanel"));
    addAction(themeIcon(QStringLiteral("preferences-desktop")), tr("ConfigureIM"));
    addSeparator();

    if (unity) {
        addAction(tr("Character Map"));
        addAction(tr("Keyboard Layout Chart"));
        addAction(tr("Text Entry Settings…"));
        addSeparator();
    }

    addAction(themeIcon(QStringLiteral("view-refresh")), tr("Restart"));
    addAction(themeIcon(QStringLiteral("application-exit")), tr("Exit"));
}

void SystemTrayMenu::triggerUpdateVKListMenu() {
    mExecMenuType = updateVKListMenu;
    mAgent->triggerProperty(QLatin1String(FcitxDialect::kVirtualKeyboardKey));
}

void SystemTrayMenu::triggerUpdateIMListMenu() {
    mExecMenuType = updateIMListMenu;
    mAgent->triggerProperty(QLatin1String(kIMKey));
}

void SystemTrayMenu::execMenu(const QList<KimpanelProperty>& props) {
    const ExecMenuType type = mExecMenuType;
    mExecMenuType = nullExecMenuType;
    switch (type) {
        case updateVKListMenu:
            mVKListMenu->clear();
            appendPropertyEntries(mVKListMenu, props, false);
            break;
        case updateIMListMenu:
            if (isUnity()) {
                mIMList = props;
                triggerUpdateMainMenu();
            } else {
                mIMListMenu->clear();
                appendIMListToMenu(mIMListMenu, props);
            }
            break;
        case nullExecMenuType:
            // A menu this panel did not ask for (the framework's own, say): nothing to show.
            for (const KimpanelProperty& p : props)
                LUMO_DEBUG("%s", qPrintable(QStringLiteral("execMenuCallback(1:%1 2:%2 3:%3 4:%4 "
                                                           "5:%5 6:%6)")
                                                .arg(p.key, p.label, p.icon, p.tip)
                                                .arg(static_cast<int>(p.state))
                                                .arg(p.menu)));
            break;
    }
}

// Entries are parented to the menu that lists them, so that clearing that menu deletes them
// instead of piling them up under the main menu at every opening.
void SystemTrayMenu::appendPropertyEntries(QMenu* menu, const QList<KimpanelProperty>& props,
                                           bool checkable) {
    for (const KimpanelProperty& p : props) {
        auto* action = new MyAction(themeIcon(p.icon), p.label, menu);
        action->setProp(p);
        action->setCheckable(checkable);
        menu->addAction(action);
    }
}

void SystemTrayMenu::appendIMListToMenu(QMenu* menu, const QList<KimpanelProperty>& props) {
    const QList<QAction*> before = menu->actions();
    appendPropertyEntries(menu, props, true);
    QAction* first = nullptr;
    bool matched = false;
    for (QAction* action : menu->actions()) {
        if (before.contains(action))
            continue;
        if (!first)
            first = action;
        if (!matched && action->text() == mCurtIMLabel) {
            action->setChecked(true);
            matched = true;
        }
    }
    if (!matched && first)
        first->setChecked(true);
}

void SystemTrayMenu::menuItemOnClick(QAction* action) {
    if (!action || runFixedEntry(action->text()))
        return;
    auto* entry = qobject_cast<MyAction*>(action);
    if (!entry || entry->getProp().key.isEmpty())
        return;  // a skin entry: its own menu handles it
    const QString key = entry->getProp().key;
    LUMO_INFO("SystemTrayMenu::menuItemOnClick | press key:%s", key.toUtf8().constData());
    mAgent->triggerProperty(key);
}

// The fixed entries are recognised by their text, so an entry of a submenu that reads the same
// is taken for the fixed entry.
bool SystemTrayMenu::runFixedEntry(const QString& text) {
    if (text == tr("Online &Help!")) {
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpUrl)));
    } else if (text == tr("ConfigureIM")) {
        LUMO_INFO("SystemTrayMenu::menuItemOnClick | press ConfigureIM:%s", kConfigureIMKey);
        // fcitx5 has no logo menu; it opens its configuration on the panel's request.
        if (mAgent->peer() == FcitxKind::Fcitx5)
            mAgent->configure();
        else
            mAgent->triggerProperty(QLatin1String(kConfigureIMKey));
    } else if (text == tr("ConfigureIMPanel")) {
        openConfigTool();
    } else if (text == tr("Configure")) {
        mAgent->configure();
    } else if (text == tr("Restart")) {
        // fcitx is told once the new panel runs: told earlier, it would restart towards a
        // panel that may never come.
        startReplacement(true);
    } else if (text == tr("Exit")) {
        mAgent->exit();
        // Status 0 through the end of the event loop, so that the entry function takes the
        // controller and the engine link down in order (a bare exit() here would destroy the
        // statics under the engine link's running threads). Only once the bus has the signal:
        // D-Bus sends from a thread of its own, and a process that ends first may take the
        // signal with it.
        mAgent->afterSignalsSent(
            this, [] { QCoreApplication::exit(0); }, kSignalsSentTimeoutMs);
    } else if (text == tr("Character Map")) {
        startChildApp("gucharmap");
    } else if (text == tr("Keyboard Layout Chart")) {
        showKeyboardLayoutChart();
    } else if (text == tr("Text Entry Settings…")) {
        const char* const argv[] = {"unity-control-center", "region", "layouts", nullptr};
        startChildApp(argv[0], argv);
    } else {
        return false;
    }
    return true;
}

void SystemTrayMenu::openConfigTool() {
    // Copied at once: the path helpers share one buffer.
    const QString installed = QString::fromLocal8Bit(getRevidadaBinPath(kConfigTool));
    if (!QFileInfo::exists(installed))
        QMessageBox::warning(nullptr, tr("Warning"),
                             tr("Please install lumoime-revidada-configtool!"), QMessageBox::Ok);
    startChildApp(kConfigTool);
}

void SystemTrayMenu::showKeyboardLayoutChart() {
    QString layout = QStringLiteral("us");
    const QString prefix = QLatin1String(kKeyboardIMPrefix);
    for (const KimpanelProperty& im : mIMList) {
        if (im.label != mCurtIMLabel)
            continue;
        if (im.key.startsWith(prefix))
            layout = im.key.mid(prefix.size());
        break;
    }
    // The chart takes "layout<TAB>variant".
    QByteArray arg = layout.toLatin1();
    const int dash = arg.indexOf('-');
    if (dash >= 0)
        arg[dash] = '\t';
    const char* const argv[] = {"gkbd-keyboard-display", "-l", arg.constData(), nullptr};
    startChildApp(argv[0], argv);
}

void SystemTrayMenu::startChildApp(const char* file) {
    const char* const argv[] = {file, nullptr};
    startChildApp(file, argv);
}

void SystemTrayMenu::startChildApp(const char* file, const char* const* argv) {
    LUMO_INFO("SystemTrayMenu::startChildApp | file:%s", file);
    QStringList args;
    for (const char* const* a = argv + 1; *a; ++a)
        args << QString::fromLocal8Bit(*a);
    ProgramLauncher::launch(QString::fromLocal8Bit(file), args);
}

void SystemTrayMenu::restart() {
    startReplacement(false);
}

void SystemTrayMenu::startReplacement(bool tellFcitx) {
    LUMO_INFO("SystemTrayMenu::restart | tell fcitx:%d", tellFcitx ? 1 : 0);
    if (mReplacement) {
        LUMO_INFO("SystemTrayMenu::restart | a new panel is starting already");
        return;
    }
    // The new panel may meet the lock still held by this one: it is told whose it is.
    mReplacement = new ProgramLauncher(QLatin1String(kPanelProgram), {},
                                       ProgramLauncher::WhenOwnerGoes::KeepRunning, this);
    mReplacement->inheritStandardStreams();
    mReplacement->setEnvironmentValue(kRestartedFromEnv, QByteArray::number(::getpid()));
    connect(mReplacement, &ProgramLauncher::started, this, [this, tellFcitx] {
        emit aboutToRestart();
        if (!tellFcitx)
            endForReplacement();
        mAgent->restart();
        mAgent->afterSignalsSent(this, &SystemTrayMenu::endForReplacement, kSignalsSentTimeoutMs);
    });
    connect(mReplacement, &ProgramLauncher::failedToStart, this, [this] {
        LUMO_ERROR("SystemTrayMenu::restart | no new panel could be started: this one goes on");
        mReplacement->deleteLater();
        mReplacement = nullptr;
    });
    if (!mReplacement->start()) {
        LUMO_ERROR("SystemTrayMenu::restart | no new panel could be started: this one goes on");
        delete mReplacement;
        mReplacement = nullptr;
    }
}

void SystemTrayMenu::endForReplacement() {
    LUMO_INFO("SystemTrayMenu::endForReplacement | the new panel runs");
    // Ends at once, without exit handlers: the engine link's threads are still running, and
    // the new panel waits for this process's lock.
    if (DeraraRad* log = DeraraRad_Singleton::logger())
        log->flush();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

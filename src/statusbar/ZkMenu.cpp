/*
 * Builds and drives the status bar's context menu: a main menu of toggle and launch entries plus a
 * help submenu, each entry tagged with its MHD value as action data. Triggering an entry emits a
 * toggle signal, starts one of three external programs, or opens the feedback or about dialog.
 * Hovering swaps the entry's image to its active form and resets the others to inactive. The
 * status handlers record the full/half-width, punctuation and simplified/traditional states that
 * imageFor reads to choose each toggle's image.
 */
#include "ZkMenu.h"

#include <QAction>
#include <QMouseEvent>

#include "Lumo_Log.h"
#include "ProgramLauncher.h"
#include "QTMyIconStyle.h"
#include "WindowPlacement.h"
#include "ZkAboutDialog.h"
#include "ZkUserCbDialog.h"
#include "ScaledImage.h"

using namespace ORVANE;

namespace {
constexpr int kIconSize = 12;
constexpr int kFontPixels = 12;
}  // namespace

// pMenu is built with this widget and deleted by hand in the destructor, help_menu is built
// without one and held by its unique_ptr, and the three launchers are built with this widget.
ZkMenu::ZkMenu(QWidget* parent)
    : QWidget(parent),
      pMenu(new QZkCMenu(this)),
      help_menu(std::make_unique<QZkCMenu>(tr("帮助中心"))),
      m_pMyStyle(std::make_unique<ORVANE1::QTMyIconStyle>(kIconSize)),
      // The settings tool and the wizard hold choices the user has not saved yet: they outlive
      // the menu. The symbol table only serves typing into this input method: it goes with it.
      gQProcessSet(new ProgramLauncher(QStringLiteral(LUMO_BIN_DIR "RIRoziduv"), {},
                                       ProgramLauncher::WhenOwnerGoes::KeepRunning, this)),
      gQProcessWizard(new ProgramLauncher(QStringLiteral(LUMO_BIN_DIR "RIRoziduvWizard"), {},
                                          ProgramLauncher::WhenOwnerGoes::KeepRunning, this)),
      gQProcessSymbols(new ProgramLauncher(QStringLiteral(LUMO_BIN_DIR "SpecificSymbol"), {},
                                           ProgramLauncher::WhenOwnerGoes::End, this)) {
    createZkMenu();
}

ZkMenu::~ZkMenu() {
    // The submenu's entry sits in the main menu; the submenu goes first so that entry goes
    // with it, then the main menu with its own entries.
    help_menu.reset();
    // Deleting pMenu in the destructor body ends it before the member m_pMyStyle, the style it was
    // given with setStyle, which Qt leaves with the caller.
    delete pMenu;
    pMenu = nullptr;
}

// Every entry carries its MHD as int data; entry(), imageFor(), paintMenuControl() and the trigger
// handler all dispatch on that value, so two entries must not share one.
QAction* ZkMenu::addEntry(QZkCMenu* menu, const QString& text, MHD data) {
    QAction* entry = menu->addAction(text);
    entry->setData(static_cast<int>(data));
    QFont f = entry->font();
    f.setPixelSize(kFontPixels);
    entry->setFont(f);
    entry->setIconVisibleInMenu(true);
    connect(entry, &QAction::triggered, this, &ZkMenu::onTaskBoxContextMenuTriggerEvent);
    // The feedback entry gets no hover handler: hovering it neither swaps an image nor repaints
    // the other entries.
    if (data != MENU_HELP_DATA_USRCALLBACK)
        connect(entry, &QAction::hovered, this, &ZkMenu::onTaskBoxContextMenuHoveredEvent);
    return entry;
}

// Only the settings, wizard and help entries get an image here; the three toggle entries get
// theirs once the matching status handler runs.
void ZkMenu::createZkMenu() {
    pMenu->setStyle(m_pMyStyle.get());
    pMenu->setContextMenuPolicy(Qt::NoContextMenu);
    QFont f = pMenu->font();
    f.setPixelSize(kFontPixels);
    pMenu->setFont(f);
    help_menu->setFont(f);

    addEntry(pMenu, tr("全半角切换"), MENU_HELP_DATA_FHANAGLE);
    addEntry(pMenu, tr("中英文标点切换"), MENU_HELP_DATA_CECHANGE);
    addEntry(pMenu, tr("简繁体切换"), MENU_HELP_DATA_LANCHANGE);
    addEntry(pMenu, tr("隐藏状态栏"), MENU_HELP_DATA_STATUSBAR);
    setImage(addEntry(pMenu, tr("属性设置"), MENU_HELP_DATA_ATTRSETTTING),
             QStringLiteral("shuxing-inactive.png"));
    addEntry(pMenu, tr("符号大全"), MENU_HELP_DATA_SYMBOLS);
    setImage(addEntry(pMenu, tr("设置向导"), MENU_HELP_DATA_SETTIP),
             QStringLiteral("xiangdao-inactive.png"));

    addEntry(help_menu.get(), tr("用户反馈"), MENU_HELP_DATA_USRCALLBACK);
    addEntry(help_menu.get(), tr("关于输入法"), MENU_HELP_DATA_ABOUT);
    // The submenu's own action is not made by addEntry, so its data, font, image and both handlers
    // are set by hand to let entry(), imageFor() and the hover repaint treat it like the others.
    QAction* help = pMenu->addMenu(help_menu.get());
    help->setData(static_cast<int>(MENU_HELP_DATA_HELP_CENTER));
    help->setFont(f);
    help->setIconVisibleInMenu(true);
    setImage(help, QStringLiteral("bangzhu-inactive.png"));
    connect(help, &QAction::triggered, this, &ZkMenu::onTaskBoxContextMenuTriggerEvent);
    connect(help, &QAction::hovered, this, &ZkMenu::onTaskBoxContextMenuHoveredEvent);

    connect(pMenu, &QZkCMenu::ZkLeaveEvent, this, &ZkMenu::mouseLeaveEventMenu);
    // Both menus pass their events through eventFilter, which drops right-button presses.
    pMenu->installEventFilter(this);
    help_menu->installEventFilter(this);
}

// Searches the main menu first, then the help submenu; the first entry whose data matches wins,
// and nullptr comes back when none does, which every caller checks.
QAction* ZkMenu::entry(MHD data) const {
    for (QMenu* menu : {static_cast<QMenu*>(pMenu), static_cast<QMenu*>(help_menu.get())})
        for (QAction* a : menu->actions())
            if (a->data().toInt() == data)
                return a;
    return nullptr;
}

void ZkMenu::setEntryEnabled(MHD data, bool enabled) {
    if (QAction* a = entry(data))
        a->setEnabled(enabled);
}

// Only the settings, wizard and symbol entries map to a program; any other value gives nullptr.
ProgramLauncher* ZkMenu::launcher(MHD data) const {
    switch (data) {
        case MENU_HELP_DATA_ATTRSETTTING:
            return gQProcessSet;
        case MENU_HELP_DATA_SETTIP:
            return gQProcessWizard;
        case MENU_HELP_DATA_SYMBOLS:
            return gQProcessSymbols;
        default:
            return nullptr;
    }
}

// With pos (500, 400) and a 200 by 150 menu, the wanted rectangle starts at (300, 250), so the
// menu's bottom-right corner lies at the point.
void ZkMenu::showPos(const QPoint& pos) {
    const QSize size = pMenu->sizeHint();
    // Where the corner would push it off the screen (a bar dragged to the top left), the menu
    // moves back inside, so that every entry stays in reach.
    const QRect wanted(pos - QPoint(size.width(), size.height()), size);
    pMenu->setGeometry(ORVANE::fitInto(wanted, ORVANE::availableAreaAt(pos)));
    pMenu->show();
}

void ZkMenu::setAboutDialog(ZkAboutDialog* dialog) {
    about_dialog = dialog;
}

// The toggle entries choose their stem from the recorded state: full-width state IME_QUAN_JAIO and
// active true give "quanjiao-active.png", any other state "banjiao-active.png". Data with no image
// gives an empty text.
QString ZkMenu::imageFor(int data, bool active) const {
    QString stem;
    switch (data) {
        case MENU_HELP_DATA_HELP_CENTER:
            stem = QStringLiteral("bangzhu");
            break;
        case MENU_HELP_DATA_FHANAGLE:
            stem = m_statusBarStatus_fh == IME_QUAN_JAIO ? QStringLiteral("quanjiao")
                                                         : QStringLiteral("banjiao");
            break;
        case MENU_HELP_DATA_CECHANGE:
            stem = m_statusBarStatus_cepun == IME_CHINA_TOKEN ? QStringLiteral("zhongbiao")
                                                              : QStringLiteral("yinbiao");
            break;
        case MENU_HELP_DATA_LANCHANGE:
            stem = m_statusBarStatus_jf == IME_JIAN_METHOD ? QStringLiteral("jian")
                                                           : QStringLiteral("fan");
            break;
        case MENU_HELP_DATA_ATTRSETTTING:
            stem = QStringLiteral("shuxing");
            break;
        case MENU_HELP_DATA_SETTIP:
            stem = QStringLiteral("xiangdao");
            break;
        default:
            return QString();
    }
    return stem + (active ? QStringLiteral("-active.png") : QStringLiteral("-inactive.png"));
}

void ZkMenu::setImage(QAction* entry, const QString& image) {
    entry->setIcon(ORVANE::scaledIcon(iconPath(image)));
    // The file name stays readable beside the icon, which does not keep it.
    entry->setProperty("image", image);
}

// Records the state first so that imageFor picks the matching stem, then shows the inactive image;
// the zh/en and simplified/traditional handlers below do the same for their entries.
void ZkMenu::onTaskBoxContextMenuFullwidthEvent(IME_SBST state) {
    m_statusBarStatus_fh = state;
    if (QAction* a = entry(MENU_HELP_DATA_FHANAGLE)) {
        setImage(a, imageFor(MENU_HELP_DATA_FHANAGLE, false));
        a->setIconVisibleInMenu(true);
    }
}

void ZkMenu::onTaskBoxContextMenuZhEnEvent(IME_SBST state) {
    m_statusBarStatus_cepun = state;
    if (QAction* a = entry(MENU_HELP_DATA_CECHANGE))
        setImage(a, imageFor(MENU_HELP_DATA_CECHANGE, false));
}

void ZkMenu::onTaskBoxContextMenuJianFanEvent(IME_SBST state) {
    m_statusBarStatus_jf = state;
    if (QAction* a = entry(MENU_HELP_DATA_LANCHANGE))
        setImage(a, imageFor(MENU_HELP_DATA_LANCHANGE, false));
}

// Only the label changes: IME_STATUS_BAR_DISCVR offers to show the bar, any other state offers to
// hide it.
void ZkMenu::onTaskBoxContextMenuStatusBarEvent(IME_SBST state) {
    if (QAction* a = entry(MENU_HELP_DATA_STATUSBAR))
        a->setText(state == IME_STATUS_BAR_DISCVR ? tr("显示状态栏") : tr("隐藏状态栏"));
}

void ZkMenu::onTaskBoxContextMenuTriggerEvent(bool) {
    auto* picked = qobject_cast<QAction*>(sender());
    // Qt 5 lets a disabled entry be triggered from code.
    if (!picked || !picked->isEnabled())
        return;
    // The help entry and any unknown data fall to the default and do nothing.
    switch (picked->data().toInt()) {
        case MENU_HELP_DATA_FHANAGLE:
            emit zkFcitxFullwidth();
            break;
        case MENU_HELP_DATA_CECHANGE:
            emit zkFcitxZHEN();
            break;
        case MENU_HELP_DATA_LANCHANGE:
            emit zkFcitxChttrans();
            break;
        case MENU_HELP_DATA_STATUSBAR:
            LUMO_INFO("ZkMenu::onTaskBoxContextMenuTriggerEvent | MENU_HELP_DATA_STATUSBAR ");
            emit zkFcitxStatusBarState();
            break;
        case MENU_HELP_DATA_ATTRSETTTING:
            LUMO_INFO("ZkMenu::onTaskBoxContextMenuTriggerEvent | start /usr/bin/RIRoziduv");
            gQProcessSet->start();
            break;
        case MENU_HELP_DATA_SETTIP:
            LUMO_INFO("ZkMenu::onTaskBoxContextMenuTriggerEvent | start /usr/bin/RIRoziduvWizard");
            gQProcessWizard->start();
            break;
        case MENU_HELP_DATA_USRCALLBACK:
            openFeedbackDialog();
            break;
        case MENU_HELP_DATA_ABOUT:
            if (about_dialog)
                about_dialog->showPos();
            break;
        case MENU_HELP_DATA_SYMBOLS:
            gQProcessSymbols->start();
            break;
        default:
            break;
    }
}

void ZkMenu::openFeedbackDialog() {
    // Every pick opens a fresh, empty dialog.
    usr_callback_dlg.reset();
    // The reset above destroys the previous dialog before the new one is built, so at most one
    // exists; it has no parent and lives as long as usr_callback_dlg.
    usr_callback_dlg = std::make_unique<ZkUserCbDialog>(nullptr);
    usr_callback_dlg->show();
}

// Hovering the settings entry, for example, shows "shuxing-active.png" on it, then
// paintMenuControl returns every other image entry of the main menu to its inactive image.
void ZkMenu::onTaskBoxContextMenuHoveredEvent() {
    auto* hovered = qobject_cast<QAction*>(sender());
    if (!hovered)
        return;
    const int data = hovered->data().toInt();
    switch (data) {
        case MENU_HELP_DATA_HELP_CENTER:
        case MENU_HELP_DATA_FHANAGLE:
        case MENU_HELP_DATA_CECHANGE:
        case MENU_HELP_DATA_LANCHANGE:
        case MENU_HELP_DATA_ATTRSETTTING:
        case MENU_HELP_DATA_SETTIP:
            // A disabled entry keeps its plain image.
            setImage(hovered, imageFor(data, hovered->isEnabled()));
            break;
        default:
            break;
    }
    paintMenuControl(data);
}

// Skips the excepted entry, the status-bar entry, which has no image, and any entry whose data
// lies above MENU_HELP_DATA_SETTIP; only entries of the main menu are repainted.
void ZkMenu::paintMenuControl(int except) {
    for (QAction* a : pMenu->actions()) {
        const int data = a->data().toInt();
        if (data == except || data > MENU_HELP_DATA_SETTIP || data == MENU_HELP_DATA_STATUSBAR)
            continue;
        setImage(a, imageFor(data, false));
    }
}

// MENU_HELP_DATA_MAX is the data of no entry, so on leaving the menu no entry is excepted from the
// inactive repaint.
void ZkMenu::mouseLeaveEventMenu(QEvent*) {
    paintMenuControl(MENU_HELP_DATA_MAX);
}

// A press with the right button held is consumed in either watched menu, so the menu never sees
// it; every other event goes on to the base filter.
bool ZkMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent*>(event)->buttons() & Qt::RightButton))
        return true;
    return QWidget::eventFilter(watched, event);
}

/*
 * Runs the floating status bar: its buttons and context menu never change a mode themselves but
 * ask the panel agent to trigger an fcitx property, and the states come back through
 * registerProperties. That method stores the states, enables what fcitx registered and repaints
 * the button icons. The bar and its menu talk through paired signals: the menu's toggles reach the
 * __zkFcitx* slots, and applyProperty passes new states out through the invoke*Signals to the
 * menu's entries. m_fcitxGone and m_showStatusBarFlags together decide whether showStatusDlg shows
 * anything. One event filter on the bar and every button paints hover highlights and turns a press
 * and release that did not drag into a click.
 */
#include "zkstatusdialog.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>

#include "FcitxDialect.h"
#include "FramelessDrag.h"
#include "Lumo_Log.h"
#include "PanelAgent.h"
#include "ProgramLauncher.h"
#include "ScreenRefit.h"
#include "ZkAboutDialog.h"
#include "ZkMenu.h"
#include "ZkVoiceDialog.h"
#include "WindowPlacement.h"
#include "ui_zkstatusdialog.h"
#include "ScaledImage.h"

using namespace ORVANE;

namespace {

// Shared by every button, the logo included; icons are set per button with setIcon, so this sheet
// only removes borders and outlines and colours the hover and pressed backgrounds.
const char kButtonStyle[] =
    "QPushButton{background-repeat: no-repeat;background-position:center;border:none;"
    "outline:none;color:rgb(255, 255, 255);icon-size: 5px 5px;}"
    "QPushButton:hover{background-color: rgb(238, 238, 238);background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;color:rgb(255, 255, 255);}"
    "QPushButton:pressed{background-color: rgb(238, 238, 238);background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;color:rgb(255, 255, 255);}";

// Applied to each state button on every repaint; the logo keeps its own larger size, set once in
// the constructor.
const QSize kIconSize(13, 12);
const QSize kLogoIconSize(20, 26);

// Property keys fcitx registers; a keyed button or menu entry is enabled only while its key was in
// the last registration, and a click sends the same key back to be triggered.
const char kWuPin[] = "/Fcitx/lumoime-wupin";
const char kEnZh[] = "/Fcitx/lumoime-enzh";
const char kFullwidth[] = "/Fcitx/fullwidth";
const char kPunc[] = "/Fcitx/punc";
const char kShuangpin[] = "/Fcitx/lumoime-shuangpin";
const char kChttrans[] = "/Fcitx/chttrans";
const char kVoice[] = "/Fcitx/lumoime-voice";
const char kStatusBar[] = "/Fcitx/lumoime-statusbar";

}  // namespace

zkstatusdialog::zkstatusdialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                          Qt::X11BypassWindowManagerHint),
      ui(std::make_unique<Ui::zkstatusdialog>()),
      m_drag(new FramelessDrag(this)),
      // The writing pad only serves typing into this input method: it goes with the bar.
      gQProcessHandwrite(new ProgramLauncher(QStringLiteral(LUMO_BIN_DIR "ImeHandWriting"), {},
                                             ProgramLauncher::WhenOwnerGoes::End, this)) {
    ui->setupUi(this);
    setFocusPolicy(Qt::NoFocus);
    // With a custom policy a right click emits customContextMenuRequested instead of a plain
    // context menu event.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // WA_Hover makes Qt send HoverEnter and HoverLeave, which eventFilter uses for the highlight.
    setAttribute(Qt::WA_Hover);

    for (QPushButton* b : allButtons()) {
        b->setStyleSheet(QLatin1String(kButtonStyle));
        b->setAttribute(Qt::WA_Hover);
    }
    ui->ZkLogo->setIconSize(kLogoIconSize);
    ui->ZkLogo->setIcon(ORVANE::scaledIcon(iconPath(QStringLiteral("orvane.png"))));
    ui->ZkLogo->setProperty("image", QStringLiteral("orvane.png"));

    // Has no parent, so it is a separate top-level window; voice_dialog owns it and it goes with
    // the bar.
    voice_dialog = std::make_unique<ZkVoiceDialog>(nullptr);
    // Every button and the bar itself pass through eventFilter, and the drag helper watches each
    // button, so a press on any of them can either drag the bar or become a click.
    for (QPushButton* b : allButtons()) {
        b->installEventFilter(this);
        m_drag->watch(b);
    }
    installEventFilter(this);

    // Must exist before updateAvailability below, which enables the menu's entries through this
    // pointer.
    menu = std::make_unique<ZkMenu>(nullptr);
    // Menu toggles become property triggers here; the four connections after these carry the
    // reported states back to the menu's entries.
    connect(menu.get(), &ZkMenu::zkFcitxChttrans, this, &zkstatusdialog::__zkFcitxChttrans);
    connect(menu.get(), &ZkMenu::zkFcitxFullwidth, this, &zkstatusdialog::__zkFcitxFullwidth);
    connect(menu.get(), &ZkMenu::zkFcitxZHEN, this, &zkstatusdialog::__zkFcitxZHENToken);
    connect(menu.get(), &ZkMenu::zkFcitxStatusBarState, this,
            &zkstatusdialog::__zkFcitxStatusBarState);
    connect(this, &zkstatusdialog::invokeFullwidthSignals, menu.get(),
            &ZkMenu::onTaskBoxContextMenuFullwidthEvent);
    connect(this, &zkstatusdialog::invokeZhEnTokenSignals, menu.get(),
            &ZkMenu::onTaskBoxContextMenuZhEnEvent);
    connect(this, &zkstatusdialog::invokeStatusBarSignals, menu.get(),
            &ZkMenu::onTaskBoxContextMenuStatusBarEvent);
    connect(this, &zkstatusdialog::invokeJianFanSignals, menu.get(),
            &ZkMenu::onTaskBoxContextMenuJianFanEvent);

    // The menu only borrows this pointer; the bar owns the dialog.
    about_dialog = std::make_unique<ZkAboutDialog>(nullptr);
    menu->setAboutDialog(about_dialog.get());

    // A record request from the voice window triggers the voice property, like any other toggle.
    connect(voice_dialog.get(), &ZkVoiceDialog::zkRecordVoice, this,
            &zkstatusdialog::zkRecordVoiceWorking);

    // Every start begins in the bottom right corner of the work area.
    const QRect corner = ORVANE::alignedOnScreen(size(), Qt::AlignBottom | Qt::AlignRight);
    // A null rectangle from alignedOnScreen leaves the geometry the form gave.
    if (!corner.isNull())
        setGeometry(corner);
    // Bypassing the window manager, the bar has to come back by itself when screens change.
    new ScreenRefit(this);

    // Nothing is registered yet: the buttons that stand for a property wait for it.
    updateAvailability();
    // Paints every state button with the inactive image of its default state, nothing hovered.
    paintStatusBarControl(nullptr);
}

zkstatusdialog::~zkstatusdialog() = default;

// The logo is left out, so painting and the hover lookup never touch its icon.
QList<QPushButton*> zkstatusdialog::stateButtons() const {
    // The order in which the button under the mouse is looked for.
    return {ui->WuPinChgBtn, ui->CEPunBtn, ui->CNChgBtn,     ui->FHChgBtn,
            ui->JFLanBtn,    ui->QSPinBtn, ui->MicrVoiceBtn, ui->HandWritingBtn};
}

// The handwriting button and the logo are absent, so updateAvailability never disables them.
QList<std::pair<QPushButton*, const char*>> zkstatusdialog::propertyButtons() const {
    return {{ui->WuPinChgBtn, kWuPin}, {ui->CNChgBtn, kEnZh},      {ui->FHChgBtn, kFullwidth},
            {ui->CEPunBtn, kPunc},     {ui->MicrVoiceBtn, kVoice}, {ui->QSPinBtn, kShuangpin},
            {ui->JFLanBtn, kChttrans}};
}

QList<QPushButton*> zkstatusdialog::allButtons() const {
    return {ui->ZkLogo,       ui->WuPinChgBtn,    ui->CNChgBtn, ui->FHChgBtn, ui->CEPunBtn,
            ui->MicrVoiceBtn, ui->HandWritingBtn, ui->QSPinBtn, ui->JFLanBtn};
}

// Only the old agent's connections to this bar's slots are dropped first, so a second call does
// not deliver those signals twice. A null agent leaves the bar unconnected, and invokeMsgToFcitx
// then only logs.
void zkstatusdialog::setPanelAgent(PanelAgent* agent) {
    if (m_agent)
        disconnect(m_agent, nullptr, this, nullptr);
    m_agent = agent;
    if (!agent)
        return;
    connect(agent, &PanelAgent::registerProperties, this, &zkstatusdialog::registerProperties);
    connect(agent, &PanelAgent::updateProperty, this, &zkstatusdialog::updateProperty);
    connect(agent, &PanelAgent::updateAux, this, &zkstatusdialog::updateAux);
    // Caret position and lookup table updates go straight to the voice window, not through the
    // bar.
    connect(agent, &PanelAgent::updateSpotRect, voice_dialog.get(), &ZkVoiceDialog::updateSpotRect);
    connect(agent, &PanelAgent::updateLookupTableFull, voice_dialog.get(),
            &ZkVoiceDialog::updateLookupTableFull);
}

// Both the user's choice through the status-bar property and fcitx's presence must allow it;
// otherwise the call does nothing.
void zkstatusdialog::showStatusDlg(const QRect&) {
    if (m_showStatusBarFlags && !m_fcitxGone)
        show();
}

// Also hides the voice window, unlike the plain hide() used when the status-bar property turns the
// bar off.
void zkstatusdialog::hiddenStatusDlg() {
    hide();
    voice_dialog->__hiddenVoiceDialogWindow();
}

// The menu appears at the cursor; the position each right-click slot receives is not used.
void zkstatusdialog::invokeShowMenu() {
    if (menu)
        menu->showPos(QCursor::pos());
}

// No state changes here; the new state arrives with fcitx's next registration.
void zkstatusdialog::invokeMsgToFcitx(const QString& key) {
    if (!m_agent) {
        LUMO_WARN("zkstatusdialog::invokeMsgToFcitx | m_agent is NULL cmd:%s", qPrintable(key));
        return;
    }
    LUMO_DEBUG("zkstatusdialog::invokeMsgToFcitx | cmd:%s", qPrintable(key));
    m_agent->triggerProperty(key);
}

void zkstatusdialog::registerProperties(const QList<KimpanelProperty>& props) {
    // The empty registration that follows fcitx's departure: its states are stale and a click
    // would reach nobody, so the bar goes until fcitx comes back with this product's input
    // method.
    if (props.isEmpty()) {
        LUMO_INFO("zkstatusdialog::registerProperties | fcitx left, bar hidden");
        m_fcitxGone = true;
        hiddenStatusDlg();
    }
    bool ownInputMethod = false;
    // Rebuilt from scratch on each registration, so a property fcitx no longer registers disables
    // its button and entry.
    m_registeredKeys.clear();
    for (const KimpanelProperty& prop : props) {
        LUMO_DEBUG("zkstatusdialog::registerProperties | paser:%s", qPrintable(prop.toString()));
        m_registeredKeys.insert(prop.key);
        ownInputMethod = ownInputMethod || FcitxDialect::isOwnInputMethod(prop);
        // The virtual keyboard key still counts as registered but has no state to apply.
        if (prop.key == QLatin1String(FcitxDialect::kVirtualKeyboardKey))
            continue;
        applyProperty(prop);
    }
    // Availability and icons are redone after all properties, so a button under the cursor keeps
    // its highlight with the new image.
    updateAvailability();
    paintUnderMouse();
    // Runs after applyProperty, so a registration whose status-bar property says hidden has
    // already cleared m_showStatusBarFlags and showStatusDlg shows nothing. Example: fcitx returns
    // with the bar hidden by the user, m_fcitxGone becomes false and the bar stays hidden.
    if (m_fcitxGone && ownInputMethod) {
        m_fcitxGone = false;
        showStatusDlg(QRect());
    }
}

void zkstatusdialog::updateAvailability() {
    for (const auto& [button, key] : propertyButtons())
        button->setEnabled(m_registeredKeys.contains(QLatin1String(key)));
    const std::pair<MHD, const char*> entries[] = {
        {MENU_HELP_DATA_FHANAGLE, kFullwidth},
        {MENU_HELP_DATA_CECHANGE, kPunc},
        {MENU_HELP_DATA_LANCHANGE, kChttrans},
        {MENU_HELP_DATA_STATUSBAR, kStatusBar},
    };
    for (const auto& [data, key] : entries)
        menu->setEntryEnabled(data, m_registeredKeys.contains(QLatin1String(key)));
}

// Only the width, punctuation, traditional-output and status-bar states are sent to the menu; the
// others only set the field imageFor reads. Keys matching no branch are ignored.
void zkstatusdialog::applyProperty(const KimpanelProperty& prop) {
    const QString& key = prop.key;
    const QString& label = prop.label;
    if (key == QLatin1String(kVoice)) {
        voice_dialog->updateRecordVioceStatus(label);
    } else if (key == QLatin1String(kWuPin)) {
        // Any other label counts as pinyin.
        m_statusBarStatus_wubi =
            label == QStringLiteral("络墨五笔") ? IME_INPUT_WUBI : IME_INPUT_PINYI;
    } else if (key == QLatin1String(kChttrans)) {
        // fcitx's labels follow the user's language; its icons tell the state in any of them.
        m_statusBarStatus_jf = FcitxDialect::toggleOn(prop) ? IME_FAN_METHOD : IME_JIAN_METHOD;
        emit invokeJianFanSignals(m_statusBarStatus_jf);
    } else if (key == QLatin1String(kFullwidth)) {
        m_statusBarStatus_fh = FcitxDialect::toggleOn(prop) ? IME_QUAN_JAIO : IME_BAN_JIAO;
        emit invokeFullwidthSignals(m_statusBarStatus_fh);
    } else if (key == QLatin1String(kEnZh)) {
        // Either of the two labels means Chinese input; anything else, English.
        m_statusBarStatus_cn =
            label == QStringLiteral("朙月拼音") || label == QStringLiteral("中文")
                ? IME_CHINA_INPUT
                : IME_ENGISH_INPUT;
    } else if (key == QLatin1String(kPunc)) {
        // Full width punctuation is the Chinese one.
        m_statusBarStatus_cepun = FcitxDialect::toggleOn(prop) ? IME_CHINA_TOKEN : IME_ENGISH_TOKEN;
        emit invokeZhEnTokenSignals(m_statusBarStatus_cepun);
    } else if (key == QLatin1String(kShuangpin)) {
        // Any other label counts as full pinyin.
        m_statusBarStatus_qs =
            label == QStringLiteral("络墨双拼") ? IME_SHUAN_PIN_METHOD : IME_QUAN_PIN_MOTHOD;
    } else if (key == QLatin1String(kStatusBar)) {
        // The menu entry offers the opposite of what the bar now is.
        if (label == QStringLiteral("隐藏状态栏")) {
            // While fcitx is gone showStatusDlg still does nothing; the flag alone lets the bar
            // return later.
            m_showStatusBarFlags = true;
            showStatusDlg(QRect());
            emit invokeStatusBarSignals(IME_STATUS_BAR_SHOW);
        } else {
            // hide() leaves the voice window as it is, unlike hiddenStatusDlg.
            m_showStatusBarFlags = false;
            hide();
            emit invokeStatusBarSignals(IME_STATUS_BAR_DISCVR);
        }
    }
}

void zkstatusdialog::updateProperty(const KimpanelProperty& prop) {
    // The states follow full registrations only. fcitx, back on the bus, may tell that this
    // product's input method is current before it registers again: the bar is back then, its
    // controls waiting for that registration.
    if (m_fcitxGone && FcitxDialect::isOwnInputMethod(prop)) {
        // Once m_fcitxGone is false, later calls here do nothing at all.
        m_fcitxGone = false;
        showStatusDlg(QRect());
    }
}

// The aux text can only switch traditional output on; switching it off is seen through the
// chttrans property in a registration.
void zkstatusdialog::updateAux(const QString& text, const QList<TextAttribute>&) {
    LUMO_DEBUG("zkstatusdialog::updateAux | text:%s", qPrintable(text));
    // The product's name in traditional characters means traditional output is on.
    if (text != QStringLiteral("絡墨輸入法"))
        return;
    m_statusBarStatus_jf = IME_FAN_METHOD;
    emit invokeJianFanSignals(m_statusBarStatus_jf);
    // Repaints so the traditional/simplified button shows the new state even while hovered.
    paintUnderMouse();
}

void zkstatusdialog::zkRecordVoiceWorking() {
    LUMO_INFO("zkstatusdialog::zkRecordVoiceWorking | ");
    invokeMsgToFcitx(QLatin1String(kVoice));
}

// The four __zkFcitx* slots receive the menu toggles; each only triggers the matching property.
void zkstatusdialog::__zkFcitxChttrans() {
    invokeMsgToFcitx(QLatin1String(kChttrans));
}

void zkstatusdialog::__zkFcitxFullwidth() {
    invokeMsgToFcitx(QLatin1String(kFullwidth));
}

void zkstatusdialog::__zkFcitxZHENToken() {
    invokeMsgToFcitx(QLatin1String(kPunc));
}

void zkstatusdialog::__zkFcitxStatusBarState() {
    invokeMsgToFcitx(QLatin1String(kStatusBar));
}

// Every button's right click opens the same menu.
void zkstatusdialog::on_ZkLogo_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_WuPinChgBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_CNChgBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_FHChgBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_CEPunBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_MicrVoiceBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_HandWritingBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_QSPinBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}
void zkstatusdialog::on_JFLanBtn_customContextMenuRequested(const QPoint&) {
    invokeShowMenu();
}

// The logo and the bar's own background match no branch, so a click there does nothing. The
// microphone and handwriting buttons act locally; every other branch triggers a property.
void zkstatusdialog::leftClick(QObject* target) {
    // A disabled button still sees the press and release through this filter.
    if (auto* w = qobject_cast<QWidget*>(target); w && !w->isEnabled())
        return;
    if (target == ui->WuPinChgBtn)
        invokeMsgToFcitx(QLatin1String(kWuPin));
    else if (target == ui->CNChgBtn)
        invokeMsgToFcitx(QLatin1String(kEnZh));
    else if (target == ui->FHChgBtn)
        invokeMsgToFcitx(QLatin1String(kFullwidth));
    else if (target == ui->CEPunBtn)
        invokeMsgToFcitx(QLatin1String(kPunc));
    else if (target == ui->MicrVoiceBtn)
        voice_dialog->__showVoiceDialogWindow();
    else if (target == ui->HandWritingBtn)
        gQProcessHandwrite->start();
    else if (target == ui->QSPinBtn)
        invokeMsgToFcitx(QLatin1String(kShuangpin));
    else if (target == ui->JFLanBtn)
        invokeMsgToFcitx(QLatin1String(kChttrans));
}

bool zkstatusdialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
            // Entering the bar itself casts to a widget that is no state button, so every icon is
            // drawn inactive; entering an enabled button highlights it.
            paintStatusBarControl(qobject_cast<QWidget*>(watched));
            break;
        case QEvent::HoverLeave:
            // Off a button onto the background (or out of the bar): the highlight follows.
            if (watched != this)
                paintUnderMouse();
            break;
        case QEvent::Leave:
            // Leaving the whole bar clears any highlight; a Leave from a button is ignored because
            // HoverLeave already repainted.
            if (watched == this)
                paintStatusBarControl(nullptr);
            break;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // buttons() holds the buttons down at the press, so the flag is set whenever the left
            // one is among them.
            if (e->buttons() & Qt::LeftButton) {
                LUMO_INFO("zkstatusdialog::eventFilter | target pushed");
                m_leftbtn_keydown = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            LUMO_INFO("zkstatusdialog::eventFilter | target release");
            // The drag helper moved the bar if the press became a drag; a click acts.
            if (m_leftbtn_keydown && !m_drag->dragged() &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                leftClick(watched);
            // Cleared on every release, whichever button, so each click needs its own press.
            m_leftbtn_keydown = false;
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

// Joins a stem picked from the button and its current state with an -active or -inactive suffix;
// for example FHChgBtn in full width and hovered gives quanjiao-active.png. A button matching no
// branch gets only the suffix.
QString zkstatusdialog::imageFor(const QPushButton* button, bool active) const {
    QString stem;
    if (button == ui->WuPinChgBtn)
        stem = m_statusBarStatus_wubi == IME_INPUT_WUBI ? "wubi" : "pinyin";
    else if (button == ui->CEPunBtn)
        stem = m_statusBarStatus_cepun == IME_CHINA_TOKEN ? "zhongbiao" : "yinbiao";
    else if (button == ui->CNChgBtn)
        stem = m_statusBarStatus_cn == IME_CHINA_INPUT ? "zhong" : "ying";
    else if (button == ui->FHChgBtn)
        stem = m_statusBarStatus_fh == IME_QUAN_JAIO ? "quanjiao" : "banjiao";
    else if (button == ui->JFLanBtn)
        stem = m_statusBarStatus_jf == IME_FAN_METHOD ? "fan" : "jian";
    else if (button == ui->QSPinBtn)
        stem = m_statusBarStatus_qs == IME_QUAN_PIN_MOTHOD ? "quan" : "shuan";
    else if (button == ui->MicrVoiceBtn)
        stem = "vic";
    else if (button == ui->HandWritingBtn)
        stem = "handwriting";
    return stem + (active ? QStringLiteral("-active.png") : QStringLiteral("-inactive.png"));
}

void zkstatusdialog::paintStatusBarControl(const QWidget* hovered) {
    for (QPushButton* b : stateButtons()) {
        // Only the hovered button, and only if enabled, gets the active image; all others are
        // redrawn inactive, so one call replaces any earlier highlight.
        const QString image = imageFor(b, b == hovered && b->isEnabled());
        b->setIconSize(kIconSize);
        b->setIcon(ORVANE::scaledIcon(iconPath(image)));
        // The file name stays readable beside the icon, which does not keep it.
        b->setProperty("image", image);
    }
}

void zkstatusdialog::paintUnderMouse() {
    // The first state button, in stateButtons order, whose geometry holds the cursor is taken;
    // none when the cursor is on the background or outside the bar.
    const QPoint at = mapFromGlobal(QCursor::pos());
    const QWidget* hovered = nullptr;
    for (QPushButton* b : stateButtons()) {
        if (b->geometry().contains(at)) {
            hovered = b;
            break;
        }
    }
    paintStatusBarControl(hovered);
}

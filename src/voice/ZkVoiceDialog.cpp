/*
 * Shows the voice recognition state that fcitx reports and sends record toggles; it records
 * nothing itself. The voice property's label reaches updateRecordVioceStatus, which sets
 * m_bRecordRunning and draws it through showRecognitionState. The record button's release in
 * eventFilter emits zkRecordVoice. m_stopSent pairs with m_bRecordRunning so that hiding, closing
 * or a language change asks for a stop only once per recognition, and showIdle clears both. The
 * menu's entries carry the numbers 1 to 10, which are stored under speech/speech_language and read
 * back each time the window is shown.
 */
#include "ZkVoiceDialog.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QSettings>

#include "FramelessDrag.h"
#include "Lumo_Log.h"
#include "OrvaneCommon.h"
#include "ScreenRefit.h"
#include "TipWidget.h"
#include "WindowPlacement.h"
#include "ui_ZkVoiceDialog.h"
#include "ScaledImage.h"

namespace {

// Group and key of the stored language number. It is written as a string by setFanYanFlag and read
// back with "1" as the default by initVoiceStatus.
const char kGroup[] = "speech";
const char kKey[] = "speech_language";

// The per-user voice settings, shared with the recogniser: "orvane/inputmethod.ini".
class VoiceSettings {
public:
    // Each instance opens the file anew, so a value written and synced by one instance is seen by
    // the next.
    VoiceSettings()
        : mSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvane"),
                    QStringLiteral("inputmethod")) {}
    // Lets callers write settings->value(...) as if they held a QSettings pointer.
    QSettings* operator->() { return &mSettings; }

private:
    QSettings mSettings;
};

}  // namespace

// Frameless and outside the window manager, the window cannot be moved by the window manager.
// Dragging comes from m_drag on the widgets registered in initVoiceMenuSetting, and placement
// comes from the code below.
ZkVoiceDialog::ZkVoiceDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                          Qt::X11BypassWindowManagerHint),
      ui(std::make_unique<Ui::ZkVoiceDialog>()),
      m_drag(new FramelessDrag(this)),
      m_background(
          ORVANE::scaledPixmap(ORVANE::iconPath(QStringLiteral("vicreg_background.png")))) {
    ui->setupUi(this);
    ui->VicCloseBtn->setFixedSize(20, 20);
    ui->VicRegBtn->setIcon(ORVANE::scaledIcon(ORVANE::iconPath(QStringLiteral("key_voice.png"))));
    ui->VicRegBtn->setIconSize(QSize(50, 50));
    ui->VicMenuBtn->setIcon(ORVANE::scaledIcon(ORVANE::iconPath(QStringLiteral("popup.png"))));
    QFont hintFont = ui->VicCtrlTextLabel->font();
    hintFont.setPixelSize(10);
    ui->VicCtrlTextLabel->setFont(hintFont);

    // Must exist before initVoiceMenuSetting, which fills it and installs filters on it.
    lan_menu = std::make_unique<ORVANE::QZkCMenu>();
    connect(ui->VicMenuBtn, &QPushButton::clicked, this, &ZkVoiceDialog::popmenu);
    // The language label, released after a left press with no drag, opens the same menu as the
    // menu button.
    connect(this, &ZkVoiceDialog::invokeLangChg, this, &ZkVoiceDialog::popmenu);
    initVoiceMenuSetting();

    // Above the status bar's corner: where a 300 by 200 box would stand in the bottom right.
    const QRect corner = ORVANE::alignedOnScreen(QSize(300, 200), Qt::AlignBottom | Qt::AlignRight);
    // A null rectangle leaves the window where Qt would put it.
    if (!corner.isNull())
        move(corner.topLeft());
    // Bypassing the window manager, the window has to come back by itself when screens change.
    new ScreenRefit(this);

    // Not started here: showRecognitionState attaches it to both side labels, and showEvent starts
    // it only while a recognition runs.
    movie_ = new QMovie(ORVANE::scaledImageFile(ORVANE::iconPath(QStringLiteral("movie.gif"))),
                        QByteArray(), this);
    ui->VicCloseBtn->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("close.png"), QStringLiteral("close_red.png")));
    m_tipWidget = std::make_unique<TipWidget>();
}

ZkVoiceDialog::~ZkVoiceDialog() {
    // Halts the animation's timer before the child movie is destroyed along with the dialog.
    movie_->stop();
}

void ZkVoiceDialog::initVoiceMenuSetting() {
    // Marked for translation here and translated by tr() in the loop. The position gives the
    // stored number: the first entry gets 1, the third gets 3, the last gets 10.
    const char* const names[] = {QT_TR_NOOP("普通话(中)"), QT_TR_NOOP("粤语(粤)"),
                                 QT_TR_NOOP("英语(英)"),   QT_TR_NOOP("四川话"),
                                 QT_TR_NOOP("河南话"),     QT_TR_NOOP("东北话"),
                                 QT_TR_NOOP("天津话"),     QT_TR_NOOP("长沙话"),
                                 QT_TR_NOOP("武汉话"),     QT_TR_NOOP("合肥话")};
    QFont menuFont = lan_menu->font();
    menuFont.setPixelSize(12);
    int number = 1;
    for (const char* name : names) {
        QAction* entry = lan_menu->addAction(tr(name));
        entry->setData(number++);
        entry->setFont(menuFont);
        connect(entry, &QAction::triggered, this,
                &ZkVoiceDialog::onTaskBoxContextLanguageTriggerEvent);
    }
    // The first entry is marked until initVoiceStatus applies the stored number.
    markLanguage(lan_menu->actions().first());

    // Only so that eventFilter can swallow right presses in the menu.
    lan_menu->installEventFilter(this);
    // The menu is no handle of the window: a pick made by pressing, dragging and releasing
    // in it must not drag the window along.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->VicRegBtn, ui->VicLanSlt,
                                                      ui->VicCtrlTextLabel, ui->VicMenuBtn,
                                                      ui->EngRightLabel, ui->EngLeftLabel, this}) {
        // Each of these widgets, and the dialog itself, sends its presses and releases to
        // eventFilter and serves as a drag handle for m_drag.
        w->installEventFilter(this);
        m_drag->watch(w);
    }
}

void ZkVoiceDialog::markLanguage(QAction* entry) {
    // Clears every entry first, so exactly one carries the check icon and its "image" file name.
    for (QAction* a : lan_menu->actions()) {
        a->setIcon(QIcon());
        a->setProperty("image", QVariant());
    }
    entry->setIcon(ORVANE::scaledIcon(ORVANE::iconPath(QStringLiteral("checked.png"))));
    entry->setProperty("image", QStringLiteral("checked.png"));
}

void ZkVoiceDialog::initVoiceStatus() {
    // A recognition outlives the window: closing it asked fcitx to stop, and until fcitx says
    // so the window shows it still running.
    showRecognitionState();

    bool ok = false;
    VoiceSettings settings;
    settings->beginGroup(QLatin1String(kGroup));
    // A stored "3" gives 3 and marks the third entry. A stored "12" parses but is out of range, so
    // both the mark and the label stay as they are.
    m_fanyan_flag = settings->value(QLatin1String(kKey), QStringLiteral("1")).toString().toInt(&ok);
    settings->endGroup();
    if (!ok)
        m_fanyan_flag = 0;  // unreadable: out of range, the menu keeps its mark
    voice_stat = 1;
    LUMO_DEBUG("ZkVoiceDialog::initVoiceStatus | m_fanyan_flag: %d,voicestat: %d", m_fanyan_flag,
               voice_stat);

    const QList<QAction*> entries = lan_menu->actions();
    // Numbers count from 1, so entry n sits at index n - 1.
    if (m_fanyan_flag >= 1 && m_fanyan_flag <= entries.size()) {
        QAction* entry = entries.at(m_fanyan_flag - 1);
        markLanguage(entry);
        ui->VicLanSlt->setText(entry->text());
    }
}

void ZkVoiceDialog::__showVoiceDialogWindow() {
    // Runs before show() while the window is still hidden: a running state then only attaches the
    // movie, and showEvent starts it.
    initVoiceStatus();
    show();
}

void ZkVoiceDialog::stopMovie() {
    if (movie_->state() == QMovie::Running)
        movie_->stop();
}

void ZkVoiceDialog::stopRecognition() {
    // Nothing runs, or a stop was already sent: sending another toggle would start the recognition
    // again.
    if (!m_bRecordRunning || m_stopSent)
        return;
    m_stopSent = true;
    emit zkRecordVoice();
}

void ZkVoiceDialog::__hiddenVoiceDialogWindow() {
    // Called for every lookup table: only a window that was up is worth a line.
    if (isVisible())
        LUMO_INFO("ZkVoiceDialog::__hiddenVoiceDialogWindow | hide voice dialog window");
    stopRecognition();
    hide();
}

void ZkVoiceDialog::showIdle() {
    // Both flags are cleared, so the next recognition can be stopped once again.
    m_bRecordRunning = false;
    m_stopSent = false;
    showRecognitionState();
}

void ZkVoiceDialog::showRecognitionState() {
    if (!m_bRecordRunning) {
        ui->VicCtrlTextLabel->setText(tr("点击说话"));
        // Clearing the labels also detaches the movie from them.
        ui->EngLeftLabel->clear();
        ui->EngRightLabel->clear();
        return;
    }
    ui->VicCtrlTextLabel->setText(tr("正在识别"));
    ui->EngLeftLabel->setMovie(movie_);
    ui->EngRightLabel->setMovie(movie_);
    if (isVisible())
        movie_->start();
}

void ZkVoiceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Resumes the animation that hideEvent stopped.
    if (m_bRecordRunning)
        movie_->start();
}

void ZkVoiceDialog::hideEvent(QHideEvent* event) {
    // Nobody sees the animation now: it would only keep waking the panel up.
    stopMovie();
    QDialog::hideEvent(event);
}

void ZkVoiceDialog::updateRecordVioceStatus(const QString& label) {
    // Every state starts from a stopped movie. "voiceworking" restarts it through
    // showRecognitionState only if the window is visible.
    stopMovie();
    LUMO_DEBUG("ZkVoiceDialog::updateRecordVioceStatus | start");
    if (label == QLatin1String("voiceidle")) {
        showIdle();
    } else if (label == QLatin1String("voiceworking")) {
        m_bRecordRunning = true;
        // Recognition with no window to show it or to stop it from is stopped at once.
        if (!isVisible())
            stopRecognition();
        showRecognitionState();
    } else if (label == QStringLiteral("识别次数受限，请登陆")) {
        showIdle();
        m_tipWidget->showPos();
    } else {
        // Any other label only logs and leaves the state untouched.
        LUMO_DEBUG("ZkVoiceDialog::updateRecordVioceStatus | 无效状态");
    }
}

// Only logged: the window keeps its place near the screen corner and does not follow the spot.
void ZkVoiceDialog::updateSpotRect(int x, int y, int, int) {
    LUMO_DEBUG("ZkVoiceDialog::updateSpotRect | x:%d, y:%d", x, y);
}

void ZkVoiceDialog::updateLookupTableFull(const KimpanelLookupTable&, int, int) {
    LUMO_DEBUG("ZkVoiceDialog::updateLookupTableFull | ");
    // A lookup table means the user types again, which stops a recognition and hides the window.
    __hiddenVoiceDialogWindow();
}

void ZkVoiceDialog::popmenu() {
    lan_menu->resize(lan_menu->sizeHint());
    lan_menu->move(QCursor::pos());
    // Opened as a pop-up, the menu is kept inside the screen under the pointer by Qt itself.
    lan_menu->exec();
}

void ZkVoiceDialog::on_VicCloseBtn_clicked() {
    // Stops first, because a hidden window can no longer stop it.
    stopRecognition();
    hide();
}

void ZkVoiceDialog::setFanYanFlag(int number) {
    VoiceSettings settings;
    settings->beginGroup(QLatin1String(kGroup));
    settings->setValue(QLatin1String(kKey), QString::number(number));
    settings->endGroup();
    // Written at once rather than left to the destructor.
    settings->sync();
}

void ZkVoiceDialog::onTaskBoxContextLanguageTriggerEvent(bool) {
    LUMO_DEBUG("ZkVoiceDialog::onTaskBoxContextLanguageTriggerEvent | ");
    // Null when the slot is called directly rather than from a triggered entry; nothing changes
    // then.
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    const int number = entry->data().toInt();
    ui->VicLanSlt->setText(entry->text());
    markLanguage(entry);
    setFanYanFlag(number);
    // Picking another language stops a running recognition, while picking the current one does
    // not. For example, with 1 current, picking the third entry stops it and stores 3.
    if (number != m_fanyan_flag)
        stopRecognition();
    m_fanyan_flag = number;
}

bool ZkVoiceDialog::eventFilter(QObject* watched, QEvent* event) {
    // In the menu only right presses are swallowed; everything else reaches the menu unchanged.
    if (watched == lan_menu.get()) {
        // A right press in the menu picks nothing.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            event->accept();
            return true;
        }
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Remembers the left press so that a release counts only after one.
            if (e->button() == Qt::LeftButton) {
                m_left_key_down = true;
                e->accept();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            // A release that ended a drag of the window does not open the menu.
            if (watched == ui->VicLanSlt && m_left_key_down && !m_drag->dragged())
                emit invokeLangChg();
            if (watched == ui->VicRegBtn && m_left_key_down) {
                LUMO_INFO(
                    "ZkVoiceDialog::eventFilter | left button  keydown release  | emit "
                    "zkRecordVoice "
                    "| 点击说话 ");
                // The toggle stops a running recognition, or starts again one that was
                // already asked to stop.
                if (m_bRecordRunning)
                    m_stopSent = !m_stopSent;
                emit zkRecordVoice();
            }
            // Reset on every release, so a later release without a press does nothing.
            m_left_key_down = false;
            event->accept();
            break;
        }
        default:
            break;
    }
    // The base filter returns false, so the events still reach the watched widgets.
    return QDialog::eventFilter(watched, event);
}

void ZkVoiceDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // White fill first, so any area the background pixmap leaves uncovered shows white.
    painter.drawRect(0, 0, width(), height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, m_background);
}

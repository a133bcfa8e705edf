#include "ZkVoiceDialog.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QScreen>
#include <QSettings>

#include "Lumo_Log.h"
#include "OrvaneCommon.h"
#include "TipWidget.h"
#include "ui_ZkVoiceDialog.h"
#include "QtCompat.h"

namespace {

const char kGroup[] = "speech";
const char kKey[] = "speech_language";

// The per-user voice settings, shared with the recogniser: "orvane/inputmethod.ini".
class VoiceSettings {
public:
    VoiceSettings()
        : mSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvane"),
                    QStringLiteral("inputmethod")) {}
    QSettings* operator->() { return &mSettings; }

private:
    QSettings mSettings;
};

}  // namespace

ZkVoiceDialog::ZkVoiceDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                          Qt::X11BypassWindowManagerHint),
      ui(std::make_unique<Ui::ZkVoiceDialog>()) {
    ui->setupUi(this);
    ui->VicCloseBtn->setFixedSize(20, 20);
    ui->VicRegBtn->setIcon(QIcon(ORVANE::iconPath(QStringLiteral("key_voice.png"))));
    ui->VicRegBtn->setIconSize(QSize(50, 50));
    ui->VicMenuBtn->setIcon(QIcon(ORVANE::iconPath(QStringLiteral("popup.png"))));
    QFont hintFont = ui->VicCtrlTextLabel->font();
    hintFont.setPixelSize(10);
    ui->VicCtrlTextLabel->setFont(hintFont);

    lan_menu = std::make_unique<ORVANE::QZkCMenu>();
    connect(ui->VicMenuBtn, &QPushButton::clicked, this, &ZkVoiceDialog::popmenu);
    connect(this, &ZkVoiceDialog::invokeLangChg, this, &ZkVoiceDialog::popmenu);
    initVoiceMenuSetting();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() + 1 - 300, area.bottom() + 1 - 200);
    }

    movie_ = new QMovie(ORVANE::iconPath(QStringLiteral("movie.gif")), QByteArray(), this);
    ui->VicCloseBtn->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("close.png"), QStringLiteral("close_red.png")));
    m_tipWidget = std::make_unique<TipWidget>();
}

ZkVoiceDialog::~ZkVoiceDialog() {
    movie_->stop();
}

void ZkVoiceDialog::initVoiceMenuSetting() {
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
    markLanguage(lan_menu->actions().first());

    for (QObject* o : std::initializer_list<QObject*>{lan_menu.get(), ui->VicRegBtn, ui->VicLanSlt,
                                                      ui->VicCtrlTextLabel, ui->VicMenuBtn,
                                                      ui->EngRightLabel, ui->EngLeftLabel, this})
        o->installEventFilter(this);
}

void ZkVoiceDialog::markLanguage(QAction* entry) {
    for (QAction* a : lan_menu->actions()) {
        a->setIcon(QIcon());
        a->setProperty("image", QVariant());
    }
    entry->setIcon(QIcon(ORVANE::iconPath(QStringLiteral("checked.png"))));
    entry->setProperty("image", QStringLiteral("checked.png"));
}

void ZkVoiceDialog::initVoiceStatus() {
    m_bRecordRunning = false;
    ui->EngLeftLabel->clear();
    ui->EngRightLabel->clear();

    bool ok = false;
    VoiceSettings settings;
    settings->beginGroup(QLatin1String(kGroup));
    m_fanyan_flag = settings->value(QLatin1String(kKey), QStringLiteral("1")).toString().toInt(&ok);
    settings->endGroup();
    if (!ok)
        m_fanyan_flag = 0;  // unreadable: out of range, the menu keeps its mark
    voice_stat = 1;
    LUMO_DEBUG("ZkVoiceDialog::initVoiceStatus | m_fanyan_flag: %d,voicestat: %d", m_fanyan_flag,
               voice_stat);

    const QList<QAction*> entries = lan_menu->actions();
    if (m_fanyan_flag >= 1 && m_fanyan_flag <= entries.size()) {
        QAction* entry = entries.at(m_fanyan_flag - 1);
        markLanguage(entry);
        ui->VicLanSlt->setText(entry->text());
    }
    ui->VicCtrlTextLabel->setText(tr("点击说话"));
}

void ZkVoiceDialog::__showVoiceDialogWindow() {
    initVoiceStatus();
    show();
}

void ZkVoiceDialog::stopMovie() {
    if (movie_->state() == QMovie::Running)
        movie_->stop();
}

void ZkVoiceDialog::__hiddenVoiceDialogWindow() {
    stopMovie();
    LUMO_INFO("ZkVoiceDialog::__hiddenVoiceDialogWindow | hide voice dialog window");
    if (m_bRecordRunning)
        emit zkRecordVoice();
    hide();
}

void ZkVoiceDialog::showIdle() {
    m_bRecordRunning = false;
    ui->VicCtrlTextLabel->setText(tr("点击说话"));
    ui->EngLeftLabel->clear();
    ui->EngRightLabel->clear();
}

void ZkVoiceDialog::updateRecordVioceStatus(const QString& label) {
    stopMovie();
    LUMO_DEBUG("ZkVoiceDialog::updateRecordVioceStatus | start");
    if (label == QLatin1String("voiceidle")) {
        showIdle();
    } else if (label == QLatin1String("voiceworking")) {
        m_bRecordRunning = true;
        ui->VicCtrlTextLabel->setText(tr("正在识别"));
        ui->EngLeftLabel->setMovie(movie_);
        ui->EngRightLabel->setMovie(movie_);
        movie_->start();
    } else if (label == QStringLiteral("识别次数受限，请登陆")) {
        showIdle();
        m_tipWidget->showPos();
    } else {
        LUMO_DEBUG("ZkVoiceDialog::updateRecordVioceStatus | 无效状态");
    }
}

void ZkVoiceDialog::updateSpotRect(int x, int y, int, int) {
    LUMO_DEBUG("ZkVoiceDialog::updateSpotRect | x:%d, y:%d", x, y);
}

void ZkVoiceDialog::updateLookupTableFull(const KimpanelLookupTable&, int, int) {
    LUMO_DEBUG("ZkVoiceDialog::updateLookupTableFull | ");
    __hiddenVoiceDialogWindow();
}

void ZkVoiceDialog::popmenu() {
    lan_menu->resize(lan_menu->sizeHint());
    lan_menu->move(QCursor::pos());
    lan_menu->exec();
}

void ZkVoiceDialog::on_VicCloseBtn_clicked() {
    stopMovie();
    if (m_bRecordRunning)
        emit zkRecordVoice();
    hide();
}

void ZkVoiceDialog::setFanYanFlag(int number) {
    VoiceSettings settings;
    settings->beginGroup(QLatin1String(kGroup));
    settings->setValue(QLatin1String(kKey), QString::number(number));
    settings->endGroup();
    settings->sync();
}

void ZkVoiceDialog::onTaskBoxContextLanguageTriggerEvent(bool) {
    LUMO_DEBUG("ZkVoiceDialog::onTaskBoxContextLanguageTriggerEvent | ");
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    const int number = entry->data().toInt();
    ui->VicLanSlt->setText(entry->text());
    markLanguage(entry);
    setFanYanFlag(number);
    if (m_bRecordRunning && number != m_fanyan_flag)
        emit zkRecordVoice();
    m_fanyan_flag = number;
}

bool ZkVoiceDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (watched == lan_menu.get() && e->button() == Qt::RightButton) {
                e->accept();
                return true;
            }
            if (e->button() == Qt::LeftButton) {
                m_left_key_down = true;
                m_startPoint = QtCompat::globalPos(e);
                m_windowPoint = frameGeometry().topLeft();
                e->accept();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if ((e->buttons() & Qt::LeftButton) && m_left_key_down) {
                m_mouse_move = true;
                move(m_windowPoint + QtCompat::globalPos(e) - m_startPoint);
                e->accept();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (watched == ui->VicLanSlt && m_left_key_down && !m_mouse_move)
                emit invokeLangChg();
            if (watched == ui->VicRegBtn && m_left_key_down) {
                LUMO_INFO(
                    "ZkVoiceDialog::eventFilter | left button  keydown release  | emit "
                    "zkRecordVoice "
                    "| 点击说话 ");
                emit zkRecordVoice();
            }
            m_left_key_down = false;
            m_mouse_move = false;
            event->accept();
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void ZkVoiceDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.drawRect(0, 0, width(), height());
    const QPixmap background(ORVANE::iconPath(QStringLiteral("vicreg_background.png")));
    painter.drawPixmap(0, 0, background);
}

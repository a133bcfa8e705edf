/*
 * A feedback form dialog. It collects a problem category, a description, a contact field and
 * attachment paths, then hands them to a MyRunning task on the global thread pool while a wait
 * widget and a single-shot timer run. Each submission gets a fresh shared atomic flag,
 * m_abandoned. The timeout, the first result, a newer submission or destruction sets it, and the
 * queued handlers drop anything that arrives afterwards. Results arrive as userCallbackCB codes
 * compared against kFeedbackAccepted and kFeedbackTooLarge. After the result message, a second
 * message lists any attachments that were not sent.
 */
#include "ZkUserCbDialog.h"

#include <QFileDialog>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>
#include <utility>

#include "FeedbackAnswer.h"
#include "FramelessDrag.h"
#include "Lumo_Log.h"
#include "MyRunning.h"
#include "ReportAttachments.h"
#include "SureDialog.h"
#include "WaitWidget.h"
#include "ui_ZkUserCbDialog.h"
#include "ScaledImage.h"

namespace {

// Height of the band that paintEvent fills along the bottom edge.
constexpr int kFooterHeight = 50;
// Both limits count UTF-16 units, not characters.
constexpr int kMaxDescLength = 9000;
constexpr int kMaxContactLength = 30;

// The first `n` UTF-16 units of `text`, one fewer when the last of them would be the first half
// of a character outside the Basic Multilingual Plane.
QString leftWhole(const QString& text, int n) {
    // For example, with n 30, if units 29 and 30 form a surrogate pair, then text.at(29) is a high
    // surrogate and only 29 units are kept, so the pair is never split.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

const QString kSubmitOn = QStringLiteral(
    "QPushButton{background-color: rgb(25, 93, 246);color: rgb(255, 255, 255);border:none;}");
const QString kSubmitOff =
    QStringLiteral("QPushButton{background-color: rgb(247, 247, 247);border:none;}");
const QString kAppendixStyle = QStringLiteral(
    "QPushButton{background-color: rgb(25, 93, 246);color: rgb(255, 255, 255);border:none;}"
    "QPushButton:hover{background-color: rgb(25, 93, 246);color: rgb(255, 255, 255);"
    "border:none;}"
    "QPushButton:pressed{background-color: rgb(25, 93, 246);color: rgb(255, 255, 255);"
    "border:none;}");

// These wrap text in font tags. fileLines escapes paths, so only these tags act as markup.
QString black(const QString& text) {
    return QStringLiteral("<font color = #333333>%1</font>").arg(text);
}
QString red(const QString& text) {
    return QStringLiteral("<font color = #ff0000>%1</font>").arg(text);
}

}  // namespace

ZkUserCbDialog::ZkUserCbDialog(QWidget* parent, const QString& configFile, const QString& endpoint)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::ZkUserCbDialog>()),
      m_configFile(configFile),
      m_endpoint(endpoint) {
    ui->setupUi(this);

    // Submit stays off until the description holds text.
    setSubmitEnabled(false);
    // The attachment line stays hidden until files are chosen.
    ui->fujianEdit->hide();
    ui->ProblemMiniBtn->setFixedSize(20, 20);
    ui->ProblemCancelBtn->setFixedSize(20, 20);
    ui->AddAppendixBtn->setFixedSize(80, 22);
    ui->ProblemSubmitBtn->setFixedSize(64, 26);
    ui->ProblemMiniBtn->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("minialize.png"), QStringLiteral("minialize.png")));
    ui->ProblemCancelBtn->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("close.png"), QStringLiteral("close_red.png")));
    ui->ZkLogoLabel->setPixmap(
        ORVANE::scaledPixmap(ORVANE::iconPath(QStringLiteral("usercb-logo.png"))));
    ui->AddAppendixBtn->setStyleSheet(kAppendixStyle);

    QFont title(QStringLiteral("Noto Sans CJK SC Bold"));
    title.setPixelSize(12);
    title.setWeight(QFont::Normal);
    ui->ZkLogoLabel_2->setFont(title);
    QFont small = font();
    small.setPixelSize(10);
    for (QWidget* field :
         {static_cast<QWidget*>(ui->ProblemDescEdit), static_cast<QWidget*>(ui->TelphoneEdit),
          static_cast<QWidget*>(ui->comboBox), static_cast<QWidget*>(ui->fujianEdit),
          static_cast<QWidget*>(ui->label), static_cast<QWidget*>(ui->AddAppendixBtn),
          static_cast<QWidget*>(ui->ProblemSubmitBtn)})
        field->setFont(small);

    connect(ui->ProblemDescEdit, &QTextEdit::textChanged, this,
            &ZkUserCbDialog::ProblemDescEdit_textChanged);
    // Minimising only hides the dialog; the cancel button closes it.
    connect(ui->ProblemMiniBtn, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->ProblemCancelBtn, &QPushButton::clicked, this, &QWidget::close);
    new FramelessDrag(this);

    // The item order defines the codes: the current index is sent as the decimal problem type.
    ui->comboBox->addItems({tr("订阅问题"), tr("网络问题"), tr("产品缺陷"), tr("产品建议"),
                            tr("其他"), tr("语音出错")});
    ui->ProblemDescEdit->setPlaceholderText(tr("*问题描述,最大支持3000字"));
}

// The connections made with this as context end with the dialog. The flag also marks the
// submission as abandoned for the task that received it.
ZkUserCbDialog::~ZkUserCbDialog() {
    // An upload under way runs to its end on its own; nothing of it comes back here.
    if (m_abandoned)
        m_abandoned->store(true);
    closeWidgetWnd();
}

void ZkUserCbDialog::setSubmitEnabled(bool enabled) {
    ui->ProblemSubmitBtn->setEnabled(enabled);
    ui->ProblemSubmitBtn->setStyleSheet(enabled ? kSubmitOn : kSubmitOff);
}

// setPlainText fires textChanged once more with text within the limit. That second pass is the one
// that sets the button state.
void ZkUserCbDialog::ProblemDescEdit_textChanged() {
    const QString text = ui->ProblemDescEdit->toPlainText();
    if (text.size() > kMaxDescLength) {
        // Re-enters once with the shortened text, which sets the button.
        ui->ProblemDescEdit->setPlainText(leftWhole(text, kMaxDescLength));
        ui->ProblemDescEdit->moveCursor(QTextCursor::End);
        return;
    }
    // Text equal to the placeholder is treated as empty.
    setSubmitEnabled(!text.isEmpty() && text != tr("*问题描述,最大支持3000字"));
}

// setText re-enters this slot with the shortened text, which passes the check.
void ZkUserCbDialog::on_TelphoneEdit_textChanged(const QString& text) {
    if (text.size() > kMaxContactLength)
        ui->TelphoneEdit->setText(leftWhole(text, kMaxContactLength));
}

// Clearing the line hides it again.
void ZkUserCbDialog::on_fujianEdit_textChanged(const QString& text) {
    if (text.isEmpty())
        ui->fujianEdit->hide();
}

// Several existing files may be picked. Cancelling gives an empty list.
QStringList ZkUserCbDialog::retieveFileList() {
    QFileDialog picker(this, QStringLiteral("Open Files"), QDir::currentPath());
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setNameFilter(ReportAttachments::nameFilter());
    picker.setFileMode(QFileDialog::ExistingFiles);
    if (picker.exec() != QDialog::Accepted)
        return QStringList();
    return picker.selectedFiles();
}

// Escaping keeps characters such as < and & literal in the rich-text message.
QString ZkUserCbDialog::fileLines(const QStringList& paths) {
    QStringList lines;
    for (const QString& path : paths)
        lines << path.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

void ZkUserCbDialog::on_AddAppendixBtn_clicked() {
    // A name typed into the picker passes its filter: what would not be sent, or would be
    // split apart in the list, is refused here.
    QStringList taken, refused;
    for (const QString& path : retieveFileList()) {
        if (ReportAttachments::kindOf(path) != AttachmentKind::None &&
            !path.contains(ReportAttachments::separator()))
            taken << path;
        else
            refused << path;
    }
    if (!refused.isEmpty()) {
        LUMO_WARN("ZkUserCbDialog::on_AddAppendixBtn_clicked | %lld files refused",
                  static_cast<long long>(refused.size()));
        showResult(red(tr("以下文件不能添加为附件（格式不受支持，或路径含有“;”）：")) + "<br>" +
                   fileLines(refused));
    }
    if (taken.isEmpty())
        return;
    // A new pick replaces the previous list instead of adding to it.
    ui->fujianEdit->show();
    ui->fujianEdit->setText(taken.join(ReportAttachments::separator()));
}

// Disabling the dialog freezes the form for the duration of the upload. closeWidgetWnd undoes each
// step taken here.
void ZkUserCbDialog::initalizeTimeout() {
    wg = std::make_unique<WaitWidget>();
    wg->showPos();
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_uploadTimeOutMs);
    connect(timer, &QTimer::timeout, this, &ZkUserCbDialog::on_Timeout_timeout);
    timer->start();
    setEnabled(false);
}

void ZkUserCbDialog::closeWidgetWnd() {
    setEnabled(true);
    // closeWidgetWnd runs from on_Timeout_timeout, that is, inside this timer's own signal, so the
    // timer is deleted later rather than at once.
    if (timer) {
        if (timer->isActive())
            timer->stop();
        // It may be the timer whose signal is being delivered.
        timer->deleteLater();
        timer = nullptr;
    }
    if (wg) {
        wg->stopWidget();
        wg.reset();
    }
}

void ZkUserCbDialog::on_ProblemSubmitBtn_clicked() {
    initalizeTimeout();
    on_triggerUserCBupLoad();
}

void ZkUserCbDialog::on_triggerUserCBupLoad() {
    // Marks any earlier submission as abandoned, so its late result is ignored.
    if (m_abandoned)
        m_abandoned->store(true);
    m_abandoned = std::make_shared<std::atomic_bool>(false);
    m_leftOut.clear();
    // An empty attachment line splits into a single empty entry, which ReportAttachments ignores.
    FeedbackForm form{QString::number(ui->comboBox->currentIndex()),
                      ui->ProblemDescEdit->toPlainText(), ui->TelphoneEdit->text(),
                      ui->fujianEdit->text().split(ReportAttachments::separator())};
    auto* task = new MyRunning(std::move(form), m_configFile, m_endpoint, m_abandoned);
    // The outcome of a submission that timed out comes too late: the user has been told.
    const std::shared_ptr<const std::atomic_bool> abandoned = m_abandoned;
    connect(
        task, &MyRunning::attachmentsLeftOut, this,
        [this, abandoned](const QStringList& paths) {
            if (!abandoned->load())
                m_leftOut = paths;
        },
        Qt::QueuedConnection);
    connect(
        task, &MyRunning::userCallbackCB, this,
        [this, abandoned](const QString& code) {
            if (abandoned->load()) {
                LUMO_WARN(
                    "ZkUserCbDialog::on_triggerUserCBupLoad | outcome %s of an abandoned "
                    "submission dropped",
                    qPrintable(code));
                return;
            }
            on_userCallbackCB(code);
        },
        Qt::QueuedConnection);
    // The pool deletes the task once it has run.
    task->setAutoDelete(true);
    QThreadPool::globalInstance()->start(task);
}

void ZkUserCbDialog::showResult(const QString& message) {
    SureDialog box;
    box.setTipMessage(message);
    box.showPos();
}

// m_leftOut holds what the attachmentsLeftOut handler stored for this submission. Setting the flag
// means any further result for it is dropped.
void ZkUserCbDialog::on_userCallbackCB(const QString& code) {
    closeWidgetWnd();
    if (m_abandoned)
        m_abandoned->store(true);
    if (code == QLatin1String(kFeedbackAccepted))
        showResult(black(tr("数据上传成功!")));
    else if (code == QLatin1String(kFeedbackTooLarge))
        showResult(red(tr("数据上传过大!")));
    else
        showResult(red(tr("数据上传失败!")));
    if (!m_leftOut.isEmpty()) {
        // Exchanging the list out empties it, so it is shown only once.
        const QStringList leftOut = std::exchange(m_leftOut, QStringList());
        showResult(red(tr("以下附件未随报告发送：")) + "<br>" + fileLines(leftOut));
    }
}

void ZkUserCbDialog::on_Timeout_timeout() {
    closeWidgetWnd();
    if (m_abandoned)
        m_abandoned->store(true);
    // Attachments reported after a timeout are dropped along with the result.
    m_leftOut.clear();
    showResult(red(tr("数据上传超时!")));
}

void ZkUserCbDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QColor band(239, 242, 247);
    painter.setPen(band);
    painter.setBrush(band);
    // Drawn after the base paint, as a band kFooterHeight pixels high across the full width.
    painter.drawRect(0, height() - kFooterHeight, width(), kFooterHeight);
}

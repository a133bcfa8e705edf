/*
 * A frameless, topmost notice that voice input has hit its daily limit, with a close button and a
 * login button. The widgets and layouts are built by hand in initalizeControls and torn down by
 * clearLayout. The login program is held by one launcher owned by the notice and ended when the
 * notice is destroyed. Dragging is done by FramelessDrag, and the mouse handlers here only change
 * the cursor.
 */
#include "TipWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "FramelessDrag.h"
#include "OrvaneCommon.h"
#include "ProgramLauncher.h"
#include "WindowPlacement.h"
#include "ScaledImage.h"

// The flags keep the notice above other windows and outside the window manager, so it has no title
// bar and nothing moves it but the drag helper.
TipWidget::TipWidget(QWidget* parent)
    : QWidget(parent,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      // A login left open after the notice is gone would answer to nothing: it goes with it.
      m_loginProcess(new ProgramLauncher(QStringLiteral(LUMO_BIN_DIR "RIRoziduv"),
                                         {QStringLiteral("login")},
                                         ProgramLauncher::WhenOwnerGoes::End, this)) {
    // The controls must exist before the connects below, which read the button pointers.
    initalizeControls();
    // The helper becomes a child of the notice and is deleted with it, so nothing keeps the
    // pointer.
    new FramelessDrag(this);
    connect(pushButton_2, &QPushButton::clicked, this, &TipWidget::on_pushButton_2_clicked);
    connect(pushButton, &QPushButton::clicked, this, &TipWidget::on_pushButton_clicked);
    // It is centred once here; showPos only shows it, so a notice dragged away reopens where it
    // was left.
    ORVANE::centreOnScreen(this);
}

TipWidget::~TipWidget() {
    // The widgets and layouts go first, while the notice is still whole.
    clearLayout();
    // Ends a login still running, now: no event loop may be left to delete it later.
    delete m_loginProcess;
}

void TipWidget::initalizeControls() {
    setObjectName(QStringLiteral("TipWidget"));
    // This is the starting size; the layouts below then share it out.
    resize(318, 186);
    setAutoFillBackground(true);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    gridLayout = new QGridLayout();
    gridLayout->setContentsMargins(5, 1, 0, 0);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setPixmap(ORVANE::scaledPixmap(ORVANE::iconPath(QStringLiteral("usercb-logo.png"))));
    label->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(label, 0, 0);
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    QFont titleFont(QStringLiteral("Noto Sans CJK SC Bold"));
    titleFont.setPointSize(9);
    label_2->setFont(titleFont);
    label_2->setText(tr("语音输入使用受限"));
    gridLayout->addWidget(label_2, 0, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                        2);
    pushButton_2 = new QPushButton(this);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    // A fixed 20 by 20 size keeps the image button square whatever the row height.
    pushButton_2->setFixedSize(20, 20);
    pushButton_2->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("close.png"), QStringLiteral("close_red.png")));
    gridLayout->addWidget(pushButton_2, 0, 3);
    verticalLayout->addLayout(gridLayout);

    // Fixed-height spacers set the vertical gaps between the title row, the text and the login
    // button.
    verticalLayout->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->addItem(
        new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_3 = new QLabel(this);
    label_3->setObjectName(QStringLiteral("label_3"));
    QFont bodyFont = label_3->font();
    bodyFont.setPointSize(8);
    label_3->setFont(bodyFont);
    label_3->setWordWrap(true);
    label_3->setScaledContents(true);
    label_3->setText(
        QStringLiteral("<p style='line-height:150%'>") +
        tr("您今日语音输入使用次数已达到上限(100次/天)，登录账户后语音输入使用将不受限制。") +
        QStringLiteral("</p>"));
    horizontalLayout->addWidget(label_3);
    horizontalLayout->addItem(
        new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Stretches 1:6:1 give the wrapped text about six eighths of the row and centre it between the
    // two spacers.
    horizontalLayout->setStretch(0, 1);
    horizontalLayout->setStretch(1, 6);
    horizontalLayout->setStretch(2, 1);
    verticalLayout->addLayout(horizontalLayout);

    verticalLayout->addItem(new QSpacerItem(20, 35, QSizePolicy::Minimum, QSizePolicy::Fixed));

    gridLayout_2 = new QGridLayout();
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                          0);
    pushButton = new QPushButton(this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setMinimumSize(65, 28);
    pushButton->setText(tr("前往登陆"));
    pushButton->setStyleSheet(QStringLiteral(
        "color: rgb(255, 255, 255);background-color: rgb(0, 153, 255);border:none;outline:none;"));
    gridLayout_2->addWidget(pushButton, 0, 1);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                          2);
    verticalLayout->addLayout(gridLayout_2);
}

// Deleting the widgets and then the top layout (which owns the nested layouts and spacers) leaves
// every pointer null, so a second call deletes nothing.
void TipWidget::clearLayout() {
    // The layouts own the spacers and nested layouts; the widgets are children of this window.
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(label_2),
                       static_cast<QWidget*>(label_3), static_cast<QWidget*>(pushButton_2),
                       static_cast<QWidget*>(pushButton)})
        delete w;
    label = label_2 = label_3 = nullptr;
    pushButton_2 = pushButton = nullptr;
    delete verticalLayout;
    verticalLayout = nullptr;
    // The nested layouts were already deleted with verticalLayout; only their pointers are cleared
    // here.
    gridLayout = gridLayout_2 = nullptr;
    horizontalLayout = nullptr;
}

void TipWidget::showPos() {
    show();
}

void TipWidget::on_pushButton_2_clicked() {
    // Closing only hides the notice; it and its launcher stay for the next show.
    hide();
}

void TipWidget::on_pushButton_clicked() {
    // A login already open is left to the user.
    m_loginProcess->start();
    hide();
}

void TipWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ClosedHandCursor);
}

void TipWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ArrowCursor);
}

/*
 * Builds the about dialog from its generated form and styles its labels and title buttons. It then
 * fills the version texts and links from the configuration file once, at construction. Activated
 * links go through openLink, which passes the address to the desktop's default handler and ignores
 * empty ones. The mini button hides the dialog, the close button closes it, and paintEvent draws
 * the stored background with a light footer band.
 */
#include "ZkAboutDialog.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "FramelessDrag.h"
#include "IniFile.h"
#include "Lumo_Log.h"
#include "WindowPlacement.h"
#include "ui_ZkAboutDialog.h"
#include "ScaledImage.h"

namespace {

const char kSection[] = "aboutime";
constexpr int kFooterHeight = 50;

struct AboutConfig {
    QString checkupdate, userprotocol, privacypolicy, inputmethodversion, pinyinversion,
        wubiversion, visitus;
};

// A link in a label's rich text. The address is data, not markup: quoted and escaped, an "=",
// "&" or quote in it stays part of the link instead of ending the attribute early.
QString link(const QString& address, const QString& text) {
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(address.toHtmlEscaped(), text.toHtmlEscaped());
}

}  // namespace

ZkAboutDialog::ZkAboutDialog(QWidget* parent, const QString& configFile)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::Dialog),
      ui(std::make_unique<Ui::ZkAboutDialog>()),
      m_background(ORVANE::scaledPixmap(ORVANE::iconPath(QStringLiteral("about_background.png")))) {
    ui->setupUi(this);
    // Every label found now gets a 12-pixel font that overrides the form's; labels added later
    // keep their own.
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    for (QLabel* label : findChildren<QLabel*>())
        label->setFont(labelFont);
    ui->toolButton_mini->setFixedSize(20, 20);
    ui->toolButton_close->setFixedSize(20, 20);
    ui->toolButton_mini->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("minialize.png"), QStringLiteral("minialize.png")));
    ui->toolButton_close->setStyleSheet(
        ORVANE::imageButtonStyle(QStringLiteral("close.png"), QStringLiteral("close_red.png")));
    ui->Yours->setPixmap(ORVANE::scaledPixmap(ORVANE::iconPath(QStringLiteral("logo-big.png"))));

    // This runs after setupUi, because it writes into the form's labels.
    readConfig(configFile);

    connect(ui->UserProtocolLabel, &QLabel::linkActivated, this, &ZkAboutDialog::openUserProtocol);
    connect(ui->VisitUsUrl, &QLabel::linkActivated, this, &ZkAboutDialog::openVisitUsHtml);
    connect(ui->toolButton_mini, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->toolButton_close, &QPushButton::clicked, this, &QWidget::close);
    // Dragged by its background and the labels, which leave the press to it.
    new FramelessDrag(this);
    // The update button is hidden from the start, although the update address read from the file
    // is still kept in m_update_url.
    ui->CheckUpdate->hide();
}

ZkAboutDialog::~ZkAboutDialog() = default;

void ZkAboutDialog::readConfig(const QString& configFile) {
    // A missing file or section leaves every value empty; the labels are overwritten all the
    // same, so no built-in version text is ever shown as if it were the installed one.
    inifile::IniFile ini;
    // A failed load is only logged; the lookups below then fall back to empty strings.
    if (ini.Load(configFile.toStdString()) != 0)
        LUMO_WARN("ZkAboutDialog::readConfig | cannot read %s", qPrintable(configFile));
    auto value = [&ini](const char* key) {
        std::string v;
        // An absent key yields the empty default.
        ini.GetStringValueOrDefault(kSection, key, &v, std::string());
        return QString::fromStdString(v);
    };
    const AboutConfig c{value("checkupdate"),   value("userprotocol"),
                        value("privacypolicy"), value("inputmethodversion"),
                        value("pinyinversion"), value("wubiversion"),
                        value("visitus")};
    m_update_url = c.checkupdate;

    updateVersionInfo(ORVANE::INPUT_MOTHED_VERSION, c.inputmethodversion);
    updateVersionInfo(ORVANE::PINYIN_ENGINE_VERSION, c.pinyinversion);
    updateVersionInfo(ORVANE::WUBI_ENGINE_VERSION, c.wubiversion);

    // The two agreement links are joined by an escaped ampersand, so it shows as a literal "&" in
    // the rich text.
    ui->UserProtocolLabel->setText(link(c.userprotocol, tr("用户协议")) + QStringLiteral("&amp;") +
                                   link(c.privacypolicy, tr("隐私政策")));
    // The visit-us address serves as both the target and the visible text; an empty value gives an
    // empty link.
    ui->VisitUsUrl->setText(link(c.visitus, c.visitus));
}

void ZkAboutDialog::showPos() {
    ORVANE::centreOnScreen(this);
    show();
}

void ZkAboutDialog::updateVersionInfo(ORVANE::ADV kind, const QString& text) {
    // The label stays null for a kind outside the three cases, and then nothing changes.
    QLabel* label = nullptr;
    switch (kind) {
        case ORVANE::INPUT_MOTHED_VERSION:
            label = ui->InputMethodVerCmt;
            break;
        case ORVANE::PINYIN_ENGINE_VERSION:
            label = ui->PinYinVerCmt;
            break;
        case ORVANE::WUBI_ENGINE_VERSION:
            label = ui->WuBiVerCmt;
            break;
    }
    if (!label)
        return;
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ZkAboutDialog::openLink(const QString& link) {
    // Empty addresses come from unset keys in the configuration, so there is nothing to open.
    if (link.isEmpty())
        return;
    LUMO_INFO("ZkAboutDialog::openLink | %s", qPrintable(link));
    QDesktopServices::openUrl(QUrl(link));
}

void ZkAboutDialog::openUserProtocol(const QString& link) {
    openLink(link);
}

void ZkAboutDialog::openVisitUsHtml(const QString& link) {
    openLink(link);
}

void ZkAboutDialog::on_CheckUpdate_clicked() {
    openLink(m_update_url);
}

void ZkAboutDialog::cancelAboutDialog() {
    hide();
}

void ZkAboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Smooth where the screen's scale is no whole multiple of the image's.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The background is stretched over the whole window, and then the footer band is painted over
    // its bottom 50 pixels.
    painter.drawPixmap(rect(), m_background);
    const QColor band(239, 242, 247);
    painter.setPen(band);
    painter.setBrush(band);
    // Pen and brush share the colour, so the rectangle has no visible outline.
    painter.drawRect(0, height() - kFooterHeight, width(), kFooterHeight);
}

/*
 * Builds ZkAboutDialog from INI files written into a per-test temporary directory, then checks its
 * labels, the links in its rich text, and what its links and update button hand to the desktop's
 * URL handler. The links helper reparses a label's text with QTextDocument to recover each
 * anchor's text and href. UrlCatcher takes over the http and https handlers for its lifetime, so
 * addresses are recorded instead of launched. The shared configuration's addresses hold characters
 * that end attributes or entities, so any change in how the dialog inserts them shows up as a
 * changed href.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include "TempDir.h"
#include "ZkAboutDialog.h"

namespace {

// Collects what the dialog hands to the desktop's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registering for both schemes routes every http(s) address that QDesktopServices::openUrl
    // receives to open() instead of a browser, until the destructor unregisters them.
    UrlCatcher() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    // Addresses in the order they were received, as QUrl::toString renders them.
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

using Link = std::pair<std::string, std::string>;

// (anchor text, href) of every link in a label's rich text, as the label itself parses it.
std::vector<Link> links(const QLabel* label) {
    // Parsing with QTextDocument reads the text as rich text, so escaped entities come back
    // decoded and hrefs can be compared with the raw configuration strings.
    QTextDocument doc;
    doc.setHtml(label->text());
    std::vector<Link> out;
    // Walks every fragment of every block; adjacent text with one character format forms a single
    // fragment, so each anchor yields one entry.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                out.emplace_back(it.fragment().text().toStdString(),
                                 it.fragment().charFormat().anchorHref().toStdString());
    // Empty when the label holds no anchors, as the visit label does when its address is empty.
    return out;
}

class AboutDialogTest : public ::testing::Test {
protected:
    // Each test gets its own directory, and TearDown removes it along with whatever writeConfig
    // left there.
    void SetUp() override { dir_ = lumo::test::makeTempDir("about"); }
    void TearDown() override { lumo::test::removeTree(dir_); }
    // Overwrites config.ini in the test's directory and returns its path for the dialog's
    // constructor.
    QString writeConfig(const std::string& text) {
        const std::string path = dir_ + "/config.ini";
        std::ofstream(path) << text;
        return QString::fromStdString(path);
    }
    // Expects the named label to exist and returns its text as set, without parsing.
    QString label(const ZkAboutDialog& d, const char* name) {
        return d.findChild<QLabel*>(name)->text();
    }
    std::string dir_;
};

// The addresses hold what ends an unquoted attribute or an entity early: "=", "&", quotes, ">".
const char kAgreement[] = "https://example.org/agreement?id=7&l=zh";
// Holds a literal "&amp", which rich text read without escaping would take as an entity for "&".
const char kPrivacy[] = "https://example.org/privacy?v=2&amp=1&q=\"b\"";
const char kVisitUs[] = "https://example.org/?from=about&x='y'>";
const char kCheckUpdate[] = "https://update.example.org/check?os=debian&v=12";

// The usercallback section carries only an unrelated key; every value the dialog shows comes from
// [aboutime].
const std::string kConfig = std::string("[usercallback]\nkey=other\n") +
                            "[aboutime]\n"
                            "checkupdate=" +
                            kCheckUpdate + "\n" + "userprotocol=" + kAgreement + "\n" +
                            "privacypolicy=" + kPrivacy + "\n" +
                            "inputmethodversion=v 3.1.4.1\n"
                            "pinyinversion=v 5.9\n"
                            "wubiversion=v 2.6\n"
                            "visitus=" +
                            kVisitUs + "\n";

}  // namespace

// Size, alignment and the 12-pixel font are compared exactly. The agreement label must yield
// exactly two links in order, and the visit label shows its address as its own anchor text.
TEST_F(AboutDialogTest, LabelsAndLinksComeFromTheConfiguration) {
    ZkAboutDialog about(nullptr, writeConfig(kConfig));
    EXPECT_EQ(about.size(), QSize(480, 340));
    EXPECT_TRUE(about.windowTitle().isEmpty());
    EXPECT_EQ(label(about, "InputMethodVerCmt"), "v 3.1.4.1");
    EXPECT_EQ(label(about, "PinYinVerCmt"), "v 5.9");
    EXPECT_EQ(label(about, "WuBiVerCmt"), "v 2.6");
    EXPECT_EQ(about.findChild<QLabel*>("WuBiVerCmt")->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(label(about, "VisitUs"), "访问我们:");
    EXPECT_EQ(label(about, "InputMethodVer"), "输入法版本:");
    EXPECT_EQ(label(about, "PinYinVer"), "拼音引擎版本:");
    EXPECT_EQ(label(about, "WuBiVer"), "五笔引擎版本:");
    EXPECT_EQ(about.findChild<QLabel*>("VisitUs")->font().pixelSize(), 12);

    EXPECT_EQ(links(about.findChild<QLabel*>("UserProtocolLabel")),
              (std::vector<Link>{{"用户协议", kAgreement}, {"隐私政策", kPrivacy}}));
    EXPECT_EQ(links(about.findChild<QLabel*>("VisitUsUrl")),
              (std::vector<Link>{{kVisitUs, kVisitUs}}));
    // With external links off, a click makes the label emit linkActivated instead of opening the
    // address itself, which is what the next test drives.
    EXPECT_FALSE(about.findChild<QLabel*>("VisitUsUrl")->openExternalLinks());
    EXPECT_TRUE(about.findChild<QPushButton*>("CheckUpdate")->isHidden());
    EXPECT_EQ(about.findChild<QPushButton*>("CheckUpdate")->text(), "检查更新");
}

// Emitting linkActivated with each parsed href stands in for a click. The expected values pass
// through QUrl::toString because the handler receives QUrls, so QUrl's normalisation is allowed
// but nothing else. The order is agreement, privacy, visit, update.
TEST_F(AboutDialogTest, ActivatedLinksOpenTheConfiguredAddressesUnchanged) {
    UrlCatcher catcher;
    ZkAboutDialog about(nullptr, writeConfig(kConfig));
    auto* protocol = about.findChild<QLabel*>("UserProtocolLabel");
    for (const auto& link : links(protocol))
        emit protocol->linkActivated(QString::fromStdString(link.second));
    auto* visit = about.findChild<QLabel*>("VisitUsUrl");
    for (const auto& link : links(visit))
        emit visit->linkActivated(QString::fromStdString(link.second));
    about.on_CheckUpdate_clicked();
    std::vector<std::string> expected;
    for (const char* address : {kAgreement, kPrivacy, kVisitUs, kCheckUpdate})
        expected.push_back(QUrl(address).toString().toStdString());
    std::vector<std::string> opened;
    for (const QString& url : catcher.opened)
        opened.push_back(url.toStdString());
    EXPECT_EQ(opened, expected);
}

// With no [aboutime] section the version labels are empty, the agreement anchors have empty hrefs,
// and neither activating them nor the update button may reach the URL handler.
TEST_F(AboutDialogTest, WithoutTheSectionEverythingIsEmptyAndLinksDoNothing) {
    UrlCatcher catcher;
    ZkAboutDialog about(nullptr, writeConfig("[usercallback]\nkey=value\n"));
    for (const char* name : {"InputMethodVerCmt", "PinYinVerCmt", "WuBiVerCmt"})
        EXPECT_EQ(label(about, name), "") << name;
    // A click hands over the label's own link: the two of the agreement label are empty, and
    // the visit label, whose text is its address, has none to click.
    const struct {
        const char* label;
        size_t links;
    } labels[] = {{"UserProtocolLabel", 2}, {"VisitUsUrl", 0}};
    // found.size() is checked first, so an unexpected extra link on either label fails before
    // anything is activated.
    for (const auto& l : labels) {
        auto* label = about.findChild<QLabel*>(l.label);
        const auto found = links(label);
        EXPECT_EQ(found.size(), l.links) << l.label;
        for (const auto& link : found) {
            EXPECT_EQ(link.second, "") << l.label;
            emit label->linkActivated(QString::fromStdString(link.second));
        }
    }
    // Without a checkupdate value the button click must open nothing either.
    about.on_CheckUpdate_clicked();
    EXPECT_TRUE(catcher.opened.isEmpty());
}

// A path that does not exist leaves the labels just as empty as a file without the section.
TEST_F(AboutDialogTest, MissingFileIsLikeAnEmptySection) {
    ZkAboutDialog about(nullptr, QString::fromStdString(dir_ + "/absent.ini"));
    EXPECT_EQ(label(about, "InputMethodVerCmt"), "");
}

// Kind 3 is not one the dialog handles, so all three labels keep their values; a known kind then
// replaces only its own label.
TEST_F(AboutDialogTest, UnknownVersionKindChangesNothing) {
    ZkAboutDialog about(nullptr, writeConfig(kConfig));
    about.updateVersionInfo(static_cast<ORVANE::ADV>(3), "v 9");
    EXPECT_EQ(label(about, "InputMethodVerCmt"), "v 3.1.4.1");
    EXPECT_EQ(label(about, "PinYinVerCmt"), "v 5.9");
    EXPECT_EQ(label(about, "WuBiVerCmt"), "v 2.6");
    about.updateVersionInfo(ORVANE::PINYIN_ENGINE_VERSION, "v 6.0");
    EXPECT_EQ(label(about, "PinYinVerCmt"), "v 6.0");
}

// Its centring is checked on a real X server, with the other small windows.
TEST_F(AboutDialogTest, ShowsAndTheButtonsHideIt) {
    // Each pass reopens the dialog with showPos and clicks one of the two 20x20 title buttons, and
    // either one must hide it.
    ZkAboutDialog about(nullptr, writeConfig(kConfig));
    for (const char* button : {"toolButton_mini", "toolButton_close"}) {
        about.showPos();
        EXPECT_TRUE(about.isVisible());
        auto* b = about.findChild<QPushButton*>(button);
        EXPECT_EQ(b->size(), QSize(20, 20));
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(about.isVisible()) << button;
    }
}

#include "AboutDialogTest.moc"

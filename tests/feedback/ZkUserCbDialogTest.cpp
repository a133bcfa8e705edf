// The feedback dialog on the offscreen platform: typing rules, the file picker, and
// submissions against an HTTP server on 127.0.0.1 with their result boxes.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "FeedbackServerSide.h"
#include "HttpServer.h"
#include "QZkTextEdit.h"
#include "QtWait.h"
#include "SureDialog.h"
#include "TempDir.h"
#include "UserCallbackMsg.pb.h"
#include "WaitWidget.h"
#include "ZkUserCbDialog.h"

using lumo::test::HttpReply;
using lumo::test::HttpRequest;
using lumo::test::HttpServer;
using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

namespace {

const QString kPlaceholder = QStringLiteral("*问题描述,最大支持3000字");

// Runs `handle` on every visible top-level window, every 20 ms, also inside nested (modal)
// event loops; `handle` returns true when it dealt with the window.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<bool(QWidget*)> handle) : handle_(std::move(handle)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && handle_(w))
                    ++handled;
        });
        timer_.start();
    }
    int handled = 0;

private:
    std::function<bool(QWidget*)> handle_;
    QTimer timer_;
};

// Confirms each result box and keeps what it said and how the form looked meanwhile.
struct ResultBoxes {
    explicit ResultBoxes(QWidget* form)
        : watcher([this, form](QWidget* w) {
              auto* box = qobject_cast<SureDialog*>(w);
              if (box == nullptr)
                  return false;
              messages << box->tipMessage();
              formEnabled << form->isEnabled();
              waitShown << waitWidgetShown();
              QTest::mouseClick(box->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
              return true;
          }) {}
    static bool waitWidgetShown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<WaitWidget*>(w) && w->isVisible())
                return true;
        return false;
    }
    QStringList messages;
    QList<bool> formEnabled, waitShown;
    ModalWatcher watcher;
};

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

void focus(QWidget* w, QEvent::Type type) {
    QFocusEvent e(type, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &e);
}

HttpServer::Handler answerWith(const std::string& retCode) {
    return [retCode](const HttpRequest& request) {
        FeedbackResponse response;
        response.mutable_base()->set_retcode(retCode);
        HttpReply reply;
        reply.body = lumo::test::packAnswer(response, request.query("t"));
        return reply;
    };
}

class FeedbackDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = lumo::test::makeTempDir("lumo-fbdialog");
        roomyConfig_ = file("config.ini", "[usercallback]\nmaxPkgSize=2048\ncommand=c\n");
    }
    void TearDown() override { lumo::test::removeTree(dir_); }

    QString file(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return QString::fromStdString(path);
    }
    std::unique_ptr<ZkUserCbDialog> dialog(const QString& configFile, const std::string& url) {
        auto d = std::make_unique<ZkUserCbDialog>(nullptr, configFile, QString::fromStdString(url));
        d->show();
        return d;
    }
    template <typename T>
    static T* child(QWidget* d, const char* name) {
        T* w = d->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::string dir_;
    QString roomyConfig_;
};

}  // namespace

TEST_F(FeedbackDialogTest, FormAtStart) {
    ZkUserCbDialog d(nullptr, roomyConfig_, "http://127.0.0.1:1/do");
    EXPECT_EQ(d.size(), QSize(580, 400));
    EXPECT_EQ(d.windowTitle(), "络墨输入法-用户反馈");
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d.windowFlags() & Qt::Dialog);

    struct Sized {
        const char* name;
        QSize size;
    };
    for (const Sized& s :
         {Sized{"ProblemMiniBtn", {20, 20}}, Sized{"ProblemCancelBtn", {20, 20}},
          Sized{"AddAppendixBtn", {80, 22}}, Sized{"ProblemSubmitBtn", {64, 26}}}) {
        auto* w = child<QWidget>(&d, s.name);
        EXPECT_EQ(w->minimumSize(), s.size) << s.name;
        EXPECT_EQ(w->maximumSize(), s.size) << s.name;
    }
    auto* submit = child<QPushButton>(&d, "ProblemSubmitBtn");
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(submit->text(), "提交");
    EXPECT_TRUE(submit->styleSheet().contains("rgb(247, 247, 247)"));
    EXPECT_TRUE(child<QLineEdit>(&d, "fujianEdit")->isHidden());
    EXPECT_EQ(child<QLineEdit>(&d, "TelphoneEdit")->placeholderText(),
              "联系方式：手机/邮箱/QQ，最大支持30位");
    EXPECT_EQ(child<QLabel>(&d, "ZkLogoLabel_2")->text(), "用户反馈");
    EXPECT_EQ(child<QLabel>(&d, "ZkLogoLabel_2")->font().family(), "Noto Sans CJK SC Bold");
    EXPECT_EQ(child<QLabel>(&d, "ZkLogoLabel_2")->font().pixelSize(), 12);
    EXPECT_EQ(child<QLabel>(&d, "label")->text(),
              "附件支持大小不超过2M，支持格式:.png、.jpeg、.gif、.bmp、.rar、.zip");
    auto* add = child<QPushButton>(&d, "AddAppendixBtn");
    EXPECT_EQ(add->text(), "添加附件");
    EXPECT_TRUE(add->styleSheet().contains("rgb(25, 93, 246)"));
    EXPECT_TRUE(child<QPushButton>(&d, "ProblemCancelBtn")
                    ->styleSheet()
                    .contains(ORVANE::iconPath("close_red.png")));

    auto* type = child<QComboBox>(&d, "comboBox");
    const QStringList types{"订阅问题", "网络问题", "产品缺陷", "产品建议", "其他", "语音出错"};
    ASSERT_EQ(type->count(), types.size());
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(type->itemText(i), types[i]);

    // The placeholder is grey editor content.
    auto* desc = child<QZkTextEdit>(&d, "ProblemDescEdit");
    EXPECT_EQ(desc->toPlainText(), kPlaceholder);
    EXPECT_TRUE(desc->toHtml().contains("#9e9e9e"));
    EXPECT_EQ(desc->font().pixelSize(), 10);
}

TEST_F(FeedbackDialogTest, SubmitFollowsTheDescriptionAndThePlaceholder) {
    auto d = dialog(roomyConfig_, "http://127.0.0.1:1/do");
    auto* desc = child<QZkTextEdit>(d.get(), "ProblemDescEdit");
    auto* submit = child<QPushButton>(d.get(), "ProblemSubmitBtn");

    focus(desc, QEvent::FocusIn);
    EXPECT_EQ(desc->toPlainText(), "");
    EXPECT_FALSE(submit->isEnabled());
    typeText(desc, "卡");
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_TRUE(submit->styleSheet().contains("rgb(25, 93, 246)"));
    QTest::keyClick(desc, Qt::Key_Backspace);
    EXPECT_EQ(desc->toPlainText(), "");
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_TRUE(submit->styleSheet().contains("rgb(247, 247, 247)"));

    // Leaving it empty brings the placeholder back; coming back clears it.
    focus(desc, QEvent::FocusOut);
    EXPECT_EQ(desc->toPlainText(), kPlaceholder);
    EXPECT_FALSE(submit->isEnabled());
    focus(desc, QEvent::FocusIn);
    EXPECT_EQ(desc->toPlainText(), "");

    // Typed by hand, the placeholder's own words do not count as a description.
    typeText(desc, kPlaceholder);
    EXPECT_EQ(desc->toPlainText(), kPlaceholder);
    EXPECT_FALSE(submit->isEnabled());
    typeText(desc, "!");
    EXPECT_TRUE(submit->isEnabled());
    // Text stays when the editor loses focus.
    focus(desc, QEvent::FocusOut);
    EXPECT_EQ(desc->toPlainText(), kPlaceholder + "!");
}

TEST_F(FeedbackDialogTest, DescriptionAndContactAreCut) {
    auto d = dialog(roomyConfig_, "http://127.0.0.1:1/do");
    auto* desc = child<QZkTextEdit>(d.get(), "ProblemDescEdit");
    focus(desc, QEvent::FocusIn);
    desc->insertPlainText(QString(9500, QChar(0x95ee)));  // a paste
    EXPECT_EQ(desc->toPlainText().size(), 9000);
    desc->insertPlainText("x");
    EXPECT_EQ(desc->toPlainText().size(), 9000);
    desc->setPlainText(QString(9000, 'y'));
    EXPECT_EQ(desc->toPlainText().size(), 9000);

    auto* contact = child<QLineEdit>(d.get(), "TelphoneEdit");
    QTest::keyClicks(contact, QString(30, '1'));
    EXPECT_EQ(contact->text(), QString(30, '1'));
    QTest::keyClicks(contact, "2");
    EXPECT_EQ(contact->text(), QString(30, '1'));
    contact->setText(QString(45, QChar(0x624b)));
    EXPECT_EQ(contact->text(), QString(30, QChar(0x624b)));
}

// A character outside the Basic Multilingual Plane across the limit is left out whole: half of
// it would be sent as a character that does not exist.
TEST_F(FeedbackDialogTest, CutsNeverSplitACharacter) {
    auto d = dialog(roomyConfig_, "http://127.0.0.1:1/do");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    auto* desc = child<QZkTextEdit>(d.get(), "ProblemDescEdit");
    focus(desc, QEvent::FocusIn);
    desc->setPlainText(QString(8999, 'y') + emoji + "z");
    EXPECT_EQ(desc->toPlainText(), QString(8999, 'y'));
    desc->setPlainText(QString(8998, 'y') + emoji + "z");
    EXPECT_EQ(desc->toPlainText(), QString(8998, 'y') + emoji);

    auto* contact = child<QLineEdit>(d.get(), "TelphoneEdit");
    contact->setText(QString(29, '1') + emoji);
    EXPECT_EQ(contact->text(), QString(29, '1'));
}

// Picked files show as one line joined by ";"; a new pick replaces it, a cancelled one keeps
// it; emptied by hand the field hides. The filter offers exactly what is sent; a name typed
// past it that would not be sent, or that holds the list's separator, is refused and named.
TEST_F(FeedbackDialogTest, AttachmentFieldFollowsThePicker) {
    for (const char* name : {"a.png", "b.zip", "c.rar", "d.bmp", "e.jpg", "f;g.gif"})
        file(name, name);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir_));
    auto d = dialog(roomyConfig_, "http://127.0.0.1:1/do");
    auto* field = child<QLineEdit>(d.get(), "fujianEdit");

    QString pick;  // what the watcher types into the picker; empty to cancel
    QString caption, filter;
    ModalWatcher picker([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        if (fd == nullptr)
            return false;
        caption = fd->windowTitle();
        filter = fd->nameFilters().join("|");
        if (pick.isEmpty()) {
            static_cast<QDialog*>(fd)->reject();
        } else {
            fd->findChild<QLineEdit*>("fileNameEdit")->setText(pick);
            static_cast<QDialog*>(fd)->accept();
        }
        return true;
    });
    ResultBoxes boxes(d.get());
    auto* add = child<QPushButton>(d.get(), "AddAppendixBtn");
    const QString base = QString::fromStdString(dir_) + "/";

    pick = "\"a.png\" \"b.zip\" \"c.rar\"";
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(caption, "Open Files");
    EXPECT_EQ(filter, "*.png *.jpeg *.gif *.bmp *.rar *.zip");
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), base + "a.png;" + base + "b.zip;" + base + "c.rar");

    pick = "d.bmp";
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(field->text(), base + "d.bmp");

    pick.clear();
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(field->text(), base + "d.bmp");
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(boxes.messages.isEmpty());

    struct Refusal {
        QString pick;
        QStringList named;
        QString field;  // what the field holds afterwards
    } refusals[] = {
        {"e.jpg", {base + "e.jpg"}, base + "d.bmp"},
        {"f;g.gif", {base + "f;g.gif"}, base + "d.bmp"},
    };
    for (const Refusal& r : refusals) {
        boxes.messages.clear();
        pick = r.pick;
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_TRUE(qtWaitUntil([&] { return !boxes.messages.isEmpty(); })) << r.pick.toStdString();
        EXPECT_EQ(boxes.messages.size(), 1);
        for (const QString& named : r.named)
            EXPECT_TRUE(boxes.messages.last().contains(named))
                << boxes.messages.last().toStdString();
        EXPECT_EQ(field->text(), r.field);
    }
    EXPECT_EQ(picker.handled, 3 + 2);

    field->clear();
    EXPECT_FALSE(field->isVisible());
    QDir::setCurrent(oldCurrent);
}

// A submission end to end: the busy state while it waits, the report as the endpoint reads
// it (the chosen type's index, the typed texts, the attachments), the result box, and the
// form enabled with its content afterwards.
TEST_F(FeedbackDialogTest, SubmissionSendsTheFormAndShowsTheOutcome) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    auto d = dialog(roomyConfig_, server.url("/do"));
    auto* desc = child<QZkTextEdit>(d.get(), "ProblemDescEdit");
    focus(desc, QEvent::FocusIn);
    typeText(desc, "语音识别没有反应");
    QTest::keyClicks(child<QLineEdit>(d.get(), "TelphoneEdit"), "13800000000");
    child<QComboBox>(d.get(), "comboBox")->setCurrentText("语音出错");
    const QString png = file("shot.png", "PNGDATA"), rar = file("log.rar", "RARDATA");
    const QString gone = QString::fromStdString(dir_ + "/gone.png");
    auto* field = child<QLineEdit>(d.get(), "fujianEdit");
    field->setText(png + ";" + gone + ";" + rar + ";");

    ResultBoxes boxes(d.get());
    QTest::mouseClick(child<QPushButton>(d.get(), "ProblemSubmitBtn"), Qt::LeftButton);
    // Busy until the upload's answer.
    EXPECT_FALSE(d->isEnabled());
    EXPECT_TRUE(ResultBoxes::waitWidgetShown());
    // The outcome, then the file that did not go with the report.
    ASSERT_TRUE(qtWaitUntil([&] { return boxes.messages.size() == 2; }, 30000));
    EXPECT_EQ(boxes.messages.first(), "<font color = #333333>数据上传成功!</font>");
    EXPECT_TRUE(boxes.messages.last().contains(gone)) << boxes.messages.last().toStdString();
    EXPECT_EQ(boxes.formEnabled, (QList<bool>{true, true}));
    EXPECT_EQ(boxes.waitShown, (QList<bool>{false, false}));

    ASSERT_EQ(server.requests().size(), 1u);
    FeedbackRequest report;
    ASSERT_TRUE(lumo::test::unpackRequest(server.requests()[0].body,
                                          server.requests()[0].query("t"), &report));
    EXPECT_EQ(report.param().type(), "5");
    EXPECT_EQ(QString::fromStdString(report.param().info()), "语音识别没有反应");
    EXPECT_EQ(report.param().contact(), "13800000000");
    ASSERT_EQ(report.param().appendimages_size(), 1);
    EXPECT_EQ(report.param().appendimages(0), "PNGDATA");
    EXPECT_EQ(report.param().extralogs(), "RARDATA");
    EXPECT_EQ(report.param().mode(), "0,2");

    qtSpin(100);
    EXPECT_TRUE(d->isEnabled());
    EXPECT_EQ(desc->toPlainText(), "语音识别没有反应");
    EXPECT_EQ(field->text(), png + ";" + gone + ";" + rar + ";");
}

TEST_F(FeedbackDialogTest, ResultTexts) {
    struct Case {
        const char* name;
        std::string retCode;  // empty: nothing listens
        std::string config;
        QString message;
    } cases[] = {
        {"accepted", "000000", "[usercallback]\nmaxPkgSize=64\n",
         "<font color = #333333>数据上传成功!</font>"},
        {"refused", "300001", "[usercallback]\nmaxPkgSize=64\n",
         "<font color = #ff0000>数据上传失败!</font>"},
        {"too large", "000000", "[usercallback]\nmaxPkgSize=0\n",
         "<font color = #ff0000>数据上传过大!</font>"},
        {"unreachable", "", "[usercallback]\nmaxPkgSize=64\n",
         "<font color = #ff0000>数据上传失败!</font>"},
    };
    for (const Case& c : cases) {
        HttpServer server;
        ASSERT_TRUE(server.start(answerWith(c.retCode)));
        const std::string url =
            c.retCode.empty()
                ? "http://127.0.0.1:" + std::to_string(HttpServer::unusedPort()) + "/do"
                : server.url("/do");
        auto d = dialog(file("c.ini", c.config), url);
        child<QZkTextEdit>(d.get(), "ProblemDescEdit")->setPlainText("x");
        ResultBoxes boxes(d.get());
        QTest::mouseClick(child<QPushButton>(d.get(), "ProblemSubmitBtn"), Qt::LeftButton);
        ASSERT_TRUE(qtWaitUntil([&] { return !boxes.messages.isEmpty(); }, 30000)) << c.name;
        qtSpin(60);
        EXPECT_EQ(boxes.messages, QStringList{c.message}) << c.name;
        EXPECT_TRUE(d->isEnabled()) << c.name;
    }
}

// When the upload has not begun by the time-out (here: the thread pool is busy), the user is
// told so, and the report is not sent later behind that message.
TEST_F(FeedbackDialogTest, TimeOutBeforeTheUploadBegins) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    auto d = dialog(roomyConfig_, server.url("/do"));
    d->setUploadTimeOut(300);
    child<QZkTextEdit>(d.get(), "ProblemDescEdit")->setPlainText("x");

    QThreadPool* pool = QThreadPool::globalInstance();
    const int maxThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    pool->start([&release] { release.acquire(); });

    ResultBoxes boxes(d.get());
    QTest::mouseClick(child<QPushButton>(d.get(), "ProblemSubmitBtn"), Qt::LeftButton);
    EXPECT_FALSE(d->isEnabled());
    const bool timedOut = qtWaitUntil([&] { return !boxes.messages.isEmpty(); }, 10000);
    release.release();
    pool->waitForDone(5000);
    pool->setMaxThreadCount(maxThreads);
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(boxes.messages, QStringList{"<font color = #ff0000>数据上传超时!</font>"});
    EXPECT_EQ(boxes.waitShown, QList<bool>{false});

    // The pool task has now run and its finish has been delivered.
    qtSpin(500);
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(d->isEnabled());
}

// A server that takes the report and never answers: the transfer runs on a pool thread, so the
// dialog's own time-out tells the user while it still runs, and its late end shows nothing.
TEST_F(FeedbackDialogTest, TimeOutWhileTheServerHoldsTheReport) {
    HttpServer server;
    ASSERT_TRUE(server.startHanging());
    auto d = dialog(roomyConfig_, server.url("/do"));
    d->setUploadTimeOut(300);
    child<QZkTextEdit>(d.get(), "ProblemDescEdit")->setPlainText("x");
    ResultBoxes boxes(d.get());
    QTest::mouseClick(child<QPushButton>(d.get(), "ProblemSubmitBtn"), Qt::LeftButton);
    ASSERT_TRUE(qtWaitUntil([&] { return !boxes.messages.isEmpty(); }, 10000));
    EXPECT_EQ(boxes.messages, QStringList{"<font color = #ff0000>数据上传超时!</font>"});
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(d->isEnabled());

    // Nobody waits for the transfer any more: it ends while the server still holds it, well
    // before the client's 30-second limit, and its failure shows nothing.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    server.stop();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(40000));
    qtSpin(100);
    EXPECT_EQ(boxes.messages.size(), 1);
}

// The dialog may go (the menu replaces it, or the panel quits) while its upload runs: the
// transfer is cut short and nothing of it reaches the dead dialog.
TEST_F(FeedbackDialogTest, ClosingDuringTheUploadIsSafe) {
    HttpServer server;
    ASSERT_TRUE(server.startHanging());
    auto d = dialog(roomyConfig_, server.url("/do"));
    child<QZkTextEdit>(d.get(), "ProblemDescEdit")->setPlainText("x");
    int boxes = 0;
    ModalWatcher confirm([&boxes](QWidget* w) {
        auto* box = qobject_cast<SureDialog*>(w);
        if (box != nullptr) {
            ++boxes;
            box->reject();
        }
        return box != nullptr;
    });
    QTest::mouseClick(child<QPushButton>(d.get(), "ProblemSubmitBtn"), Qt::LeftButton);
    ASSERT_TRUE(qtWaitUntil([&] { return server.requests().size() == 1; }, 10000));
    d.reset();
    // The upload ends with the dialog, not at the client's time limit: a panel that quits
    // meanwhile does not wait for it.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    server.stop();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(40000));
    qtSpin(100);
    EXPECT_EQ(boxes, 0);
}

// The whole candidate path against Debian's fcitx 4: a client types pinyin into fcitx, fcitx
// drives the panel, the page shows at the text cursor, and a click on a candidate in the scene
// makes fcitx commit that word.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <fstream>

#include "ChildProcess.h"
#include "XvfbServer.h"
#include "controller_fixture.h"

using lumo::test::qtWaitUntil;

namespace {

const QString kIcInterface = QStringLiteral("org.fcitx.Fcitx.InputContext");

// What the engine service does for the panel: when fcitx reports this product's input method
// as current, it reports the panel as selected.
class EngineStandIn : public QObject {
    Q_OBJECT

public:
    explicit EngineStandIn(MainController* ctrl) : mCtrl(ctrl) {
        QDBusConnection::sessionBus().connect(
            QString(), QString(), QStringLiteral("org.kde.kimpanel.inputmethod"),
            QStringLiteral("UpdateProperty"), this, SLOT(onUpdateProperty(QString)));
    }
    QStringList commits;

public Q_SLOTS:
    void onUpdateProperty(const QString& prop) {
        if (prop.startsWith(QLatin1String("/Fcitx/im:")) &&
            prop.contains(QLatin1String(":fcitx-lumoime:")))
            mCtrl->onIMESelect(true);
    }
    void onCommit(const QString& text) { commits << text; }

private:
    MainController* mCtrl;
};

}  // namespace

class ControllerFcitxTest : public ControllerFixture {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("fcitx")).isEmpty())
            GTEST_SKIP() << "fcitx is not installed";
        ControllerFixture::SetUp();
        ASSERT_TRUE(xvfb.start("1280x1024x24"));
        // Pinyin enabled, dressed as this product's input method (its icon name is what tells
        // the panel that its own input method is current).
        const QString conf = QDir::homePath() + QStringLiteral("/.config/fcitx");
        ASSERT_TRUE(QDir().mkpath(conf + QStringLiteral("/inputmethod")));
        std::ofstream(QString(conf + QStringLiteral("/profile")).toStdString())
            << "[Profile]\nIMName=pinyin\nEnabledIMList=fcitx-keyboard-us:True,pinyin:True\n";
        std::ofstream(QString(conf + QStringLiteral("/inputmethod/pinyin.conf")).toStdString())
            << "[InputMethod]\nUniqueName=pinyin\nName=络墨输入法\nIconName=lumoime\n"
               "Priority=5\nLangCode=zh_CN\nParent=fcitx-pinyin\n";
        service = QStringLiteral("org.fcitx.Fcitx-%1").arg(xvfb.display());
        ASSERT_TRUE(fcitx.start({"fcitx", "-D"}));
        ASSERT_TRUE(qtWaitUntil([&] { return !owner(qPrintable(service)).isEmpty(); }, 20000))
            << fcitx.output();
        // The panel is switched on once fcitx runs its kimpanel front end.
        ASSERT_TRUE(qtWaitUntil(
            [&] {
                return call(QStringLiteral("/inputmethod"),
                            QStringLiteral("org.fcitx.Fcitx.InputMethod"),
                            QStringLiteral("GetCurrentUI"))
                           .arguments()
                           .value(0)
                           .toString() == QLatin1String("fcitx-kimpanel-ui");
            },
            10000));
        ASSERT_TRUE(serve());
    }

    void TearDown() override {
        if (!ctrl)
            return;
        ControllerFixture::TearDown();
        fcitx.kill(SIGTERM);
        fcitx.wait(5000);
    }

    // Never a blocking call: fcitx calls back into the panel, which runs on this thread.
    QDBusMessage call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}) {
        QDBusMessage msg = QDBusMessage::createMethodCall(service, path, iface, method);
        msg.setArguments(args);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(msg, 5000);
        qtWaitUntil([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    bool key(const QString& ic, uint keysym, uint state = 0) {
        for (int type : {0, 1})
            if (call(ic, kIcInterface, QStringLiteral("ProcessKeyEvent"),
                     {keysym, 0u, state, type, 0u})
                    .type() != QDBusMessage::ReplyMessage)
                return false;
        return true;
    }

    lumo::test::XvfbServer xvfb;
    lumo::test::ChildProcess fcitx;
    QString service;
};

TEST_F(ControllerFcitxTest, TypedPinyinShowsAtTheCursorAndAClickCommitsThatWord) {
    EngineStandIn engine(ctrl);
    const QDBusMessage created =
        call(QStringLiteral("/inputmethod"), QStringLiteral("org.fcitx.Fcitx.InputMethod"),
             QStringLiteral("CreateICv3"), {QStringLiteral("lumo-test"), int(getpid())});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString ic = QStringLiteral("/inputcontext_%1").arg(created.arguments()[0].toInt());
    QDBusConnection::sessionBus().connect(QString(), ic, kIcInterface,
                                          QStringLiteral("CommitString"), &engine,
                                          SLOT(onCommit(QString)));
    call(ic, kIcInterface, QStringLiteral("FocusIn"));
    call(ic, kIcInterface, QStringLiteral("SetCursorRect"), {300, 400, 2, 20});
    ASSERT_TRUE(key(ic, 0x20, 4));  // Ctrl+Space: the input method on
    // One syllable, so that any candidate is a whole word and is committed at once.
    for (char c : std::string("ni"))
        ASSERT_TRUE(key(ic, uint(c)));

    ASSERT_TRUE(qtWaitUntil(
        [&] { return top->isVisible() && model->candidateWordList().size() >= 2; }, 10000))
        << fcitx.output();
    EXPECT_TRUE(model->inputString().startsWith(QStringLiteral("ni")))
        << model->inputString().toStdString();
    EXPECT_EQ(top->spotRect(), QRect(300, 400, 2, 20));
    EXPECT_EQ(top->pos(), QPoint(300, 430));
    EXPECT_EQ(model->highLight(), 0);
    ASSERT_TRUE(qtWaitUntil(
        [&] { return view->size() == root()->size().toSize() && top->size() == view->size(); }));

    QQuickItem* row = item("horizontal");
    QQuickItem* second = nullptr;
    for (QQuickItem* c : row->childItems())
        if (c->objectName() == QLatin1String("candidate1"))
            second = c;
    ASSERT_NE(second, nullptr);
    const QString word = model->candidateWordList().at(1)->cddText().trimmed();
    QTest::mouseClick(
        view, Qt::LeftButton, {},
        second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint());
    ASSERT_TRUE(qtWaitUntil([&] { return !engine.commits.isEmpty(); }, 5000));
    EXPECT_EQ(engine.commits.value(0), word);
    EXPECT_TRUE(qtWaitUntil([&] { return !top->isVisible(); }, 5000));
}

#include "controller_fcitx_test.moc"

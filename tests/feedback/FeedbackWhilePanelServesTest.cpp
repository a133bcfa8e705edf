// The panel goes on serving fcitx while a feedback report is uploaded: the upload runs off the
// GUI thread, so a lookup table sent over the bus meanwhile is painted at once.
#include <QElapsedTimer>
#include <QPushButton>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "HttpServer.h"
#include "QZkTextEdit.h"
#include "SureDialog.h"
#include "TempDir.h"
#include "ZkUserCbDialog.h"
#include "controller_fixture.h"

using lumo::test::qtWaitUntil;

using FeedbackWhilePanelServes = ControllerFixture;

TEST_F(FeedbackWhilePanelServes, LookupTableIsPaintedDuringAnUpload) {
    ASSERT_TRUE(serve());
    const std::string dir = lumo::test::makeTempDir("lumo-fb-serving");
    std::ofstream(dir + "/config.ini") << "[usercallback]\nmaxPkgSize=64\n";
    lumo::test::HttpServer server;
    ASSERT_TRUE(server.startHanging());
    // Any outcome box is confirmed, so that a wait never ends up inside one.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<SureDialog*>(w); box && box->isVisible())
                box->reject();
    });
    confirm.start(20);

    peer.broadcast("UpdatePreeditText", {QStringLiteral("nihao"), QString()});
    peer.broadcast("ShowPreedit", {true});
    ASSERT_TRUE(qtWaitUntil([&] { return top->isVisible(); }));

    auto dialog =
        std::make_unique<ZkUserCbDialog>(nullptr, QString::fromStdString(dir + "/config.ini"),
                                         QString::fromStdString(server.url("/do")));
    dialog->show();
    dialog->findChild<QZkTextEdit*>("ProblemDescEdit")->setPlainText(QStringLiteral("卡住了"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("ProblemSubmitBtn"), Qt::LeftButton);
    // The server holds the report: the transfer is under way.
    ASSERT_TRUE(qtWaitUntil([&] { return server.requests().size() == 1; }, 40000));

    bool painted = false;
    QObject::connect(
        view->quickWindow(), &QQuickWindow::afterRendering, view,
        [&] { painted = painted || model->candidateWordList().size() == 3; }, Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    peer.broadcast("UpdateLookupTable",
                   {QVariant(tenLabels().mid(0, 3)), QVariant(tenWords().mid(0, 3)),
                    QVariant(QStringList{QString(), QString(), QString()}), false, false});
    peer.broadcast("ShowLookupTable", {true});
    ASSERT_TRUE(qtWaitUntil([&] { return painted; }, 40000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_FALSE(dialog->isEnabled()) << "the upload had ended before the table was painted";
    EXPECT_LT(elapsed, 100);

    // The panel's menu may replace the dialog while its upload still runs.
    dialog.reset();
    server.stop();
    lumo::test::removeTree(dir);
}

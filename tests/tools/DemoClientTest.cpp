#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "ChildProcess.h"
#include "FcitxSession.h"
#include "QtWait.h"

using lumo::test::FcitxSession;
using lumo::test::qtWaitUntil;

namespace {

// The x of every caret the client reported to fcitx, in order.
QList<int> caretXs(const std::string& output) {
    QList<int> xs;
    const QRegularExpression caret(QStringLiteral("^caret (-?\\d+) (-?\\d+) (\\d+) (\\d+)$"),
                                   QRegularExpression::MultilineOption);
    for (auto it = caret.globalMatch(QString::fromStdString(output)); it.hasNext();)
        xs << it.next().captured(1).toInt();
    return xs;
}

}  // namespace

// The demo's picture shows the application typed into: the field must hold what fcitx
// commits, and tell fcitx where its caret is, which is where the panel opens its page.
TEST(DemoClientTest, CommitsIntoItsFieldAndTellsFcitxWhereItsCaretIs) {
    if (!FcitxSession::available())
        GTEST_SKIP() << "fcitx is not installed";
    FcitxSession fcitx;
    ASSERT_TRUE(fcitx.start("pinyin")) << fcitx.output();
    lumo::test::ChildProcess client;
    ASSERT_TRUE(
        client.start({LUMO_DEMO_CLIENT, "jintian", "ni"},
                     {{"QT_QPA_PLATFORM", "xcb"}, {"QT_IM_MODULE", ""}, {"TYPIST_PAUSE", "0"}}));
    const std::string committed = "text 今天";
    ASSERT_TRUE(
        qtWaitUntil([&] { return client.output().find(committed) != std::string::npos; }, 20000))
        << client.output() << fcitx.output();
    // "ni" stays open: fcitx holds it, the field does not.
    EXPECT_EQ(client.output().find("text 今天n"), std::string::npos) << client.output();

    // A caret before the text and, once the text is in, one after it, further right.
    ASSERT_TRUE(qtWaitUntil([&] { return caretXs(client.output()).size() >= 2; }, 5000))
        << client.output();
    const QList<int> xs = caretXs(client.output());
    EXPECT_GT(xs.last(), xs.first()) << client.output();
}

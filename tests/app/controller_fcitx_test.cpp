// The whole candidate path against Debian's fcitx 4: a client types pinyin into fcitx, fcitx
// drives the panel, the page shows at the text cursor, and a click on a candidate in the scene
// makes fcitx commit that word.
#include <QDBusConnection>
#include <QTest>

#include "FcitxCommitRecorder.h"
#include "FcitxSession.h"
#include "controller_fixture.h"
#include "engine_standin.h"

using lumo::test::FcitxCommitRecorder;
using lumo::test::FcitxSession;
using lumo::test::qtWaitUntil;

class ControllerFcitxTest : public ControllerFixture {
protected:
    void SetUp() override {
        if (!FcitxSession::available())
            GTEST_SKIP() << "fcitx is not installed";
        ControllerFixture::SetUp();
        // Pinyin enabled, dressed as this product's input method (its icon name is what tells
        // the panel that its own input method is current).
        ASSERT_TRUE(fcitx.start("pinyin",
                                "[InputMethod]\nUniqueName=pinyin\nName=络墨输入法\n"
                                "IconName=lumoime\nPriority=5\nLangCode=zh_CN\n"
                                "Parent=fcitx-pinyin\n"))
            << fcitx.output();
        ASSERT_TRUE(fcitx.waitForKimpanelUi());
    }

    void TearDown() override {
        if (!ctrl)
            return;
        ControllerFixture::TearDown();
        fcitx.stop();
    }

    FcitxSession fcitx;
};

TEST_F(ControllerFcitxTest, TypedPinyinShowsAtTheCursorAndAClickCommitsThatWord) {
    EngineStandIn engine(ctrl);
    const QString ic = fcitx.createInputContext();
    ASSERT_FALSE(ic.isEmpty());
    FcitxCommitRecorder commits(ic);
    fcitx.callInputContext(ic, QStringLiteral("FocusIn"));
    fcitx.callInputContext(ic, QStringLiteral("SetCursorRect"), {300, 400, 2, 20});
    ASSERT_TRUE(fcitx.key(ic, 0x20, 4));  // Ctrl+Space: the input method on
    // The engine selects the panel once its input method is the current one. Before that,
    // fcitx announces the inactive keyboard layout as the current input method, which a
    // serving panel rightly takes as another input method and withdraws for.
    ASSERT_TRUE(qtWaitUntil([&] {
        return fcitx.callInputMethod(QStringLiteral("GetCurrentIM")).arguments().value(0) ==
               QStringLiteral("pinyin");
    }));
    ASSERT_TRUE(serve());
    fcitx.callInputContext(ic, QStringLiteral("SetCursorRect"), {300, 400, 2, 20});
    // One syllable, so that any candidate is a whole word and is committed at once.
    for (char c : std::string("ni"))
        ASSERT_TRUE(fcitx.key(ic, uint(c)));

    // The page of "n" alone already fills the window: wait for the preedit of both keys, and
    // give the page that fcitx sends right behind it time to arrive, or the click below may
    // land on a page that fcitx replaces meanwhile.
    ASSERT_TRUE(qtWaitUntil(
        [&] {
            return top->isVisible() && model->candidateWordList().size() >= 2 &&
                   model->inputString().startsWith(QStringLiteral("ni"));
        },
        10000))
        << fcitx.output() << model->inputString().toStdString();
    lumo::test::qtSpin(300);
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
    ASSERT_TRUE(qtWaitUntil([&] { return !commits.commits.isEmpty(); }, 5000));
    EXPECT_EQ(commits.commits.value(0), word);
    EXPECT_TRUE(qtWaitUntil([&] { return !top->isVisible(); }, 5000));
}

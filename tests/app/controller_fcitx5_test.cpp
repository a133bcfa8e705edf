// The panel against Debian's fcitx5, run from its unpacked packages: a Qt line edit with
// fcitx5's input-method plugin is typed into as a person types, fcitx5 drives the panel, and
// what the panel does comes back as fcitx5's own state and as the client's text.
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "CandidateWord.h"
#include "Fcitx5Session.h"
#include "SystemTrayMenu.h"
#include "controller_fixture.h"
#include "engine_standin.h"
#include "zkstatusdialog.h"

using lumo::test::Fcitx5Session;
using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

namespace {

// Where the user's mouse pointer rests, away from the text and from the screen's corner.
const QPoint kPointer(520, 420);
const char kPanel[] = "org.kde.impanel";

// Every position the window is shown at.
class PlacementLog : public QObject {
public:
    explicit PlacementLog(QWidget* window) : window_(window) { window->installEventFilter(this); }
    QList<QPoint> shownAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Move && window_->isVisible())
            shownAt << window_->pos();
        if (watched == window_ && event->type() == QEvent::Show)
            // Placed by the window's own show handling, which runs after this filter.
            QTimer::singleShot(0, this, [this] { shownAt << window_->pos(); });
        return false;
    }

private:
    QWidget* window_;
};

QString firstCandidate(MainModel* model) {
    const auto words = model->candidateWordList();
    return words.isEmpty() ? QString() : words.first()->cddText().trimmed();
}

}  // namespace

class ControllerFcitx5Test : public ControllerFixture {
protected:
    void SetUp() override {
        const std::string why = Fcitx5Session::unavailableReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        ControllerFixture::SetUp();
        ASSERT_TRUE(fcitx5.start()) << fcitx5.output();
        ASSERT_TRUE(fcitx5.startClient()) << fcitx5.clientOutput() << fcitx5.output();
        // The engine selects the panel once its input method is current for the client.
        ASSERT_TRUE(qtWaitUntil(
            [&] { return fcitx5.currentInputMethod() == QLatin1String("lumoime"); }, 10000))
            << fcitx5.currentInputMethod().toStdString() << fcitx5.output();
        QCursor::setPos(kPointer);
        ASSERT_TRUE(serve());
        // fcitx5 hands its UI to the panel as soon as the kimpanel name appears.
        ASSERT_TRUE(
            qtWaitUntil([&] { return fcitx5.currentUI() == QLatin1String("kimpanel"); }, 10000))
            << fcitx5.currentUI().toStdString() << fcitx5.output();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<zkstatusdialog*>(w))
                bar = b;
        ASSERT_NE(bar, nullptr);
    }

    void TearDown() override {
        if (!ctrl)
            return;
        ControllerFixture::TearDown();
        fcitx5.stop();
    }

    // What typing `text` adds to the client's text.
    QString typed(const std::string& text) {
        const QString before = fcitx5.clientText();
        EXPECT_TRUE(fcitx5.type(text));
        qtWaitUntil([&] { return fcitx5.clientText() != before; }, 3000);
        qtSpin(200);
        const QString after = fcitx5.clientText();
        return after.startsWith(before) ? after.mid(before.size()) : after;
    }

    QString image(const char* name) const {
        return bar->findChild<QPushButton*>(name)->property("image").toString().section('-', 0, 0);
    }

    Fcitx5Session fcitx5;
    zkstatusdialog* bar = nullptr;
};

// The client had the focus before the panel appeared, and fcitx5 sends its cursor only when
// it changes: the first page opens below the mouse pointer, never in the screen's corner.
TEST_F(ControllerFcitx5Test, AFirstPageBeforeAnySpotOpensAtThePointer) {
    PlacementLog log(top);
    ASSERT_TRUE(fcitx5.type("ni"));
    ASSERT_TRUE(qtWaitUntil(
        [&] { return top->isVisible() && firstCandidate(model) == QStringLiteral("你"); }, 10000))
        << firstCandidate(model).toStdString() << fcitx5.output();
    qtSpin(300);
    const QRect spot = top->spotRect();
    if (spot.isNull())
        EXPECT_EQ(top->pos(), kPointer + QPoint(0, 10));
    else  // fcitx5 did send the cursor after all
        EXPECT_EQ(top->pos(), QPoint(spot.x(), spot.y() + spot.height() + 10));
    ASSERT_FALSE(log.shownAt.isEmpty());
    for (const QPoint& at : log.shownAt)
        EXPECT_FALSE(at.x() < 100 && at.y() < 100)
            << "shown at the corner: " << at.x() << "," << at.y();
}

TEST_F(ControllerFcitx5Test, TypedPinyinShowsAtTheClientsCursorAndAClickCommitsIntoIt) {
    // The user clicks into a text field while the panel serves.
    ASSERT_TRUE(fcitx5.startClient()) << fcitx5.clientOutput();
    ASSERT_TRUE(qtWaitUntil([&] { return top->spotRect() == fcitx5.clientCursor(); }, 5000))
        << fcitx5.clientOutput() << " panel: " << top->spotRect().x() << "," << top->spotRect().y();
    PlacementLog log(top);
    ASSERT_TRUE(fcitx5.type("nihao"));
    ASSERT_TRUE(qtWaitUntil(
        [&] { return top->isVisible() && firstCandidate(model) == QStringLiteral("你好"); }, 10000))
        << firstCandidate(model).toStdString() << fcitx5.output();
    // The page sits below the client's text cursor, as the client itself reports it.
    const QRect spot = top->spotRect();
    EXPECT_EQ(spot, fcitx5.clientCursor());
    EXPECT_GE(spot.x(), 190);
    EXPECT_EQ(top->pos(), QPoint(spot.x(), spot.y() + spot.height() + 10));
    ASSERT_FALSE(log.shownAt.isEmpty());
    for (const QPoint& at : log.shownAt)
        EXPECT_EQ(at, QPoint(spot.x(), spot.y() + spot.height() + 10));

    ASSERT_TRUE(qtWaitUntil(
        [&] { return view->size() == root()->size().toSize() && top->size() == view->size(); }));
    // fcitx5 shows the preedit in the client itself: no empty preedit band above the page.
    EXPECT_FALSE(model->showPreedit());
    EXPECT_FALSE(model->showTips()) << "[" << model->tipsString().toStdString() << "]";
    EXPECT_EQ(item("horizontal")->y(), skin()->marginTop());
    QQuickItem* first = nullptr;
    for (QQuickItem* c : item("horizontal")->childItems())
        if (c->objectName() == QLatin1String("candidate0"))
            first = c;
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(
        view, Qt::LeftButton, {},
        first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
    EXPECT_TRUE(qtWaitUntil([&] { return fcitx5.clientText() == QStringLiteral("你好"); }, 5000))
        << fcitx5.clientOutput();
    EXPECT_TRUE(qtWaitUntil([&] { return !top->isVisible(); }, 5000));
}

TEST_F(ControllerFcitx5Test, ButtonsChangeFcitx5sOwnStateAndTheBarFollows) {
    ASSERT_TRUE(qtWaitUntil([&] { return bar->isVisible(); }, 10000));
    struct Case {
        const char* button;
        std::string probe;  // typed; what fcitx5 commits for it shows its state
        const char* before;
        const char* after;
        const char* imageBefore;
        const char* imageAfter;
    };
    const Case cases[] = {
        // Full width: a digit typed outside any pinyin is committed as a full-width digit.
        {"FHChgBtn", "1", "1", "１", "banjiao", "quanjiao"},
        // A backslash is the Chinese enumeration comma ("," would stay half width right after
        // the digit before it, by fcitx5's own rule).
        {"CEPunBtn", "\\", "、", "\\", "zhongbiao", "yinbiao"},
        // Simplified/traditional: the same word committed in traditional characters.
        {"JFLanBtn", "zhongguo ", "中国", "中國", "jian", "fan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(typed(c.probe), QString::fromUtf8(c.before));
        EXPECT_EQ(image(c.button), c.imageBefore);

        QTest::mouseClick(bar->findChild<QPushButton*>(c.button), Qt::LeftButton);
        EXPECT_TRUE(qtWaitUntil([&] { return image(c.button) == c.imageAfter; }, 5000))
            << image(c.button).toStdString();
        EXPECT_EQ(typed(c.probe), QString::fromUtf8(c.after));

        QTest::mouseClick(bar->findChild<QPushButton*>(c.button), Qt::LeftButton);
        EXPECT_TRUE(qtWaitUntil([&] { return image(c.button) == c.imageBefore; }, 5000))
            << image(c.button).toStdString();
        EXPECT_EQ(typed(c.probe), QString::fromUtf8(c.before));
    }
}

TEST_F(ControllerFcitx5Test, TheTrayMenuListsFcitx5sInputMethodsAndSwitchesThem) {
    EngineStandIn engine(ctrl);
    SystemTrayMenu* tray = ctrl->getTrayMenu();
    auto imMenu = [&]() -> QMenu* {
        emit tray->aboutToShow();
        for (QAction* a : tray->actions())
            if (a->menu() && a->text() == QLatin1String("Input Method"))
                return a->menu();
        return nullptr;
    };
    auto listed = [&](QMenu* menu) {
        menu->clear();
        emit menu->aboutToShow();
        qtWaitUntil([&] { return !menu->actions().isEmpty(); }, 5000);
        QStringList labels;
        for (QAction* a : menu->actions())
            labels << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return labels;
    };

    // fcitx5 may still be switching the client to LumoIME when the panel starts serving: its
    // answer follows once it has, so the list is asked again until it settles.
    const QStringList expected{"Keyboard - English (US)", "LumoIME *"};
    auto listedWhenSettled = [&](QMenu* menu) {
        QStringList labels;
        qtWaitUntil([&] { return (labels = listed(menu)) == expected; }, 10000);
        return labels;
    };

    QMenu* menu = imMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(listedWhenSettled(menu), expected) << fcitx5.output();

    // To the keyboard layout: fcitx5 switches, and the panel, no longer the input method in
    // use, hands the UI back to fcitx5's own.
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(qtWaitUntil(
        [&] { return fcitx5.currentInputMethod() == QLatin1String("keyboard-us"); }, 5000));
    EXPECT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty() && trayIcons() == 0; }, 5000));
    EXPECT_TRUE(qtWaitUntil([&] { return fcitx5.currentUI() == QLatin1String("classicui"); }, 5000))
        << fcitx5.currentUI().toStdString();

    // And back, as the engine selects the panel again once its input method is current.
    ASSERT_TRUE(fcitx5.setCurrentInputMethod(QStringLiteral("lumoime")));
    ASSERT_TRUE(
        qtWaitUntil([&] { return fcitx5.currentInputMethod() == QLatin1String("lumoime"); }, 5000));
    // fcitx5 may have dropped the client's focus on the way (Fcitx5Session::focusClient).
    ASSERT_TRUE(fcitx5.focusClient()) << fcitx5.clientOutput();
    ASSERT_TRUE(serve());
    ASSERT_TRUE(
        qtWaitUntil([&] { return fcitx5.currentUI() == QLatin1String("kimpanel"); }, 10000));
    menu = imMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(listedWhenSettled(menu), expected);
    EXPECT_EQ(typed("nihao "), QStringLiteral("你好"));
}

TEST_F(ControllerFcitx5Test, DeselectionHandsTheUiBackToFcitx5sOwn) {
    std::thread engine([this] { ctrl->onIMESelect(false); });
    engine.join();
    EXPECT_TRUE(qtWaitUntil([&] { return owner(kPanel).isEmpty() && trayIcons() == 0; }, 5000));
    EXPECT_TRUE(qtWaitUntil([&] { return fcitx5.currentUI() == QLatin1String("classicui"); }, 5000))
        << fcitx5.currentUI().toStdString();
    // fcitx5 goes on serving the client with its own window.
    EXPECT_EQ(typed("nihao "), QStringLiteral("你好"));
    EXPECT_FALSE(top->isVisible());
}

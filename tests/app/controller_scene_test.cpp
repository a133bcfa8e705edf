#include <QImage>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "TempDir.h"
#include "controller_fixture.h"

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

namespace {

KimpanelLookupTable page(int n, bool hasPrev = false, bool hasNext = false) {
    KimpanelLookupTable table;
    for (int i = 0; i < n; ++i) {
        KimpanelLookupTable::Entry e;
        e.label = tenLabels().at(i);
        e.text = tenWords().at(i);
        table.entries << e;
    }
    table.has_prev = hasPrev;
    table.has_next = hasNext;
    return table;
}

// A solid image of the given size, as a file URL the scene can load.
QString imageFile(const std::string& dir, const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(90, 90, 200));
    const QString path = QString::fromStdString(dir) + QLatin1Char('/') + QLatin1String(name);
    img.save(path);
    return QUrl::fromLocalFile(path).toString();
}

qreal x(QQuickItem* i) {
    return i->x();
}
qreal y(QQuickItem* i) {
    return i->y();
}
qreal w(QQuickItem* i) {
    return i->width();
}
qreal h(QQuickItem* i) {
    return i->height();
}

}  // namespace

class SceneTest : public ControllerFixture {
protected:
    void TearDown() override {
        ControllerFixture::TearDown();
        lumo::test::removeTree(dir);
    }

    // Installs a skin with 5-pixel margins (and, when asked, arrow images of the given widths
    // and the candidates' top).
    SkinBase* installSkin(int adjustWidth = 0, int backArrowWidth = 0, int forwardArrowWidth = 0,
                          int candidateTop = 0) {
        auto* s = new SkinBase();
        s->setOutputCandPosY(candidateTop);
        s->setMarginLeft(5);
        s->setMarginTop(5);
        s->setMarginRight(5);
        s->setMarginBottom(5);
        s->setAdjustWidth(adjustWidth);
        s->setInputBackImg(imageFile(dir, "back.png", 40, 30));
        if (backArrowWidth)
            s->setBackArrowImg(imageFile(dir, "prev.png", backArrowWidth, 12));
        if (forwardArrowWidth)
            s->setForwardArrowImg(imageFile(dir, "next.png", forwardArrowWidth, 12));
        ctrl->setLumoSkinBase(s, 0);
        EXPECT_EQ(view->status(), QQuickWidget::Ready);
        return s;
    }

    void showPage(const KimpanelLookupTable& table) {
        ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
        ctrl->showPreedit(true);
        ctrl->updateLookupTable(table);
        ctrl->showLookupTable(true);
        EXPECT_TRUE(viewFollowsRoot());
    }

    QQuickItem* candidate(int i) const {
        QQuickItem* list = item(model->isHorizontal() ? "horizontal" : "vertical");
        for (QQuickItem* c : list->childItems())
            if (c->objectName() == QStringLiteral("candidate%1").arg(i))
                return c;
        return nullptr;
    }

    QPoint centreOf(QQuickItem* i) const {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }

    // The view takes the root's size, and the window the view's, through queued layout work.
    bool viewFollowsRoot() {
        return qtWaitUntil(
            [&] { return view->size() == root()->size().toSize() && top->size() == view->size(); });
    }

    void click(QQuickItem* i) { QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(i)); }

    std::string dir = lumo::test::makeTempDir("lumo-scene");
};

TEST_F(SceneTest, TipsOnlyWindowIsTheTipsTextPlusTen) {
    ctrl->updateAux(QStringLiteral("按 Shift 切换中英文"), {});
    ctrl->showAux(true);
    QQuickItem* tips = item("tipsString");
    ASSERT_NE(tips, nullptr);
    EXPECT_GT(w(tips), 0);
    EXPECT_EQ(root()->width(), std::ceil(w(tips) + 10));
    EXPECT_EQ(root()->height(), std::ceil(h(tips) + 10));
    EXPECT_EQ(QPointF(x(tips), y(tips)), QPointF(5, 3));
    EXPECT_TRUE(item("tipsBack")->isVisible());
    EXPECT_FALSE(item("inputBack")->isVisible());
    // The view and the window follow the root item.
    ASSERT_TRUE(viewFollowsRoot());
    EXPECT_EQ(top->size(), view->size());
    EXPECT_TRUE(top->isVisible());
}

// Margins 5/5/5/5, positions left to the scene: the preedit at the margins, the row below it,
// the window as wide as the widest of them plus the right margin and the adjustment.
TEST_F(SceneTest, PreeditAndRowSitInsideTheMargins) {
    for (int adjust : {0, 7}) {
        SCOPED_TRACE(adjust);
        installSkin(adjust);
        showPage(page(5));
        QQuickItem* input = item("inputString");
        QQuickItem* row = item("horizontal");
        ASSERT_GT(h(input), 0);
        ASSERT_GT(w(row), 0);
        EXPECT_EQ(QPointF(x(input), y(input)), QPointF(5, 5));
        EXPECT_EQ(QPointF(x(row), y(row)), QPointF(5, 5 + h(input)));
        EXPECT_EQ(skin()->outputCandPosY(), 5 + qRound(h(input)));
        EXPECT_EQ(root()->width(),
                  std::ceil(std::max({5.0, 5 + w(input), 5 + w(row)}) + 5 + adjust));
        EXPECT_EQ(root()->height(), std::ceil(std::max({5.0, 5 + h(input), y(row) + h(row)}) + 5));
        EXPECT_FALSE(item("vertical")->isVisible());
        EXPECT_EQ(skin()->backArrowPosX(), -15);  // no arrow images: only the gaps
    }
}

// Without a skin every margin and position is 0: the texts stay unplaced at the window's
// edge, and the window must still hold all of them rather than shrink to the arrows' gaps.
TEST_F(SceneTest, WithoutASkinTheWindowStillHoldsPreeditAndRow) {
    showPage(page(5, false, true));
    QQuickItem* input = item("inputString");
    QQuickItem* row = item("horizontal");
    ASSERT_GT(w(row), 0);
    EXPECT_GE(root()->width(), std::ceil(std::max(x(input) + w(input), x(row) + w(row))));
    EXPECT_GE(root()->height(), std::ceil(y(row) + h(row)));
}

TEST_F(SceneTest, DefaultArrowsSitAtTheRightEdgeAndWidenByTheirOffsets) {
    installSkin(0, 12, 16);
    showPage(page(3, false, true));
    QQuickItem* prev = item("prev_page");
    QQuickItem* next = item("next_page");
    QQuickItem* input = item("inputString");
    QQuickItem* row = item("horizontal");
    ASSERT_TRUE(prev->isVisible() && next->isVisible());
    ASSERT_EQ(w(prev), 12);
    ASSERT_EQ(w(next), 16);
    EXPECT_EQ(skin()->backArrowPosX(), -(12 + 16 + 15));
    EXPECT_EQ(skin()->forwardArrowPosX(), -(16 + 10));
    EXPECT_EQ(skin()->backArrowPosY(), 5);

    const qreal width = root()->width();
    EXPECT_EQ(x(next) + w(next), width - 26);
    EXPECT_EQ(x(prev) + w(prev), width - 43);
    EXPECT_EQ(y(prev), 5);
    EXPECT_EQ(y(next), 5);
    EXPECT_EQ(width, std::ceil(std::max({5.0, 5 + w(input), 5 + w(row)}) + 43 + 5));
    EXPECT_EQ(prev->opacity(), 0.5);
    EXPECT_EQ(next->opacity(), 1.0);

    ctrl->updateLookupTable(page(3, false, false));
    EXPECT_FALSE(prev->isVisible());
    EXPECT_EQ(root()->width(), std::ceil(std::max({5.0, 5 + w(input), 5 + w(row)}) + 5));
}

TEST_F(SceneTest, HighlightedCandidateTakesTheFirstCandidateColour) {
    SkinBase* s = installSkin();
    s->setIndexColor(QColor(0, 0, 255));
    s->setFirstCandColor(QColor(255, 0, 0));
    s->setOtherColor(QColor(0, 160, 0));
    s->reloadSkin();
    model->setHighLight(1);
    showPage(page(3));
    ASSERT_NE(candidate(2), nullptr);
    EXPECT_TRUE(candidate(1)->property("text").toString().contains(
        QStringLiteral("color='#ff0000'>") + tenWords().at(1)));
    EXPECT_TRUE(candidate(0)->property("text").toString().contains(
        QStringLiteral("color='#00a000'>") + tenWords().at(0)));
    EXPECT_TRUE(
        candidate(0)->property("text").toString().contains(QStringLiteral("color='#0000ff'>1.")));

    // And on screen: red pixels inside the highlighted candidate only.
    ASSERT_TRUE(viewFollowsRoot());
    auto countRed = [&](QQuickItem* c) {
        const QImage shot = view->grabFramebuffer();
        const QRect r = c->mapRectToScene(QRectF(0, 0, c->width(), c->height())).toRect();
        int red = 0;
        for (int py = r.top(); py <= r.bottom(); ++py)
            for (int px = r.left(); px <= r.right(); ++px) {
                const QColor p = shot.pixelColor(px, py);
                if (p.red() > 200 && p.green() < 60 && p.blue() < 60)
                    ++red;
            }
        return red;
    };
    EXPECT_GT(countRed(candidate(1)), 10);
    EXPECT_EQ(countRed(candidate(0)), 0);

    model->setHighLight(-1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(candidate(i)->property("text").toString().contains(
            QStringLiteral("color='#00a000'>") + tenWords().at(i)));
}

// A page typically keeps its highlight on the first candidate: the scene then composes each
// candidate's text once for the new page, and again only where the highlight moved.
TEST_F(SceneTest, ANewPageComposesEachCandidateOnce) {
    installSkin();
    ctrl->updateLookupTableFull(page(3), 0, 2);
    ctrl->showLookupTable(true);
    ASSERT_NE(candidate(2), nullptr);
    QSignalSpy highlight(model, &MainModel::highLightChanged);
    QSignalSpy words(model, &MainModel::candidateWordsChanged);
    ctrl->updateLookupTableFull(page(3), 0, 2);
    EXPECT_EQ(highlight.count() + words.count(), 1);
    ctrl->updateLookupTableFull(page(3), 2, 2);
    EXPECT_EQ(highlight.count(), 1);
    EXPECT_TRUE(candidate(2)->property("text").toString().contains(tenWords().at(2)));
    EXPECT_EQ(model->highLight(), 2);
}

// What fcitx sends for a key is drawn as one frame as soon as it is handled, without waiting
// for QQuickWidget's own timer (which only the event loop's timers would fire).
TEST_F(SceneTest, AKeysUpdatesAreDrawnAsOneFrameOnceHandled) {
    installSkin();
    showPage(page(3));
    int frames = 0;
    QObject::connect(
        view->quickWindow(), &QQuickWindow::afterRendering, view, [&] { ++frames; },
        Qt::DirectConnection);
    ctrl->updateLookupTableFull(page(4), 1, 2);
    ctrl->updatePreeditText(QStringLiteral("ni'hao'a"), {});
    ctrl->updatePreeditCaret(8);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(view->size(), root()->size().toSize());
    EXPECT_EQ(top->size(), view->size());
}

TEST_F(SceneTest, ClickingACandidateSelectsItOnTheBus) {
    ASSERT_TRUE(serve());
    installSkin();
    showPage(page(5));
    ASSERT_NE(candidate(2), nullptr);
    click(candidate(2));
    ASSERT_TRUE(qtWaitUntil([&] { return peer.count("SelectCandidate") == 1; }));
    EXPECT_EQ(peer.argsOf("SelectCandidate").at(0), QVariantList{2});
}

TEST_F(SceneTest, GreyedArrowSendsNothingAndTheOtherTurnsThePage) {
    ASSERT_TRUE(serve());
    installSkin(0, 14, 14);
    showPage(page(5, false, true));
    click(item("prev_page"));
    qtSpin(300);
    EXPECT_EQ(peer.count("LookupTablePageUp"), 0);
    EXPECT_EQ(peer.count("LookupTablePageDown"), 0);
    click(item("next_page"));
    ASSERT_TRUE(qtWaitUntil([&] { return peer.count("LookupTablePageDown") == 1; }));

    ctrl->updateLookupTable(page(5, true, false));
    click(item("next_page"));
    click(item("prev_page"));
    ASSERT_TRUE(qtWaitUntil([&] { return peer.count("LookupTablePageUp") == 1; }));
    EXPECT_EQ(peer.count("LookupTablePageDown"), 1);
}

TEST_F(SceneTest, HoverDimsACandidate) {
    installSkin();
    showPage(page(3));
    QQuickItem* c = candidate(1);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(view->hasMouseTracking());  // moves without a button reach the scene
    QMouseEvent move(QEvent::MouseMove, centreOf(c), view->mapToGlobal(centreOf(c)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_TRUE(qtWaitUntil([&] { return c->opacity() == 0.6; }, 2000));
    QMouseEvent away(QEvent::MouseMove, QPoint(1, 1), view->mapToGlobal(QPoint(1, 1)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &away);
    EXPECT_TRUE(qtWaitUntil([&] { return c->opacity() == 1.0; }, 2000));
}

TEST_F(SceneTest, LeftDragMovesTheWindow) {
    installSkin();
    showPage(page(3));
    top->move(200, 300);
    const QPoint start(2, 2);  // the window's own margin, outside every candidate
    QMouseEvent press(QEvent::MouseButtonPress, start, view->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    const QPoint moved = view->mapToGlobal(start) + QPoint(30, 12);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 12), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_EQ(top->pos(), QPoint(230, 312));
    QMouseEvent release(QEvent::MouseButtonRelease, start + QPoint(30, 12), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
}

TEST_F(SceneTest, VerticalPageStacksTheCandidates) {
    installSkin();
    ctrl->updateLookupTableFull(page(4), 0, 1);
    ctrl->showLookupTable(true);
    QQuickItem* column = item("vertical");
    ASSERT_TRUE(column->isVisible());
    EXPECT_FALSE(item("horizontal")->isVisible());
    ASSERT_NE(candidate(3), nullptr);
    EXPECT_GT(y(candidate(3)), y(candidate(2)));
    EXPECT_EQ(x(candidate(3)), x(candidate(0)));
    EXPECT_EQ(root()->height(), std::ceil(std::max(5.0, y(column) + h(column)) + 5));
}

// A switch of orientation re-reads the skin, and the lists move to the other set's positions.
TEST_F(SceneTest, OrientationSwitchPlacesTheListFromTheOtherSet) {
    SkinBase* s = installSkin();
    s->setOutputCandPosXVertical(30);
    s->setOutputCandPosYVertical(40);
    s->setFontSizeVertical(21);
    ctrl->updateLookupTableFull(page(4), 0, 1);
    ctrl->showLookupTable(true);
    QQuickItem* column = item("vertical");
    EXPECT_EQ(QPointF(x(column), y(column)), QPointF(30, 40));
    EXPECT_EQ(candidate(0)->property("font").value<QFont>().pixelSize(), 21);
    EXPECT_EQ(root()->height(), std::ceil(40 + h(column)) + 5);

    ctrl->updateLookupTableFull(page(4), 0, 2);
    QQuickItem* row = item("horizontal");
    // The horizontal set leaves the top to the scene, and no preedit is on show.
    EXPECT_EQ(QPointF(x(row), y(row)), QPointF(5, 5));
    EXPECT_EQ(candidate(0)->property("font").value<QFont>().pixelSize(), 13);
}

// Candidate texts are shown as they are, never read as markup.
TEST_F(SceneTest, MarkupInACandidateIsShownLiterally) {
    installSkin();
    KimpanelLookupTable table;
    table.entries << KimpanelLookupTable::Entry{QStringLiteral("1."), QStringLiteral("斜"), {}}
                  << KimpanelLookupTable::Entry{QStringLiteral("2."),
                                                QStringLiteral("<i>斜</i>"),
                                                {}}
                  << KimpanelLookupTable::Entry{QStringLiteral("3."), QStringLiteral("&lt;"), {}};
    ctrl->updateLookupTable(table);
    ctrl->showLookupTable(true);
    ASSERT_NE(candidate(2), nullptr);
    const qreal plain = candidate(0)->property("contentWidth").toReal();
    const qreal tagged = candidate(1)->property("contentWidth").toReal();
    EXPECT_GT(tagged, plain + 20);  // the seven characters of the tags are on show
    EXPECT_TRUE(candidate(1)->property("text").toString().contains(
        QStringLiteral("&lt;i&gt;斜&lt;/i&gt;")));
    EXPECT_TRUE(candidate(2)->property("text").toString().contains(QStringLiteral("&amp;lt;")));
}

// fcitx may send a new preedit (or only move its caret) with nothing else changing: the window
// must still fit the text, growing for a longer one and shrinking back for a shorter one.
TEST_F(SceneTest, WindowFollowsThePreeditAlone) {
    installSkin();
    ctrl->updatePreeditText(QStringLiteral("n"), {});
    ctrl->showPreedit(true);
    QQuickItem* input = item("inputString");
    const qreal narrow = root()->width();
    EXPECT_EQ(narrow, std::ceil(5 + w(input) + 5));

    ctrl->updatePreeditText(QStringLiteral("nihaozhongguorenmin wo ai beijing"), {});
    EXPECT_EQ(root()->width(), std::ceil(5 + w(input) + 5));
    EXPECT_GT(root()->width(), narrow + 100);
    ASSERT_TRUE(viewFollowsRoot());

    // The caret mark past the end pads the text: the window widens with it.
    const qreal before = root()->width();
    ctrl->updatePreeditCaret(60);
    EXPECT_GT(root()->width(), before);
    EXPECT_EQ(root()->width(), std::ceil(5 + w(input) + 5));

    ctrl->updatePreeditText(QStringLiteral("n"), {});
    EXPECT_EQ(root()->width(), narrow);
    ASSERT_TRUE(viewFollowsRoot());
}

// fcitx5 shows the preedit in the application by default: the panel gets candidates with
// neither preedit nor aux. Left to the scene, the candidates then start at the top margin
// instead of under an empty preedit band; a top the skin gives stays where it is.
TEST_F(SceneTest, CandidatesStartAtTheTopMarginWithoutPreeditOrAux) {
    struct Case {
        const char* shown;
        bool preedit;
        bool aux;
        int skinTop;  // 0: left to the scene
        bool belowPreedit;
    };
    const Case cases[] = {
        {"candidates only", false, false, 0, false},
        {"preedit", true, false, 0, true},
        {"aux", false, true, 0, true},
        {"preedit and aux", true, true, 0, true},
        {"candidates only, the skin's top", false, false, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        installSkin(0, 0, 0, c.skinTop);
        ctrl->updatePreeditText(QStringLiteral("ni'hao"), {});
        ctrl->updateAux(QStringLiteral("拼"), {});
        ctrl->showPreedit(true);  // as the page before: the band goes again
        ctrl->updateLookupTable(page(5));
        ctrl->showLookupTable(true);
        ctrl->showPreedit(c.preedit);
        ctrl->showAux(c.aux);
        ASSERT_TRUE(viewFollowsRoot());

        QQuickItem* row = item("horizontal");
        const qreal top = c.skinTop ? c.skinTop : c.belowPreedit ? 5 + h(item("inputString")) : 5;
        EXPECT_EQ(x(row), 5);
        EXPECT_EQ(y(row), top);
        const qreal above = std::max({5.0, c.preedit ? 5 + h(item("inputString")) : 0,
                                      c.aux ? y(item("tipsString")) + h(item("tipsString")) : 0});
        EXPECT_EQ(root()->height(), std::ceil(std::max(above, top + h(row)) + 5));
    }
}

// The small frameless windows follow a left-button drag of their background: from the platform's
// drag distance on, never past the edges of the screen, and not at all for another button.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include "TipWidget.h"
#include "ZkAboutDialog.h"
#include "ZkUserCbDialog.h"

namespace {

// A press at `from` with `button`, a move with it held to `to` and the release there, all sent
// to the window itself as a press on its background reaches it.
void drag(QWidget* w, Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(w, button, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, button,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, button, Qt::NoModifier, to);
}

struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

struct Case {
    const char* what;
    Qt::MouseButton button;
    QPoint by;  // the pointer's travel; `far` is the drag distance
    // Where the window's top left corner ends, from where it started and the free area.
    std::function<QPoint(QPoint start, QRect area)> expected;
};

}  // namespace

TEST(FramelessDragTest, WindowsFollowALeftDragPastTheDragDistanceAndStayOnTheScreen) {
    const Window windows[] = {
        {"ZkAboutDialog",
         [] {
             return std::make_unique<ZkAboutDialog>(nullptr,
                                                    QStringLiteral("/nonexistent/config.ini"));
         }},
        {"ZkUserCbDialog",
         [] {
             return std::make_unique<ZkUserCbDialog>(nullptr,
                                                     QStringLiteral("/nonexistent/config.ini"));
         }},
        {"TipWidget", [] { return std::make_unique<TipWidget>(); }},
    };
    const int far = QApplication::startDragDistance();
    const Case cases[] = {
        {"short of the drag distance", Qt::LeftButton, QPoint(far - 1, 0),
         [](QPoint start, QRect) { return start; }},
        {"at the drag distance", Qt::LeftButton, QPoint(far, 3),
         [far](QPoint start, QRect) { return start + QPoint(far, 3); }},
        {"right button", Qt::RightButton, QPoint(40, 40),
         [](QPoint start, QRect) { return start; }},
        {"past the top left corner", Qt::LeftButton, QPoint(-2000, -2000),
         [](QPoint, QRect area) { return area.topLeft(); }},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Window& w : windows) {
        const std::unique_ptr<QWidget> window = w.make();
        window->show();
        for (const Case& c : cases) {
            const QPoint start = area.topLeft() + QPoint(20, 20);
            window->move(start);
            const QPoint from(window->width() / 2, 5);
            drag(window.get(), c.button, from, from + c.by);
            EXPECT_EQ(window->pos(), c.expected(start, area)) << w.name << ": " << c.what;
        }
    }
}

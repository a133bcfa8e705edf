#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QVBoxLayout;

// The borderless, always-on-top, translucent window that carries the candidate view.
// It takes the size of its centre widget, sits just below the text cursor's rectangle (the
// spot) on the screen holding it, and flips above the spot when there is no room below. Before
// any spot is known it sits below the mouse pointer instead, never in the screen's corner.
// The scene drags it by writing its `pos` property. GUI thread only.
class TopLevel : public QWidget {
    Q_OBJECT

public:
    explicit TopLevel(QWidget* parent = nullptr);

    // Hosts `w` (not owned): the window follows its size hint from now on.
    void setCenterWidget(QWidget* w);
    QWidget* centerWidget() const { return m_widget; }
    QRect spotRect() const { return m_spotRect; }

public slots:
    // The text cursor's rectangle in X11 device pixels, whatever Qt's scaling.
    void setSpotRect(const QRect& rect);
    // The spot belongs to a client that no longer has the focus: until the next one arrives
    // the window opens at the mouse pointer (fcitx5 sends a spot only when it changes, so the
    // first page for a client can come before it).
    void forgetSpot();
    // Hidden when nothing is to be shown, shown otherwise.
    void setTopLevelVisible(bool showTips, bool showPreedit, bool showLookupTable);
    // Places the window beside the spot; does nothing while the window is hidden.
    void updateLocation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_widget;
    QRect m_spotRect;  // as fcitx reports it: X11 device pixels
    bool m_spotKnown = false;
    // What the window is placed beside, in device pixels: the spot, or while none is known the
    // pointer as it was when the window opened.
    QRect m_anchor;
    bool m_anchorAtPointer = true;  // the next placement takes the anchor from the pointer
};

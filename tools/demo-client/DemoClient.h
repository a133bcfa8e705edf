#pragma once

#include <QDBusInterface>
#include <QLineEdit>
#include <QStringList>
#include <memory>

// A text field that is its own fcitx 4 client over fcitx's D-Bus front end: it types the given
// pinyin syllables into an input context, commits all but the last with the space bar, and
// shows what fcitx commits. fcitx learns the field's caret, so the panel puts its candidate
// window there, as it does for an application's field.
class DemoClient : public QLineEdit {
    Q_OBJECT

public:
    explicit DemoClient(const QStringList& words);

    // Connects to fcitx on the display's bus name; false (with a message) when it is absent.
    bool connectToFcitx();
    // Turns the input method on, waits `pauseMs`, then types.
    void start(int pauseMs);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void commitString(const QString& text);

private:
    void key(uint keyval, uint keycode, uint state);
    void typeNext();
    void reportCaret();

    QStringList mKeys;  // what is left to type, one key each (" " commits)
    std::unique_ptr<QDBusInterface> mContext;
    bool mActivated = false;
};

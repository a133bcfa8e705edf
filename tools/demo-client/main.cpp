// lumo-demo-client [pinyin ...]: a text field at the middle of the screen that types the
// syllables into fcitx 4 (default "jintian xiawu nihao"), committing all but the last; the
// candidate window of the last one stays open at the field's caret. TYPIST_PAUSE (seconds,
// default 0.3) is the time between turning the input method on and the first key. It prints
// "text <text>" whenever its text changes and "caret <x> <y> <w> <h>" whenever it tells fcitx
// where its caret is (X11 pixels).
#include <QApplication>
#include <QScreen>

#include "DemoClient.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A steady caret, so that a picture of the screen always shows where the text goes.
    QApplication::setCursorFlashTime(0);
    QStringList words = app.arguments().mid(1);
    if (words.isEmpty())
        words = QStringList{QStringLiteral("jintian"), QStringLiteral("xiawu"),
                            QStringLiteral("nihao")};
    DemoClient field(words);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    field.setGeometry(screen.center().x() - 300, screen.center().y() + 80, 600, 40);
    field.show();
    if (!field.connectToFcitx())
        return 1;
    bool ok = false;
    const double pause = qEnvironmentVariable("TYPIST_PAUSE").toDouble(&ok);
    field.start(ok ? int(pause * 1000) : 300);
    return app.exec();
}

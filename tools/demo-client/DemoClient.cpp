/*
 * A text field that acts as its own fcitx input-context client over the session D-Bus. The
 * constructor splits the words into single keys, and connectToFcitx creates an input context and
 * routes its CommitString signal to commitString, which inserts the text. start switches the input
 * method on, then typeNext sends one key every kKeyGapMs until mKeys is empty. Every caret move is
 * sent to fcitx through reportCaret and printed to stdout, and so is every text change. key and
 * typeNext use mContext without checking it, so start needs a successful connectToFcitx first.
 */
#include "DemoClient.h"

#include <QDBusConnection>
#include <QDBusReply>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const char kInputMethod[] = "org.fcitx.Fcitx.InputMethod";
const char kInputContext[] = "org.fcitx.Fcitx.InputContext";
constexpr uint kSpace = 0x20;
constexpr uint kSpaceKeycode = 65;
constexpr uint kControl = 1 << 2;
constexpr int kKeyGapMs = 80;

QString fcitxService() {
    // ":1.0" and ":1" are display 1.
    const QString display = qEnvironmentVariable("DISPLAY").section(QLatin1Char(':'), 1);
    // With a host before the colon, "host:10.0" gives org.fcitx.Fcitx-10.
    return QStringLiteral("org.fcitx.Fcitx-") + display.section(QLatin1Char('.'), 0, 0);
}

}  // namespace

// For {"ni", "hao"}, mKeys becomes n, i, " ", h, a, o. No space follows the last word, so its
// candidates are never committed.
DemoClient::DemoClient(const QStringList& words) {
    for (int i = 0; i < words.size(); ++i) {
        for (const QChar c : words.at(i))
            mKeys << QString(c);
        if (i + 1 < words.size())
            mKeys << QStringLiteral(" ");
    }
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setPlaceholderText(QStringLiteral("fcitx + lumoime-revidada"));
    QFont f = font();
    f.setPixelSize(18);
    setFont(f);
    connect(this, &QLineEdit::cursorPositionChanged, this, &DemoClient::reportCaret);
    connect(this, &QLineEdit::textChanged, this, [](const QString& text) {
        std::printf("text %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
}

bool DemoClient::connectToFcitx() {
    const QString service = fcitxService();
    QDBusInterface im(service, QStringLiteral("/inputmethod"), QString::fromLatin1(kInputMethod));
    const QDBusMessage reply =
        im.call(QStringLiteral("CreateICv3"), QStringLiteral("lumo-demo-client"), int(getpid()));
    // An error reply, or a reply without an id, means no usable fcitx on this display.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "lumo-demo-client: no fcitx on %s: %s\n", qPrintable(service),
                     qPrintable(reply.errorMessage()));
        return false;
    }
    // The first reply argument is the context id, so id 3 gives /inputcontext_3.
    const QString path = QStringLiteral("/inputcontext_%1").arg(reply.arguments().at(0).toInt());
    mContext = std::make_unique<QDBusInterface>(service, path, QString::fromLatin1(kInputContext));
    QDBusConnection::sessionBus().connect(service, path, QString::fromLatin1(kInputContext),
                                          QStringLiteral("CommitString"), this,
                                          SLOT(commitString(QString)));
    // Capacity 0: the preedit is the panel's to show, not the field's.
    mContext->asyncCall(QStringLiteral("SetCapacity"), 0u);
    mContext->asyncCall(QStringLiteral("FocusIn"));
    // Any cursorPositionChanged before this point was dropped because mContext was still null, so
    // the first caret is sent here.
    reportCaret();
    return true;
}

void DemoClient::start(int pauseMs) {
    // Control+space with the space keycode turns the input method on before any letter is typed.
    key(kSpace, kSpaceKeycode, kControl);
    QTimer::singleShot(pauseMs, this, &DemoClient::typeNext);
}

void DemoClient::key(uint keyval, uint keycode, uint state) {
    // The call is asynchronous and its reply is never read, so keys are not confirmed before the
    // next one is sent. The last two arguments are always zero.
    mContext->asyncCall(QStringLiteral("ProcessKeyEvent"), keyval, keycode, state, 0, 0u);
}

void DemoClient::typeNext() {
    if (mKeys.isEmpty())
        return;
    const QString k = mKeys.takeFirst();
    if (k == QLatin1String(" "))
        key(kSpace, kSpaceKeycode, 0);
    else
        key(k.at(0).unicode(), 0, 0);
    // The chain reschedules itself after each key and ends on the first call that finds mKeys
    // empty.
    QTimer::singleShot(kKeyGapMs, this, &DemoClient::typeNext);
}

void DemoClient::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // With no window manager nobody activates the window, and an inactive field draws no
    // caret: activate it once it is on screen (asked before it is mapped, X refuses).
    if (!mActivated) {
        // Set before the deferred call, so later repaints do not queue the activation again.
        mActivated = true;
        QTimer::singleShot(0, this, [this] {
            activateWindow();
            setFocus();
        });
    }
}

void DemoClient::commitString(const QString& text) {
    // Inserting at the cursor fires textChanged (printed) and cursorPositionChanged, so the new
    // caret reaches fcitx.
    insert(text);
}

void DemoClient::reportCaret() {
    if (!mContext)
        return;
    const QRect caret = inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Only the top-left is mapped to screen coordinates. The width and height stay as they are.
    const QPoint at = mapToGlobal(caret.topLeft());
    mContext->asyncCall(QStringLiteral("SetCursorRect"), at.x(), at.y(), caret.width(),
                        caret.height());
    std::printf("caret %d %d %d %d\n", at.x(), at.y(), caret.width(), caret.height());
    std::fflush(stdout);
}

// Takes pictures of the feedback dialog: empty, filled in, and with the box that reports the
// outcome of a submission (here a refused connection, so that no server is needed). The images
// come from the product skin where the build installs it. Needs an X server (see
// take-dialog-screenshots).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

#include "Settle.h"
#include "SureDialog.h"
#include "ZkUserCbDialog.h"

namespace {

bool shoot(const QRect& area, const QString& file) {
    const QRect r = area.adjusted(-24, -24, 24, 24);
    const bool ok = QGuiApplication::primaryScreen()
                        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                        .save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString outDir = args.isEmpty() ? QDir::currentPath() : args.first();
    QDir().mkpath(outDir);

    // A limit that lets the report through, and an endpoint where nothing listens.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) || f.write("[usercallback]\nmaxPkgSize=2048\n") < 0)
        return 1;
    f.close();
    ZkUserCbDialog dialog(nullptr, config, QStringLiteral("http://127.0.0.1:1/do"));
    dialog.move(QGuiApplication::primaryScreen()->geometry().center() -
                QPoint(dialog.width() / 2, dialog.height() / 2));
    dialog.show();
    settle(600);
    int failures = 0;
    failures += !shoot(dialog.frameGeometry(), outDir + QStringLiteral("/feedback-empty.png"));

    auto* desc = dialog.findChild<QTextEdit*>(QStringLiteral("ProblemDescEdit"));
    desc->setFocus();
    desc->setPlainText(QStringLiteral("打字时候选窗口有时停在屏幕左上角，不跟随光标。"));
    dialog.findChild<QLineEdit*>(QStringLiteral("TelphoneEdit"))
        ->setText(QStringLiteral("someone@example.com"));
    dialog.findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(2);
    auto* attachments = dialog.findChild<QLineEdit*>(QStringLiteral("fujianEdit"));
    attachments->show();
    attachments->setText(QStringLiteral("/home/user/screen.png;/home/user/fcitx-log.zip"));
    settle(400);
    failures += !shoot(dialog.frameGeometry(), outDir + QStringLiteral("/feedback-filled.png"));

    // The result box is modal: picture it from inside its own loop, then confirm it.
    bool boxShot = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<SureDialog*>(w);
            if (box == nullptr || !box->isVisible())
                continue;
            poll.stop();
            settle(400);
            boxShot = shoot(dialog.frameGeometry().united(box->frameGeometry()),
                            outDir + QStringLiteral("/feedback-result.png"));
            box->accept();
        }
    });
    poll.start(50);
    dialog.findChild<QPushButton*>(QStringLiteral("ProblemSubmitBtn"))->click();
    QElapsedTimer waited;
    waited.start();
    while (!boxShot && waited.elapsed() < 40000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    failures += !boxShot;
    return failures ? 1 : 0;
}

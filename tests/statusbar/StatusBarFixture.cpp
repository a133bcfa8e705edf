/*
 * Sets up the status bar tests: a fixture that starts a PanelAgent, waits until "org.kde.impanel"
 * has an owner on the peer's bus, and only then builds a bar bound to that agent. Helpers send
 * property registrations as a fcitx peer would, and read back the TriggerProperty calls the panel
 * made. TogglingFcitx answers those triggers by flipping labels and registering again. TestLog
 * points the process log at a temporary file. registerWires blocks until the agent emits
 * registerProperties, so checks made right after it see the new state.
 */
#include "StatusBarFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <iterator>

#include "Lumo_Log.h"
#include "TempDir.h"

using lumo::test::qtWaitUntil;

QString wireProperty(const QString& key, const QString& label) {
    // The label fills both the label and the tip fields (%2 twice), the icon is fixed and the
    // state is empty. For example, ("/Fcitx/punc", "中文标点") becomes
    // "/Fcitx/punc:中文标点:fcitx-lumoime:中文标点:".
    return QStringLiteral("%1:%2:fcitx-lumoime:%2:").arg(key, label);
}

TogglingFcitx::TogglingFcitx(ControllerPeer& peer) : peer_(peer) {
    // An empty service and path match TriggerProperty from any sender on any object path.
    peer.connection().connect(QString(), QString(), QStringLiteral("org.kde.impanel"),
                              QStringLiteral("TriggerProperty"), this, SLOT(onTrigger(QString)));
}

void TogglingFcitx::registerAll() {
    QStringList props;
    // QMap iterates in key order, so every call sends the same order for the same labels.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        props << wireProperty(it.key(), it.value());
    peer_.broadcast(QStringLiteral("RegisterProperties"), {props});
}

void TogglingFcitx::onTrigger(const QString& key) {
    triggers << key;
    // Keys missing from this table are still recorded in triggers but are not registered again.
    static const QMap<QString, QStringList> pairs{
        {"/Fcitx/lumoime-statusbar", {"隐藏状态栏", "显示状态栏"}},
        {"/Fcitx/fullwidth", {"半角字符", "全角字符"}},
        {"/Fcitx/punc", {"中文标点", "英文标点"}},
        {"/Fcitx/chttrans", {"简体中文", "繁体中文"}},
    };
    const QStringList pair = pairs.value(key);
    if (pair.isEmpty())
        return;
    // If the current label is the first of the pair it becomes the second; any other value,
    // including none, becomes the first. For example, "隐藏状态栏" becomes "显示状态栏", and the next
    // trigger turns it back.
    labels[key] = labels.value(key) == pair.at(0) ? pair.at(1) : pair.at(0);
    registerAll();
}

void StatusBarFixture::SetUp() {
    agent = new PanelAgent();
    agent->registerService();
    // The bar is built only once the agent's name is owned, so each test starts with the agent
    // reachable on the bus.
    ASSERT_TRUE(qtWaitUntil([&] { return !peer.owner("org.kde.impanel").isEmpty(); }));
    bar = new zkstatusdialog(nullptr);
    bar->setPanelAgent(agent);
}

void StatusBarFixture::TearDown() {
    // The bar is deleted before the agent it was given.
    delete bar;
    agent->unRegisterService();
    delete agent;
}

QPushButton* StatusBarFixture::button(const char* name) const {
    return bar->findChild<QPushButton*>(QLatin1String(name));
}

QString StatusBarFixture::image(const char* name) const {
    return button(name)->property("image").toString();
}

void StatusBarFixture::registerOne(const QString& key, const QString& label) {
    registerWires({wireProperty(key, label)});
}

void StatusBarFixture::registerWires(const QStringList& wires) {
    // The spy is attached before the broadcast, so the signal cannot fire before the wait begins.
    QSignalSpy spy(agent, &PanelAgent::registerProperties);
    peer.broadcast(QStringLiteral("RegisterProperties"), {wires});
    ASSERT_TRUE(spy.wait(3000)) << wires.join(' ').toStdString();
}

void StatusBarFixture::registerEveryControl() {
    registerWires({
        wireProperty("/Fcitx/lumoime-wupin", "络墨拼音"),
        wireProperty("/Fcitx/lumoime-enzh", "中文"),
        wireProperty("/Fcitx/fullwidth", "半角字符"),
        wireProperty("/Fcitx/punc", "中文标点"),
        wireProperty("/Fcitx/lumoime-voice", "voiceidle"),
        wireProperty("/Fcitx/lumoime-shuangpin", "络墨全拼"),
        wireProperty("/Fcitx/chttrans", "简体中文"),
        wireProperty("/Fcitx/lumoime-statusbar", "隐藏状态栏"),
    });
}

TestLog::TestLog(const char* level) : dir_(lumo::test::makeTempDir("statusbar-log")) {
    // flush=1 makes each line reach the file before text() reads it.
    std::ofstream(dir_ + "/log.conf")
        << "[logger]\nlevel=" << level << "\nflush=1\nfile=" << dir_ << "/panel.log\n";
    // A negative return fails this expectation, but the test still runs.
    EXPECT_GE(DeraraRad_Singleton::open((dir_ + "/log.conf").c_str(), "logger"), 0);
}

TestLog::~TestLog() {
    lumo::test::removeTree(dir_);
}

std::string TestLog::text() const {
    std::ifstream in(dir_ + "/panel.log");
    // Reads the whole file. A missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

QStringList StatusBarFixture::triggers() const {
    QStringList out;
    // The first argument of each recorded call is the property key, in the order the calls
    // arrived.
    for (const QVariantList& args : peer.argsOf(QStringLiteral("TriggerProperty")))
        out << args.value(0).toString();
    return out;
}

bool StatusBarFixture::waitForTriggers(int n) const {
    // Uses at least n rather than exactly n, so a test waiting for the nth trigger can still
    // inspect later ones.
    return qtWaitUntil([&] { return triggers().size() >= n; }, 5000);
}

void StatusBarFixture::click(QWidget* w) {
    // A separate press and release at (5, 5), inside even the smallest button.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

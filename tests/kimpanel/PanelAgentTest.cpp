// The agent on a private session bus against a peer that talks like fcitx 4's kimpanel front end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMap>
#include <QPair>
#include <QThread>
#include <QDBusServiceWatcher>
#include <QXmlStreamReader>

#include "AgentRecorder.h"
#include "FcitxPeer.h"
#include "KimpanelParsers.h"
#include "PanelAgent.h"
#include "QtWait.h"

using lumo::test::qtSpin;
using lumo::test::qtWaitUntil;

// The PrintTo overloads sit in Qt's namespace so that gtest's lookup finds them beside QString and
// QStringList. Failed comparisons then show readable text instead of raw object bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Elements are joined with ", ", so in a failure message an element that itself contains a comma
// looks the same as two elements.
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// flush uses this caret value as its marker. No case sends it; the UpdatePreeditCaret case sends
// 3, so the marker can't be mistaken for a case's own event.
const int kSentinel = -424242;

// Builds the expected table for the fcitx4 sample page with the same Args2LookupTable parser and
// the given page flags. The parser's log is thrown away.
KimpanelLookupTable fcitxPage(bool hasPrev, bool hasNext) {
    QString log;
    return Args2LookupTable(fcitx4::pageLabels(), fcitx4::pageCandidates(),
                            fcitx4::pageAttributes(), hasPrev, hasNext, log);
}

// Parses each raw property string with String2Property, keeping order and count, so the result
// compares directly with the list the agent emitted.
QList<KimpanelProperty> parsed(const QStringList& raw) {
    QList<KimpanelProperty> out;
    for (const QString& s : raw)
        out.append(String2Property(s));
    return out;
}

// Each test gets a fresh agent, a recorder attached to it and a peer on its own connection named
// "fcitx_peer". The recorder is built before registerService, so nothing the agent emits after
// registering is missed.
class PanelAgentBus : public ::testing::Test {
protected:
    void SetUp() override {
        agent = std::make_unique<PanelAgent>();
        rec = std::make_unique<AgentRecorder>(agent.get());
        peer = std::make_unique<FcitxPeer>(QStringLiteral("fcitx_peer"));
        // Without a bus connection for the peer, no later step of any test can mean anything, so
        // SetUp stops here.
        ASSERT_TRUE(peer->isConnected());
        agent->registerService();
        // The test body starts only once the peer sees the panel name owned. A broadcast or call
        // sent earlier could find no owner.
        ASSERT_TRUE(qtWaitUntil([&] { return peer->panelNameOwned(); }));
    }

    // The peer goes first, then the recorder, while the agent it holds a raw pointer to still
    // exists. The agent gives up its name before it is destroyed.
    void TearDown() override {
        peer.reset();
        rec.reset();
        agent->unRegisterService();
        agent.reset();
    }

    // Sends a marker after everything `from` has broadcast so far and waits for it: signals
    // from one connection arrive in order, so whatever the agent has not emitted by then
    // was not going to be emitted. The marker itself is removed from the record.
    void flush(FcitxPeer& from) {
        from.broadcast(QStringLiteral("UpdatePreeditCaret"), {kSentinel});
        const bool seen = qtWaitUntil([&] {
            for (const auto& e : rec->events)
                if (e.name == QLatin1String("updatePreeditCaret") && e.args[0] == kSentinel)
                    return true;
            return false;
        });
        ASSERT_TRUE(seen) << "marker did not come back";
        rec->events.removeLast();
    }

    std::unique_ptr<PanelAgent> agent;
    std::unique_ptr<AgentRecorder> rec;
    std::unique_ptr<FcitxPeer> peer;
};

// ---- incoming broadcasts ------------------------------------------------------------------

struct IncomingCase {
    // The name also becomes the gtest parameter name, so it must be unique and made of letters,
    // digits and underscores only.
    const char* name;
    // The D-Bus member the peer broadcasts, in fcitx 4's spelling.
    const char* member;
    QVariantList args;
    // An empty list means the agent must emit nothing for this broadcast.
    QStringList expected;  // agent signals, in order
    // May be nullptr; then only the signal names are compared.
    std::function<void(const AgentRecorder&)> check;
};

// Only the case name is printed, so failure output does not try to dump the QVariantList or the
// std::function.
void PrintTo(const IncomingCase& c, std::ostream* os) {
    *os << c.name;
}

class IncomingSignal : public PanelAgentBus, public ::testing::WithParamInterface<IncomingCase> {};

TEST_P(IncomingSignal, ReachesAgentSignalParsed) {
    const IncomingCase& c = GetParam();
    peer->broadcast(QLatin1String(c.member), c.args);
    flush(*peer);
    EXPECT_EQ(rec->names(), c.expected);
    // The argument checks run only when the names matched. Otherwise argsOf would return empty
    // lists, and each check would add failures that only repeat the first one.
    if (c.check && rec->names() == c.expected)
        c.check(*rec);
}

// Returns the arguments of the first recorded event with this name, or an empty list when there is
// none. A missing event therefore fails comparisons without dereferencing a null pointer.
QVariantList argsOf(const AgentRecorder& r, const char* name) {
    const auto* e = r.first(QLatin1String(name));
    return e ? e->args : QVariantList();
}

// Two cases expect silence: candidate lists shorter than the labels, and UpdateScreen.
// RegisterProperties expects two signals. ExecMenu's "broken" entry has no fields and must still
// take a place in the list.
const IncomingCase kIncoming[] = {
    {"Enable",
     "Enable",
     {true},
     {"enable"},
     [](const AgentRecorder& r) { EXPECT_EQ(argsOf(r, "enable"), QVariantList{true}); }},
    {"ShowPreedit",
     "ShowPreedit",
     {true},
     {"showPreedit"},
     [](const AgentRecorder& r) { EXPECT_EQ(argsOf(r, "showPreedit"), QVariantList{true}); }},
    {"ShowAux",
     "ShowAux",
     {false},
     {"showAux"},
     [](const AgentRecorder& r) { EXPECT_EQ(argsOf(r, "showAux"), QVariantList{false}); }},
    {"ShowLookupTable",
     "ShowLookupTable",
     {true},
     {"showLookupTable"},
     [](const AgentRecorder& r) { EXPECT_EQ(argsOf(r, "showLookupTable"), QVariantList{true}); }},
    {"UpdateLookupTableCursor",
     "UpdateLookupTableCursor",
     {2},
     {"updateLookupTableCursor"},
     [](const AgentRecorder& r) {
         // The agent is expected to pass the cursor index through unchanged as its only argument.
         EXPECT_EQ(argsOf(r, "updateLookupTableCursor"), QVariantList{2});
     }},
    {"UpdatePreeditCaret",
     "UpdatePreeditCaret",
     {3},
     {"updatePreeditCaret"},
     [](const AgentRecorder& r) { EXPECT_EQ(argsOf(r, "updatePreeditCaret"), QVariantList{3}); }},
    {"UpdateSpotLocation",
     "UpdateSpotLocation",
     {640, 480},
     {"updateSpotLocation"},
     [](const AgentRecorder& r) {
         // The parentheses keep the comma inside QVariantList{640, 480} from splitting the macro's
         // arguments.
         EXPECT_EQ(argsOf(r, "updateSpotLocation"), (QVariantList{640, 480}));
     }},
    {"UpdateLookupTable",
     "UpdateLookupTable",
     {fcitx4::pageLabels(), fcitx4::pageCandidates(), fcitx4::pageAttributes(), false, true},
     {"updateLookupTable"},
     [](const AgentRecorder& r) {
         // The first signal argument carries the whole parsed page as a QVariant holding a
         // KimpanelLookupTable.
         const auto t = argsOf(r, "updateLookupTable").value(0).value<KimpanelLookupTable>();
         EXPECT_EQ(t, fcitxPage(false, true));
         ASSERT_EQ(t.entries.size(), 5);
         EXPECT_EQ(t.entries[0].label, QStringLiteral("1."));
         EXPECT_EQ(t.entries[0].text, QString::fromUtf8("你好 "));
         // The fifth candidate's attribute is expected to come through as an empty string rather
         // than be dropped.
         EXPECT_TRUE(t.entries[4].attr.isEmpty());
     }},
    {"UpdateLookupTableUnequalListsIgnored",
     "UpdateLookupTable",
     {fcitx4::pageLabels(), QStringList(fcitx4::pageCandidates().mid(0, 3)),
      fcitx4::pageAttributes(), false, true},
     {},
     nullptr},
    {"UpdatePreeditText",
     "UpdatePreeditText",
     {QStringLiteral("ni'hao"), QStringLiteral("1:0:6:0;")},
     {"updatePreeditText"},
     [](const AgentRecorder& r) {
         // The broadcast sends "1:0:6:0;" with a trailing semicolon. The check expects the same
         // attributes that String2AttrList gives for the string without it.
         const QVariantList a = argsOf(r, "updatePreeditText");
         EXPECT_EQ(a.value(0).toString(), QStringLiteral("ni'hao"));
         const auto attrs = a.value(1).value<QList<TextAttribute>>();
         EXPECT_EQ(attrs, String2AttrList(QStringLiteral("1:0:6:0")));
     }},
    {"UpdateAux",
     "UpdateAux",
     {QString::fromUtf8("拼音"), QString()},
     {"updateAux"},
     [](const AgentRecorder& r) {
         const QVariantList a = argsOf(r, "updateAux");
         EXPECT_EQ(a.value(0).toString(), QString::fromUtf8("拼音"));
         // An empty attribute string must come out as an empty attribute list.
         EXPECT_TRUE(a.value(1).value<QList<TextAttribute>>().isEmpty());
     }},
    {"UpdateProperty",
     "UpdateProperty",
     {fcitx4::noInputWindowProperty()},
     {"updateProperty"},
     [](const AgentRecorder& r) {
         // The expected key, label, icon and menu show how the colon-separated fields of fcitx4's
         // property string map onto a KimpanelProperty.
         const auto p = argsOf(r, "updateProperty").value(0).value<KimpanelProperty>();
         EXPECT_EQ(p.key, QStringLiteral("/Fcitx/im"));
         EXPECT_EQ(p.label, QStringLiteral("No input window"));
         EXPECT_EQ(p.icon, QStringLiteral("fcitx-kbd"));
         EXPECT_EQ(p.menu, QStringLiteral("menu"));
     }},
    {"RegisterProperties",
     "RegisterProperties",
     {fcitx4::registeredProperties()},
     {"registerProperties", "onUIConnected"},
     [](const AgentRecorder& r) {
         // Beyond the parsed list, the third and fifth entries are spot-checked so that an order
         // or count mismatch names a concrete field.
         const auto l = argsOf(r, "registerProperties").value(0).value<QList<KimpanelProperty>>();
         EXPECT_EQ(l, parsed(fcitx4::registeredProperties()));
         ASSERT_EQ(l.size(), 5);
         EXPECT_EQ(l[2].tip, QStringLiteral("Toggle Half/Full width Character"));
         EXPECT_EQ(l[4].key, QStringLiteral("/Fcitx/vk"));
     }},
    {"ExecDialog",
     "ExecDialog",
     {QStringLiteral("/Fcitx/logo/configureim:Configure:configure:Configure")},
     {"execDialog"},
     [](const AgentRecorder& r) {
         const auto p = argsOf(r, "execDialog").value(0).value<KimpanelProperty>();
         EXPECT_EQ(p.key, QStringLiteral("/Fcitx/logo/configureim"));
     }},
    {"ExecMenu",
     "ExecMenu",
     {QStringList{QStringLiteral("/Fcitx/im/fcitx-keyboard-us:English (US):fcitx-kbd:English (US)"),
                  QStringLiteral("/Fcitx/im/pinyin:Pinyin:fcitx-pinyin:Pinyin"),
                  QStringLiteral("broken")}},
     {"execMenu"},
     [](const AgentRecorder& r) {
         const auto l = argsOf(r, "execMenu").value(0).value<QList<KimpanelProperty>>();
         ASSERT_EQ(l.size(), 3);
         EXPECT_EQ(l[0].key, QStringLiteral("/Fcitx/im/fcitx-keyboard-us"));
         EXPECT_EQ(l[1].label, QStringLiteral("Pinyin"));
         // "broken" has no separators, so it parses to a default KimpanelProperty. The list keeps
         // three entries rather than two.
         EXPECT_EQ(l[2], KimpanelProperty());
     }},
    {"UpdateScreenChangesNothing", "UpdateScreen", {1}, {}, nullptr},
};

// The case name becomes the test name, so failures read as
// Fcitx4/IncomingSignal.ReachesAgentSignalParsed/ExecMenu and the like.
INSTANTIATE_TEST_SUITE_P(Fcitx4, IncomingSignal, ::testing::ValuesIn(kIncoming),
                         [](const ::testing::TestParamInfo<IncomingCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- methods on org.kde.impanel2 -----------------------------------------------------------

TEST_F(PanelAgentBus, IntrospectionOffersBothMethodsWithTheirArguments) {
    const QString xml = peer->introspectPanel();
    ASSERT_FALSE(xml.isEmpty());
    // interface -> member -> "name:type" list, as fcitx would read it.
    QMap<QString, QMap<QString, QStringList>> found;
    QXmlStreamReader r(xml);
    // Arguments are attached to the most recently seen method or signal. This relies on
    // introspection XML nesting each arg inside its member.
    QString iface, member;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("interface")) {
            iface = a.value("name").toString();
        } else if (r.name() == QLatin1String("method") || r.name() == QLatin1String("signal")) {
            // The "method " or "signal " prefix keeps a method and a signal of the same name in
            // one interface apart.
            member = r.name().toString() + QLatin1Char(' ') + a.value("name").toString();
            // Indexing alone creates the entry, so a member with no arguments, such as
            // PanelCreated2, is still recorded.
            found[iface][member];
        } else if (r.name() == QLatin1String("arg")) {
            found[iface][member].append(a.value("name").toString() + QLatin1Char(':') +
                                        a.value("type").toString());
        }
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    const auto& impanel2 = found.value(QStringLiteral("org.kde.impanel2"));
    // For each method, argument names, types and order must match what fcitx 4 passes, since it
    // calls these by signature.
    EXPECT_EQ(impanel2.value("method SetSpotRect"), (QStringList{"x:i", "y:i", "w:i", "h:i"}));
    EXPECT_EQ(impanel2.value("method SetLookupTable"),
              (QStringList{"label:as", "text:as", "attr:as", "hasPrev:b", "hasNext:b", "cursor:i",
                           "layout:i"}));
    EXPECT_TRUE(impanel2.contains("signal PanelCreated2"));
    const auto& impanel = found.value(QStringLiteral("org.kde.impanel"));
    for (const char* s :
         {"SelectCandidate", "LookupTablePageUp", "LookupTablePageDown", "TriggerProperty",
          "Configure", "Exit", "Restart", "ReloadConfig", "MovePreeditCaret", "PanelCreated"})
        EXPECT_TRUE(impanel.contains(QStringLiteral("signal ") + s)) << s;
    // Signal arguments are checked for the two signals that carry one: the candidate index and the
    // property key.
    EXPECT_EQ(impanel.value("signal SelectCandidate"), QStringList{"index:i"});
    EXPECT_EQ(impanel.value("signal TriggerProperty"), QStringList{"key:s"});
    // Only the adaptors are exported, never the agent's own slots.
    EXPECT_FALSE(xml.contains(QStringLiteral("RegisterProperties")));
}

TEST_F(PanelAgentBus, SetSpotRectEmitsRectangle) {
    const QDBusMessage reply = peer->callPanel(QStringLiteral("org.kde.impanel2"),
                                               QStringLiteral("SetSpotRect"), {10, 20, 2, 18});
    // The reply must be an ordinary reply, not an error. The recorder is read straight after it
    // with no flush, so the signal must already have been emitted by the time the call is
    // answered.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(rec->names(), QStringList{"updateSpotRect"});
    EXPECT_EQ(argsOf(*rec, "updateSpotRect"), (QVariantList{10, 20, 2, 18}));
}

TEST_F(PanelAgentBus, SetLookupTableCarriesCursorAndLayout) {
    const QDBusMessage reply =
        peer->callPanel(QStringLiteral("org.kde.impanel2"), QStringLiteral("SetLookupTable"),
                        {fcitx4::pageLabels(), fcitx4::pageCandidates(), fcitx4::pageAttributes(),
                         true, true, 3, 2});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // A SetLookupTable call emits updateLookupTableFull, never updateLookupTable. The cursor (3)
    // and layout (2) come after the table as the second and third arguments.
    ASSERT_EQ(rec->names(), QStringList{"updateLookupTableFull"});
    const QVariantList a = argsOf(*rec, "updateLookupTableFull");
    EXPECT_EQ(a.value(0).value<KimpanelLookupTable>(), fcitxPage(true, true));
    EXPECT_EQ(a.value(1), 3);
    EXPECT_EQ(a.value(2), 2);
}

TEST_F(PanelAgentBus, SetLookupTableEmptyPageAsFcitxClearsIt) {
    // What fcitx 4 calls when the input method is switched on with nothing typed yet.
    peer->callPanel(QStringLiteral("org.kde.impanel2"), QStringLiteral("SetLookupTable"),
                    {QStringList(), QStringList(), QStringList(), false, false, -1, 0});
    // Empty lists give a table equal to a default KimpanelLookupTable. Cursor -1 and layout 0 are
    // handed on unchanged.
    ASSERT_EQ(rec->names(), QStringList{"updateLookupTableFull"});
    const QVariantList a = argsOf(*rec, "updateLookupTableFull");
    // The table must equal a default KimpanelLookupTable: no entries and both page flags false.
    EXPECT_EQ(a.value(0).value<KimpanelLookupTable>(), KimpanelLookupTable());
    EXPECT_EQ(a.value(1), -1);
    EXPECT_EQ(a.value(2), 0);
}

// The attribute list has one element against five labels and candidates. The call still succeeds,
// but the page shown before must not be replaced.
TEST_F(PanelAgentBus, SetLookupTableWithUnequalListsKeepsShownPage) {
    const QDBusMessage reply =
        peer->callPanel(QStringLiteral("org.kde.impanel2"), QStringLiteral("SetLookupTable"),
                        {fcitx4::pageLabels(), fcitx4::pageCandidates(), QStringList{QString()},
                         false, true, 0, 0});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // Nothing positive is expected to arrive, so the marker round trip is the only way to know the
    // agent has handled the call.
    flush(*peer);
    EXPECT_TRUE(rec->events.isEmpty()) << rec->names().join(',').toStdString();
}

// ---- outgoing signals ----------------------------------------------------------------------

struct OutgoingCase {
    const char* name;
    // Calls one slot on the agent that should make it emit a signal.
    std::function<void(PanelAgent&)> op;
    // The member name expected on the peer's side.
    const char* member;
    // The expected message arguments, in order.
    QVariantList args;
};

void PrintTo(const OutgoingCase& c, std::ostream* os) {
    *os << c.name;
}

class OutgoingSignal : public PanelAgentBus, public ::testing::WithParamInterface<OutgoingCase> {};

TEST_P(OutgoingSignal, ReachesPeerFromPanelName) {
    const OutgoingCase& c = GetParam();
    c.op(*agent);
    // Waits for the first message, then spins another 50 ms so a duplicate emission would also
    // arrive before the count is checked.
    ASSERT_TRUE(qtWaitUntil([&] { return !peer->received.isEmpty(); }));
    qtSpin(50);
    ASSERT_EQ(peer->received.size(), 1);
    const QDBusMessage& m = peer->received.first();
    EXPECT_EQ(m.interface(), QStringLiteral("org.kde.impanel"));
    EXPECT_EQ(m.member(), QLatin1String(c.member));
    EXPECT_EQ(m.path(), QStringLiteral("/org/kde/impanel"));
    EXPECT_EQ(m.arguments(), c.args);
    // The sender must be the unique name that owns the panel name, so a peer that filters on the
    // panel's owner receives it.
    EXPECT_EQ(m.service(), peer->panelNameOwner());
}

const OutgoingCase kOutgoing[] = {
    {"SelectCandidate", [](PanelAgent& a) { a.selectCandidate(2); }, "SelectCandidate", {2}},
    {"LookupTablePageUp", [](PanelAgent& a) { a.lookupTablePageUp(); }, "LookupTablePageUp", {}},
    {"LookupTablePageDown",
     [](PanelAgent& a) { a.lookupTablePageDown(); },
     "LookupTablePageDown",
     {}},
    {"TriggerProperty",
     [](PanelAgent& a) { a.triggerProperty(QStringLiteral("/Fcitx/punc")); },
     "TriggerProperty",
     {QStringLiteral("/Fcitx/punc")}},
    {"Configure", [](PanelAgent& a) { a.configure(); }, "Configure", {}},
    {"Exit", [](PanelAgent& a) { a.exit(); }, "Exit", {}},
    {"Restart", [](PanelAgent& a) { a.restart(); }, "Restart", {}},
    {"ReloadConfig", [](PanelAgent& a) { a.reloadConfig(); }, "ReloadConfig", {}},
    {"MovePreeditCaret", [](PanelAgent& a) { a.movePreeditCaret(4); }, "MovePreeditCaret", {4}},
};

INSTANTIATE_TEST_SUITE_P(Actions, OutgoingSignal, ::testing::ValuesIn(kOutgoing),
                         [](const ::testing::TestParamInfo<OutgoingCase>& info) {
                             return std::string(info.param.name);
                         });

// PanelCreated on org.kde.impanel must come before PanelCreated2 on org.kde.impanel2.
TEST_F(PanelAgentBus, CreatedAnnouncesBothInterfacesInOrder) {
    agent->created();
    ASSERT_TRUE(qtWaitUntil([&] { return peer->received.size() >= 2; }));
    qtSpin(50);
    ASSERT_EQ(peer->received.size(), 2);
    EXPECT_EQ(peer->received[0].interface(), QStringLiteral("org.kde.impanel"));
    EXPECT_EQ(peer->received[0].member(), QStringLiteral("PanelCreated"));
    EXPECT_EQ(peer->received[1].interface(), QStringLiteral("org.kde.impanel2"));
    EXPECT_EQ(peer->received[1].member(), QStringLiteral("PanelCreated2"));
}

// ---- property registration and the watched sender -----------------------------------------

TEST_F(PanelAgentBus, SameRegistrationTwiceOnlyReconnectsUi) {
    // The first registration is news: the property list is handed on, then the UI is reported
    // connected.
    peer->broadcast("RegisterProperties", {fcitx4::registeredProperties()});
    flush(*peer);
    EXPECT_EQ(rec->names(), (QStringList{"registerProperties", "onUIConnected"}));
    rec->clear();

    // An identical list from the same sender only reconnects the UI; the cached list is not
    // emitted again.
    peer->broadcast("RegisterProperties", {fcitx4::registeredProperties()});
    flush(*peer);
    EXPECT_EQ(rec->names(), QStringList{"onUIConnected"});
    rec->clear();

    // Changing a single entry, index 1, is enough to make the list news again.
    QStringList changed = fcitx4::registeredProperties();
    changed[1] = fcitx4::noInputWindowProperty();
    peer->broadcast("RegisterProperties", {changed});
    flush(*peer);
    EXPECT_EQ(rec->names(), (QStringList{"registerProperties", "onUIConnected"}));
}

TEST_F(PanelAgentBus, WatchFollowsLatestSenderAndItsDepartureClearsPanel) {
    // A second peer on its own connection, with its own unique name, that sends the same property
    // list.
    FcitxPeer second(QStringLiteral("fcitx_peer_second"));
    const QString firstName = peer->uniqueName();
    peer->broadcast("RegisterProperties", {fcitx4::registeredProperties()});
    flush(*peer);
    second.broadcast("RegisterProperties", {fcitx4::registeredProperties()});
    flush(second);
    // Same list from the new sender: only the UI reconnection.
    EXPECT_EQ(rec->names(), (QStringList{"registerProperties", "onUIConnected", "onUIConnected"}));
    rec->clear();

    // The first sender is no longer current: its departure changes nothing. A watcher of our
    // own on the same connection tells when the bus has announced it.
    QDBusServiceWatcher seen(firstName, QDBusConnection::sessionBus(),
                             QDBusServiceWatcher::WatchForUnregistration);
    // Set only by the watcher, so the wait below ends once the bus has announced that the first
    // peer left.
    bool firstGone = false;
    QObject::connect(&seen, &QDBusServiceWatcher::serviceUnregistered,
                     [&](const QString&) { firstGone = true; });
    peer->leave();
    ASSERT_TRUE(qtWaitUntil([&] { return firstGone; }));
    // The extra 200 ms gives the agent time to react to the departure, if it were going to.
    qtSpin(200);
    EXPECT_TRUE(rec->events.isEmpty()) << rec->names().join(',').toStdString();

    // The current sender leaves. The agent hides aux, preedit and the lookup table and registers
    // an empty property list, in that order.
    second.leave();
    // Waits for the four events, then spins 100 ms so any extra event would also show up in the
    // names compared.
    ASSERT_TRUE(qtWaitUntil([&] { return rec->events.size() >= 4; }));
    qtSpin(100);
    EXPECT_EQ(rec->names(),
              (QStringList{"showAux", "showPreedit", "showLookupTable", "registerProperties"}));
    // Each of the three show signals must carry false.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rec->events[i].args, QVariantList{false});
    EXPECT_TRUE(rec->events[3].args[0].value<QList<KimpanelProperty>>().isEmpty());
    rec->clear();

    // The cache went with the sender: the same list from a returning framework is news.
    FcitxPeer third(QStringLiteral("fcitx_peer_third"));
    // This peer has a new unique name and sends the list that was cached before; because the cache
    // was dropped, it is handed on in full.
    third.broadcast("RegisterProperties", {fcitx4::registeredProperties()});
    flush(third);
    EXPECT_EQ(rec->names(), (QStringList{"registerProperties", "onUIConnected"}));
}

// A framework that emits and leaves at once: its signals are routed by the bus, and the bus has
// seen it go, before the agent handles any of them. Nothing here runs the event loop.
void oneShotPeer(const QString& connectionName,
                 const QList<QPair<QString, QVariantList>>& signalsToSend) {
    // A peer on a fresh named connection that the agent has never seen before.
    FcitxPeer once(connectionName);
    // An ASSERT here only returns from this function. The caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE so that a failure also stops the test.
    ASSERT_TRUE(once.isConnected());
    // Taken before leave, because the name is needed afterwards to poll the bus.
    const QString unique = once.uniqueName();
    for (const auto& sig : signalsToSend)
        once.broadcast(sig.first, sig.second);
    // A blocking round trip on the same connection: the bus has routed everything sent before.
    QDBusConnection(connectionName).interface()->isServiceRegistered(unique);
    // The peer leaves the bus before the agent has processed any of the signals it sent.
    once.leave();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Polls with blocking calls and sleeps, up to 500 times 10 ms, about five seconds. The event
    // loop does not run meanwhile, so the agent cannot handle the queued signals yet.
    for (int i = 0; i < 500 && bus->isServiceRegistered(unique).value(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(bus->isServiceRegistered(unique).value()) << "peer did not leave";
}

// The last value the agent gave for each visibility flag, and the last property list.
struct PanelState {
    // Keyed by the agent's signal name, for example "showAux". Later events overwrite earlier
    // ones, so each entry holds the last value given.
    QMap<QString, bool> shown;
    // Reflects only the most recent registerProperties: true when that list was empty.
    bool propsCleared = false;
};
// Replays the recorded events in order. Any signal whose name starts with "show" counts as a
// visibility flag.
PanelState stateOf(const AgentRecorder& rec) {
    PanelState state;
    for (const auto& e : rec.events) {
        if (e.name.startsWith(QLatin1String("show")))
            state.shown[e.name] = e.args.value(0).toBool();
        else if (e.name == QLatin1String("registerProperties"))
            state.propsCleared = e.args.value(0).value<QList<KimpanelProperty>>().isEmpty();
    }
    return state;
}

// A framework that shows the window, registers its properties and is gone before the agent
// handled the registration left before the watch on it existed: the agent asks the bus and
// clears the panel all the same, also when the window was shown after the registration.
TEST_F(PanelAgentBus, SenderGoneBeforeItsRegistrationWasHandledClearsPanel) {
    // The whole property list wrapped as the single argument of RegisterProperties.
    const QVariantList props{fcitx4::registeredProperties()};
    const QList<QPair<QString, QVariantList>> showing = {
        {"UpdatePreeditText", {QStringLiteral("nihao"), QString()}},
        {"ShowPreedit", {true}},
        {"ShowAux", {true}},
        {"UpdateLookupTable",
         {fcitx4::pageLabels(), fcitx4::pageCandidates(), fcitx4::pageAttributes(), false, true}},
        {"ShowLookupTable", {true}},
    };
    // The same showing steps, with the registration appended after them or prepended before them.
    QList<QPair<QString, QVariantList>> shownThenRegistered = showing;
    shownThenRegistered.append({"RegisterProperties", props});
    QList<QPair<QString, QVariantList>> registeredThenShown = showing;
    registeredThenShown.prepend({"RegisterProperties", props});

    // Counts runs across both orders, 0 to 9. It gives each one-shot peer a distinct connection
    // name and labels failures through SCOPED_TRACE.
    int run = 0;
    for (const auto& order : {shownThenRegistered, registeredThenShown}) {
        // Each order is repeated five times, each time with a new peer and a cleared record.
        for (int i = 0; i < 5; ++i, ++run) {
            SCOPED_TRACE(run);
            rec->clear();
            ASSERT_NO_FATAL_FAILURE(oneShotPeer(QStringLiteral("fcitx_once_%1").arg(run), order));
            // Done when the last property list is empty and all three flags were reported, each
            // last set to false.
            const bool cleared = qtWaitUntil([&] {
                const PanelState state = stateOf(*rec);
                return state.propsCleared && state.shown.size() == 3 &&
                       !state.shown.values().contains(true);
            });
            // Spins on after the condition held and reads the state again, so a show(true)
            // arriving later would still fail the test.
            qtSpin(50);
            const PanelState state = stateOf(*rec);
            EXPECT_TRUE(cleared && state.propsCleared) << rec->names().join(',').toStdString();
            for (auto it = state.shown.cbegin(); it != state.shown.cend(); ++it)
                EXPECT_FALSE(it.value()) << it.key().toStdString() << " left on";
        }
    }
}

// ---- registration lifecycle ----------------------------------------------------------------

TEST_F(PanelAgentBus, UnregisterFreesNameAndSilencesUntilNextRegister) {
    // Right after unRegisterService the name must already be free; the check runs without waiting.
    agent->unRegisterService();
    EXPECT_FALSE(peer->panelNameOwned());
    peer->broadcast("ShowAux", {true});
    peer->broadcast("UpdateLookupTable", {fcitx4::pageLabels(), fcitx4::pageCandidates(),
                                          fcitx4::pageAttributes(), false, true});
    agent->selectCandidate(1);
    // After 300 ms nothing sent while unregistered may have reached the recorder, and
    // selectCandidate may have sent nothing to the peer.
    qtSpin(300);
    EXPECT_TRUE(rec->events.isEmpty()) << rec->names().join(',').toStdString();
    EXPECT_TRUE(peer->received.isEmpty());
    const QDBusMessage reply = peer->callPanel(QStringLiteral("org.kde.impanel2"),
                                               QStringLiteral("SetSpotRect"), {1, 2, 3, 4});
    // With no owner of the panel name, the method call comes back as an error.
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);

    // Registering again takes the name at once. Only the ShowAux sent afterwards is seen; the
    // earlier broadcasts are not replayed.
    agent->registerService();
    EXPECT_TRUE(peer->panelNameOwned());
    peer->broadcast("ShowAux", {true});
    flush(*peer);
    EXPECT_EQ(rec->names(), QStringList{"showAux"});
}

// The panel leaves the bus in answer to a broadcast (another input method's property); what
// the framework sent right behind it is already on its way, and must not be handed on: nothing
// would ever hide a window it shows.
TEST_F(PanelAgentBus, UnregisterInsideADeliveryDropsWhatFollowsIt) {
    // The agent's own updateProperty signal unregisters it while the first broadcast is being
    // delivered. The two broadcasts behind it are already queued by then.
    QObject::connect(agent.get(), &PanelAgent::updateProperty, agent.get(),
                     [this] { agent->unRegisterService(); });
    peer->broadcast("UpdateProperty", {QStringLiteral("/Fcitx/im:Pinyin:fcitx-pinyin:Pinyin")});
    peer->broadcast("UpdateAux", {QStringLiteral("Pinyin"), QString()});
    peer->broadcast("ShowAux", {true});
    // Waits for the first broadcast to be handled, then spins 300 ms so that any queued broadcast
    // that slipped through would be recorded.
    ASSERT_TRUE(qtWaitUntil([&] { return rec->indexOf(QStringLiteral("updateProperty")) >= 0; }));
    qtSpin(300);
    EXPECT_EQ(rec->names(), QStringList{"updateProperty"});
}

// Fifty unregister and register cycles. Each step must take effect at once, or the cycle number is
// reported.
TEST_F(PanelAgentBus, FiftyCyclesLeaveOneWorkingRegistration) {
    for (int i = 0; i < 50; ++i) {
        agent->unRegisterService();
        ASSERT_FALSE(peer->panelNameOwned()) << "cycle " << i;
        agent->registerService();
        ASSERT_TRUE(peer->panelNameOwned()) << "cycle " << i;
    }
    // The name's owner must be the connection named "kimpanel_bus"; that is, the agent still
    // answers on that one connection.
    EXPECT_EQ(peer->panelNameOwner(),
              QDBusConnection(QStringLiteral("kimpanel_bus")).baseService());

    peer->broadcast("ShowAux", {true});
    peer->broadcast("UpdateLookupTable", {fcitx4::pageLabels(), fcitx4::pageCandidates(),
                                          fcitx4::pageAttributes(), false, true});
    flush(*peer);
    // Each broadcast yields exactly one event, so no repeated subscriptions remain from the
    // earlier cycles.
    EXPECT_EQ(rec->names(), (QStringList{"showAux", "updateLookupTable"}));

    rec->clear();
    peer->callPanel(QStringLiteral("org.kde.impanel2"), QStringLiteral("SetSpotRect"),
                    {1, 2, 3, 4});
    // One call, one updateSpotRect, with no duplicate from an adaptor left over from an earlier
    // cycle.
    EXPECT_EQ(rec->names(), QStringList{"updateSpotRect"});

    agent->created();
    ASSERT_TRUE(qtWaitUntil([&] { return peer->received.size() >= 2; }));
    qtSpin(100);
    // Exactly two messages, PanelCreated and PanelCreated2, with no extra copies.
    EXPECT_EQ(peer->received.size(), 2);
    EXPECT_TRUE(peer->introspectPanel().contains(QStringLiteral("SetLookupTable")));
}

// A second registerService while the name is already held must not add a second subscription. Each
// broadcast is still delivered once.
TEST_F(PanelAgentBus, RegisterTwiceInARowSubscribesOnce) {
    agent->registerService();
    agent->registerService();
    EXPECT_TRUE(peer->panelNameOwned());
    peer->broadcast("ShowLookupTable", {true});
    flush(*peer);
    EXPECT_EQ(rec->names(), QStringList{"showLookupTable"});
}

}  // namespace

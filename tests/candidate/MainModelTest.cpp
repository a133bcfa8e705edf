/*
 * Exercises the MainModel singleton that the candidate scene reads: how a caret position is marked
 * into the preedit text, that every setter signals even for an unchanged value, how a lookup table
 * becomes the page of candidate words, and how resetData and deletion return it to defaults. Every
 * test works on the one instance from MainModel::self(), so whatever one test leaves is what the
 * next finds unless it sets it first. The setter table relies on this by writing back whatever the
 * model holds. makeTable builds a lookup table with numbered labels, and texts reads the page back
 * as label plus text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QSignalSpy>
#include <QStringList>
#include <functional>
#include <memory>

#include "KimpanelLookupTable.h"
#include "MainModel.h"

namespace {

// Labels run from "1." upward, so {"你", "好"} gives entries "1."+"你" and "2."+"好"; hasPrev and
// hasNext become the table's page flags.
KimpanelLookupTable makeTable(const QStringList& texts, bool hasPrev, bool hasNext) {
    KimpanelLookupTable table;
    for (int i = 0; i < texts.size(); ++i) {
        KimpanelLookupTable::Entry entry;
        entry.label = QString("%1.").arg(i + 1);
        entry.text = texts.at(i);
        table.entries.append(entry);
    }
    table.has_prev = hasPrev;
    table.has_next = hasNext;
    return table;
}

// Label and text are joined with nothing between, so the first entry of makeTable({"你"}, ...)
// reads back as "1.你".
QStringList texts(const MainModel& model) {
    QStringList out;
    for (const CandidateWord* word : model.candidateWordList())
        out << word->cddLabel() + word->cddText();
    return out;
}

// The carets are applied in order, each to the string the previous one already marked; expected is
// the whole text inputString returns afterwards.
struct CaretCase {
    const char* name;
    QString text;
    QList<int> carets;
    QString expected;
};

// Positions count characters, and an earlier mark counts as one of them. "abc" with caret 8 gets
// five spaces, so eight characters precede the mark. "😀😀" with {1, 3} puts the second mark after
// the second emoji, because "😀|😀" is already three characters long.
const CaretCase kCaretCases[] = {
    {"inside six characters", "abcdef", {2}, "ab|cdef"},
    {"at the start", "abc", {0}, "|abc"},
    {"at the end", "abc", {3}, "abc|"},
    {"negative leaves the text", "abc", {-1}, "abc"},
    {"past the end pads with spaces", "abc", {8}, "abc     |"},
    {"two carets give two marks", "abc", {1, 2}, "a||bc"},
    {"Chinese text", QString::fromUtf8("你好世界"), {2}, QString::fromUtf8("你好|世界")},
    {"empty preedit, caret 0", "", {0}, "|"},
    // fcitx counts the caret in characters; one outside the Basic Multilingual Plane is two
    // UTF-16 units here and must never be split.
    {"after a supplementary character", QString::fromUtf8("𠀀ab"), {1}, QString::fromUtf8("𠀀|ab")},
    {"between two supplementary characters",
     QString::fromUtf8("𠀀😀"),
     {1},
     QString::fromUtf8("𠀀|😀")},
    {"after mixed text", QString::fromUtf8("a😀中b"), {3}, QString::fromUtf8("a😀中|b")},
    {"at the end of supplementary text", QString::fromUtf8("😀😀"), {2}, QString::fromUtf8("😀😀|")},
    {"past the end counts characters", QString::fromUtf8("😀"), {3}, QString::fromUtf8("😀  |")},
    {"second caret counts the first mark",
     QString::fromUtf8("😀😀"),
     {1, 3},
     QString::fromUtf8("😀|😀|")},
    // A caret from the bus far beyond any preedit is dropped instead of padding megabytes.
    {"absurd caret ignored", "abc", {MainModel::kMaxCaretPos + 1}, "abc"},
    {"largest int ignored", "abc", {INT_MAX}, "abc"},
};

TEST(MainModel, CaretTable) {
    MainModel* model = MainModel::self();
    for (const CaretCase& c : kCaretCases) {
        // Setting the text first drops any mark left by the previous case, so the cases do not
        // leak into each other.
        model->setInputString(c.text);
        for (int caret : c.carets)
            model->setInputStringCursorPos(caret);
        EXPECT_EQ(model->inputString(), c.expected) << c.name;
    }
}

TEST(MainModel, NewPreeditReplacesTheCaretMark) {
    MainModel* model = MainModel::self();
    model->setInputString("abc");
    model->setInputStringCursorPos(1);
    model->setInputString("abcd");
    EXPECT_EQ(model->inputString(), "abcd");
}

// sizeChanges says whether the setter must also emit mainWindowSizeChanged; in the table only the
// tips text and the three show flags do.
struct SetterCase {
    const char* name;
    std::function<void(MainModel*)> setSame;  // writes the value the model already holds
    const char* signal;
    bool sizeChanges;
};

const SetterCase kSetterCases[] = {
    {"inputString", [](MainModel* m) { m->setInputString(m->inputString()); },
     SIGNAL(inputStringChanged()), false},
    {"tipsString", [](MainModel* m) { m->setTipsString(m->tipsString()); },
     SIGNAL(tipsStringChanged()), true},
    {"hasPrev", [](MainModel* m) { m->setHasPrev(m->hasPrev()); }, SIGNAL(hasPrevChanged()), false},
    {"hasNext", [](MainModel* m) { m->setHasNext(m->hasNext()); }, SIGNAL(hasNextChanged()), false},
    {"highLight", [](MainModel* m) { m->setHighLight(m->highLight()); }, SIGNAL(highLightChanged()),
     false},
    {"isHorizontal", [](MainModel* m) { m->setIsHorizontal(m->isHorizontal()); },
     SIGNAL(isHorizontalChanged()), false},
    {"showTips", [](MainModel* m) { m->setShowTips(m->showTips()); }, SIGNAL(showTipsChanged()),
     true},
    {"showPreedit", [](MainModel* m) { m->setShowPreedit(m->showPreedit()); },
     SIGNAL(showPreeditChanged()), true},
    {"showLookupTable", [](MainModel* m) { m->setShowLookupTable(m->showLookupTable()); },
     SIGNAL(showLookupTableChanged()), true},
};

TEST(MainModel, SettersEmitEvenWhenTheValueIsUnchanged) {
    MainModel* model = MainModel::self();
    for (const SetterCase& c : kSetterCases) {
        // Fresh spies for each case, so each count covers exactly one setter call.
        QSignalSpy changed(model, c.signal);
        QSignalSpy size(model, SIGNAL(mainWindowSizeChanged()));
        c.setSame(model);
        EXPECT_EQ(changed.count(), 1) << c.name;
        EXPECT_EQ(size.count(), c.sizeChanges ? 1 : 0) << c.name;
    }
}

TEST(MainModel, CandidateWordsTakeTheTableAndAnnounceTheNewPage) {
    MainModel* model = MainModel::self();
    QStringList order;
    QObject receiver;  // ends the connections with the test
    QObject::connect(model, &MainModel::candidateWordsChanged, &receiver,
                     [&] { order << "words"; });
    QObject::connect(model, &MainModel::mainWindowSizeChanged, &receiver, [&] { order << "size"; });

    // The size signal must follow the words signal, never come before it, and both are expected
    // exactly once per table.
    model->setCandidateWords(makeTable({"你", "好", "呢"}, false, true));
    EXPECT_EQ(texts(*model), (QStringList{"1.你", "2.好", "3.呢"}));
    EXPECT_FALSE(model->hasPrev());
    EXPECT_TRUE(model->hasNext());
    EXPECT_EQ(order, (QStringList{"words", "size"}));

    // The next page replaces the words; the old ones are released.
    QPointer<CandidateWord> old = model->candidateWordList().first();
    order.clear();
    model->setCandidateWords(makeTable({"吗"}, true, false));
    EXPECT_EQ(texts(*model), (QStringList{"1.吗"}));
    EXPECT_TRUE(model->hasPrev());
    EXPECT_FALSE(model->hasNext());
    // Flushes posted deferred deletions, so the check holds whether the old words are deleted at
    // once or through deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // An empty table empties the page and still announces it.
    order.clear();
    model->setCandidateWords(KimpanelLookupTable());
    EXPECT_TRUE(model->candidateWordList().isEmpty());
    EXPECT_EQ(order, (QStringList{"words", "size"}));
}

TEST(MainModel, SceneSeesTheCandidatesAsAReadOnlyList) {
    // Registered as uncreatable, so the scene knows the element type of the list but cannot make
    // one itself.
    qmlRegisterUncreatableType<CandidateWord>("Lumo.Test", 1, 0, "CandidateWord",
                                              "owned by the model");
    MainModel* model = MainModel::self();
    model->setCandidateWords(makeTable({"甲", "乙"}, false, false));

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("mainModel", model);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick 2.0
        QtObject {
            property int count: mainModel.candidateWords.length
            property string second: count > 1 ? mainModel.candidateWords[1].cddLabel
                                                + mainModel.candidateWords[1].cddText : ""
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("count").toInt(), 2);
    EXPECT_EQ(root->property("second").toString(), QString::fromUtf8("2.乙"));

    // Whatever the scene appends is dropped.
    QQmlListReference list(model, "candidateWords");
    ASSERT_TRUE(list.isValid());
    // A plain stack object that the model does not own: appending it must leave the count at the
    // model's two words, and the list must refuse clearing.
    CandidateWord stranger;
    list.append(&stranger);
    EXPECT_EQ(list.count(), 2);
    EXPECT_FALSE(list.canClear());

    // The binding on count follows the model's new page, going from 2 to 1 without creating the
    // component again.
    model->setCandidateWords(makeTable({"丙"}, false, false));
    EXPECT_EQ(root->property("count").toInt(), 1);
}

TEST(MainModel, ResetDataReturnsToIdle) {
    MainModel* model = MainModel::self();
    model->setCandidateWords(makeTable({"a", "b"}, true, true));
    model->setInputString("ni");
    model->setTipsString("tips");
    model->setHighLight(1);
    model->setShowTips(true);
    model->setShowPreedit(true);
    model->setShowLookupTable(true);

    // EXPECT_GE rather than EXPECT_EQ, because resetData may announce the size more than once
    // while everything goes back to idle.
    QSignalSpy size(model, SIGNAL(mainWindowSizeChanged()));
    model->resetData();
    EXPECT_TRUE(model->candidateWordList().isEmpty());
    EXPECT_EQ(model->inputString(), "");
    EXPECT_FALSE(model->hasPrev());
    EXPECT_FALSE(model->hasNext());
    EXPECT_EQ(model->highLight(), -1);
    EXPECT_FALSE(model->showTips());
    EXPECT_FALSE(model->showPreedit());
    EXPECT_FALSE(model->showLookupTable());
    EXPECT_GE(size.count(), 1);
}

// A deleted instance is never handed out again: self() builds a new one with highLight back at its
// default of -1, and deleting the second as well means any later self() builds yet another.
TEST(MainModel, DeletedSingletonIsBuiltAfresh) {
    MainModel* first = MainModel::self();
    first->setHighLight(4);
    delete first;
    MainModel* second = MainModel::self();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->highLight(), -1);
    delete second;
}

}  // namespace

/*
 * Holds the candidate window's state for the QML scene as a lazily created singleton, exposing the
 * page of CandidateWord objects through a read-only QQmlListProperty whose callbacks read the
 * model's own QList through its data pointer. Page changes go through replaceCandidateWords, which
 * clears the old words, builds new ones and then emits the page and size signals. Setters store
 * and notify unconditionally; the caret setter rewrites the stored preedit with a "|" mark.
 */
#include "MainModel.h"

#include <Lumo_Log.h>

#include <new>

// Set by self() and cleared only by the destructor of that same instance.
MainModel* MainModel::mSelf = nullptr;

namespace {

// QQmlListProperty counts in the list's own size type: int on Qt 5, qsizetype on Qt 6.
using ListIndex = QList<CandidateWord*>::size_type;

// `data` is &mCandidateWords, as passed in candidateWords().
ListIndex candidateCount(QQmlListProperty<CandidateWord>* list) {
    return static_cast<const QList<CandidateWord*>*>(list->data)->size();
}

// Out-of-range indices give null instead of reaching QList::at.
CandidateWord* candidateAt(QQmlListProperty<CandidateWord>* list, ListIndex index) {
    const auto* words = static_cast<const QList<CandidateWord*>*>(list->data);
    return index >= 0 && index < words->size() ? words->at(index) : nullptr;
}

// The page belongs to the model; whatever the scene appends is ignored.
void candidateAppend(QQmlListProperty<CandidateWord>*, CandidateWord*) {}

}  // namespace

MainModel* MainModel::self() {
    if (!mSelf)
        mSelf = new MainModel;
    return mSelf;
}

MainModel::MainModel() {
    LUMO_INFO("MainModel::MainModel |");
}

MainModel::~MainModel() {
    LUMO_INFO("MainModel::~MainModel |");
    // Words are deleted at once here, unlike clearCandidateWords, which defers them to the event
    // loop.
    qDeleteAll(mCandidateWords);
    if (mSelf == this)
        mSelf = nullptr;
}

QString MainModel::inputString() const {
    LUMO_INFO("MainModel::inputString | mInputString:%s", qUtf8Printable(mInputString));
    return mInputString;
}

QString MainModel::tipsString() const {
    LUMO_INFO("MainModel::tipsString | mTipsString:%s", qUtf8Printable(mTipsString));
    return mTipsString;
}

// No clear callback is given, so the scene cannot empty the list either.
QQmlListProperty<CandidateWord> MainModel::candidateWords() {
    return QQmlListProperty<CandidateWord>(this, &mCandidateWords, &candidateAppend,
                                           &candidateCount, &candidateAt, nullptr);
}

void MainModel::setInputString(const QString& inputString) {
    LUMO_INFO("MainModel::setInputString | inputString:%s", qUtf8Printable(inputString));
    mInputString = inputString;
    emit inputStringChanged();
}

void MainModel::setTipsString(const QString& tipsString) {
    LUMO_INFO("MainModel::setTipsString | tipsString:%s", qUtf8Printable(tipsString));
    mTipsString = tipsString;
    emit tipsStringChanged();
    emit mainWindowSizeChanged();
}

void MainModel::setHasPrev(bool hasPrev) {
    mHasPrev = hasPrev;
    emit hasPrevChanged();
}

void MainModel::setHasNext(bool hasNext) {
    mHasNext = hasNext;
    emit hasNextChanged();
}

void MainModel::setHighLight(int highLight) {
    mHighLight = highLight;
    emit highLightChanged();
}

void MainModel::setIsHorizontal(bool isHorizontal) {
    mIsHorizontal = isHorizontal;
    emit isHorizontalChanged();
}

void MainModel::setShowTips(bool showTips) {
    mShowTips = showTips;
    emit showTipsChanged();
    emit mainWindowSizeChanged();
}

void MainModel::setShowPreedit(bool showPreedit) {
    mShowPreedit = showPreedit;
    emit showPreeditChanged();
    emit mainWindowSizeChanged();
}

void MainModel::setShowLookupTable(bool showLookupTable) {
    mShowLookupTable = showLookupTable;
    emit showLookupTableChanged();
    emit mainWindowSizeChanged();
}

void MainModel::setInputStringCursorPos(int pos) {
    LUMO_INFO("MainModel::setInputStringCursorPos | pos:%d", pos);
    // Anything above the limit leaves the preedit untouched; a negative value re-stores it
    // unchanged, still emitting the notify signals.
    if (pos > kMaxCaretPos) {
        LUMO_WARN("MainModel::setInputStringCursorPos | caret out of range, ignored:%d", pos);
        return;
    }
    QString text = mInputString;
    if (pos >= 0) {
        // fcitx counts the caret in characters, a QString in UTF-16 units: walk the text so
        // that a character outside the Basic Multilingual Plane (a surrogate pair) stays whole.
        int index = 0;
        int chars = 0;
        // Example: a surrogate pair followed by "a" with pos 1 ends with index 2 and chars 1, so
        // the mark lands after the whole pair.
        while (chars < pos && index < text.size()) {
            const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size() &&
                              text.at(index + 1).isLowSurrogate();
            index += pair ? 2 : 1;
            ++chars;
        }
        // Example: "ab" with pos 4 stops at chars 2; two spaces are appended and "|" goes in at 2
        // + 2, giving "ab  |".
        if (chars < pos)
            text.append(QString(pos - chars, QLatin1Char(' ')));
        text.insert(index + (pos - chars), QLatin1Char('|'));
    }
    setInputString(text);
}

void MainModel::replaceCandidateWords(const QList<Candidate>& candidates, bool hasPrev,
                                      bool hasNext) {
    clearCandidateWords();
    for (const Candidate& candidate : candidates) {
        // If allocation fails, the page ends at the words built so far; the flags and signals
        // below still follow.
        auto* word = new (std::nothrow) CandidateWord;
        if (!word)
            break;
        word->setCddLabel(candidate.label);
        word->setCddText(candidate.text);
        mCandidateWords.append(word);
    }
    // The flags are set before candidateWordsChanged, so the scene sees them along with the new
    // page.
    setHasPrev(hasPrev);
    setHasNext(hasNext);
    emit candidateWordsChanged();
    emit mainWindowSizeChanged();
}

// The scene's delegates may still hold the old words while they are being torn down, so the
// words go when control returns to the event loop; the list itself is empty at once.
void MainModel::clearCandidateWords() {
    // Only deleteLater here: the words must outlive bindings that still refer to them until
    // control returns to the event loop.
    for (CandidateWord* word : qAsConst(mCandidateWords))
        word->deleteLater();
    mCandidateWords.clear();
}

void MainModel::resetData() {
    LUMO_INFO("MainModel::resetData |");
    // An empty page also clears both page flags and emits the page and size signals.
    replaceCandidateWords({}, false, false);
    setInputString(QString());
    setHasPrev(false);
    setHasNext(false);
    setInputStringCursorPos(-1);
    setHighLight(-1);
    setShowTips(false);
    setShowPreedit(false);
    setShowLookupTable(false);
}

#pragma once

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>

#include "CandidateWord.h"

class KimpanelLookupTable;

// State of the candidate window as the QML scene sees it (context name "mainModel"):
// preedit with its caret mark, tips text, the current page of candidates, page flags,
// highlight, orientation and the three visibility flags.
//
// Every setter emits its notify signal even when the value did not change, so that a
// repeated kimpanel update always reaches the scene. Setters that can change the content
// size also emit mainWindowSizeChanged(), on which the scene recomputes its geometry.
// GUI thread only.
class MainModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString inputString READ inputString WRITE setInputString NOTIFY inputStringChanged)
    Q_PROPERTY(QString tipsString READ tipsString WRITE setTipsString NOTIFY tipsStringChanged)
    Q_PROPERTY(QQmlListProperty<CandidateWord> candidateWords READ candidateWords NOTIFY
                   candidateWordsChanged)
    Q_PROPERTY(bool hasPrev READ hasPrev WRITE setHasPrev NOTIFY hasPrevChanged)
    Q_PROPERTY(bool hasNext READ hasNext WRITE setHasNext NOTIFY hasNextChanged)
    Q_PROPERTY(int highLight READ highLight WRITE setHighLight NOTIFY highLightChanged)
    Q_PROPERTY(bool isHorizontal READ isHorizontal WRITE setIsHorizontal NOTIFY isHorizontalChanged)
    Q_PROPERTY(bool showTips READ showTips WRITE setShowTips NOTIFY showTipsChanged)
    Q_PROPERTY(bool showPreedit READ showPreedit WRITE setShowPreedit NOTIFY showPreeditChanged)
    Q_PROPERTY(bool showLookupTable READ showLookupTable WRITE setShowLookupTable NOTIFY
                   showLookupTableChanged)

public:
    // The process-wide model, created on first use without a parent. Whoever deletes it
    // (the controller, at shutdown) makes the next self() build a fresh one.
    static MainModel* self();
    ~MainModel() override;

    // A caret further out than this is treated as garbage from the bus: padding the
    // preedit up to it could exhaust memory.
    static constexpr int kMaxCaretPos = 4096;

    QString inputString() const;
    QString tipsString() const;
    QQmlListProperty<CandidateWord> candidateWords();
    const QList<CandidateWord*>& candidateWordList() const { return mCandidateWords; }
    bool hasPrev() const { return mHasPrev; }
    bool hasNext() const { return mHasNext; }
    int highLight() const { return mHighLight; }
    bool isHorizontal() const { return mIsHorizontal; }
    bool showTips() const { return mShowTips; }
    bool showPreedit() const { return mShowPreedit; }
    bool showLookupTable() const { return mShowLookupTable; }

    void setInputString(const QString& inputString);
    void setTipsString(const QString& tipsString);
    void setHasPrev(bool hasPrev);
    void setHasNext(bool hasNext);
    void setHighLight(int highLight);
    void setIsHorizontal(bool isHorizontal);
    void setShowTips(bool showTips);
    void setShowPreedit(bool showPreedit);
    void setShowLookupTable(bool showLookupTable);

    // Shows the caret by inserting "|" into the stored preedit after `pos` characters (negative:
    // nothing; past the end: padded with spaces). The mark stays until the next setInputString.
    void setInputStringCursorPos(int pos);
    // Replaces the page of candidates with the table's entries and takes its page flags.
    void setCandidateWords(const KimpanelLookupTable& table);
    // Back to the idle state: no candidates, empty preedit, no highlight, nothing shown.
    void resetData();

signals:
    void inputStringChanged();
    void tipsStringChanged();
    void candidateWordsChanged();
    void hasPrevChanged();
    void hasNextChanged();
    void highLightChanged();
    void isHorizontalChanged();
    void showTipsChanged();
    void showPreeditChanged();
    void showLookupTableChanged();
    void mainWindowSizeChanged();

private:
    struct Candidate {
        QString label;
        QString text;
    };

    MainModel();
    // The page replacement behind setCandidateWords, independent of the wire record.
    void replaceCandidateWords(const QList<Candidate>& candidates, bool hasPrev, bool hasNext);
    void clearCandidateWords();

    static MainModel* mSelf;

    QString mInputString;
    QString mTipsString;
    QList<CandidateWord*> mCandidateWords;
    bool mHasPrev = false;
    bool mHasNext = false;
    int mHighLight = -1;
    bool mIsHorizontal = false;
    bool mShowTips = false;
    bool mShowPreedit = false;
    bool mShowLookupTable = false;
};

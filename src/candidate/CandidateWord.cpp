/*
 * Stores a candidate's label and text, emitting the matching notify signal on each set.
 */
#include "CandidateWord.h"

CandidateWord::CandidateWord(QObject* parent) : QObject(parent) {}

void CandidateWord::setCddLabel(const QString& label) {
    mCddLabel = label;
    emit cddLabelChanged();
}

void CandidateWord::setCddText(const QString& text) {
    mCddText = text;
    emit cddTextChanged();
}

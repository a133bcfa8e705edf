#pragma once

#include <QObject>
#include <QString>

// One candidate of the current page as the QML scene binds to it: its selection label
// ("1.") and its text. Owned by MainModel, which replaces the whole page at once.
class CandidateWord : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString cddLabel READ cddLabel WRITE setCddLabel NOTIFY cddLabelChanged)
    Q_PROPERTY(QString cddText READ cddText WRITE setCddText NOTIFY cddTextChanged)

public:
    explicit CandidateWord(QObject* parent = nullptr);

    QString cddLabel() const { return mCddLabel; }
    QString cddText() const { return mCddText; }
    void setCddLabel(const QString& label);
    void setCddText(const QString& text);

signals:
    void cddLabelChanged();
    void cddTextChanged();

private:
    QString mCddLabel;
    QString mCddText;
};

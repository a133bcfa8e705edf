#pragma once

#include <QString>
#include <QTextEdit>

// A text editor with a grey placeholder that is real editor content while shown: it appears
// when the editor is empty and loses focus, and goes when the editor gains focus.
class QZkTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit QZkTextEdit(QWidget* parent = nullptr);

    void setPlaceholderText(const QString& text);
    // Kept for the owner; the editor itself does not cut the text.
    void setMaxLength(int n) { maxLength = n; }
    int getMaxLength() const { return maxLength; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showPlaceholder();

    int maxLength = 100000;
    QString placeholderText;
};

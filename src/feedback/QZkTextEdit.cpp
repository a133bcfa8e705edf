/*
 * Shows the placeholder as grey HTML content of the editor itself, so toPlainText returns the
 * placeholder while it is shown. Focus-in clears that text, and focus-out puts it back when
 * nothing was typed.
 */
#include "QZkTextEdit.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <memory>

QZkTextEdit::QZkTextEdit(QWidget* parent) : QTextEdit(parent) {}

void QZkTextEdit::showPlaceholder() {
    setHtml(
        QStringLiteral("<font color=\"#9e9e9e\">%1</font>").arg(placeholderText.toHtmlEscaped()));
}

void QZkTextEdit::setPlaceholderText(const QString& text) {
    placeholderText = text;
    if (toPlainText().isEmpty())
        showPlaceholder();
}

void QZkTextEdit::focusInEvent(QFocusEvent* event) {
    if (!placeholderText.isEmpty()) {
        const QString text = toPlainText();
        // A typed text equal to the placeholder is cleared as well, since it cannot be told apart
        // from the placeholder.
        if (text.isEmpty() || text == placeholderText)
            clear();
    }
    QTextEdit::focusInEvent(event);
}

void QZkTextEdit::focusOutEvent(QFocusEvent* event) {
    if (!placeholderText.isEmpty() && toPlainText().isEmpty())
        showPlaceholder();
    QTextEdit::focusOutEvent(event);
}

void QZkTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The standard editing menu, in the editor's own font.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    menu->setFont(font());
    menu->exec(event->globalPos());
}

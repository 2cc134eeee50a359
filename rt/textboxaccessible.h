#pragma once

#include <QAccessibleWidget>

namespace rt {

class TextBox;

// What screen readers see of a text box: its editable text, caret, selection and state, with
// the characters (grapheme clusters), words, sentences and line found by the program itself, so
// that no offset from 0 to the end of the text can hang the program.
//
// The unit at an offset is the one that holds it; at the end of the text there is no
// character, and the word, sentence or line there is the last one. A word runs from one word
// start to the next, so it takes the spaces and signs that follow it; the text before the first
// word start counts as a word too. The unit before or after an offset is the neighbour of the
// one at it, or an empty range at the start or the end of the text. An offset of -1 stands for
// the end of the text and -2 for the caret; any other offset outside the text gives an empty
// range at -1. A box that hides what is typed shows its placeholder characters, or nothing.
class TextBoxAccessible final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TextBox* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    TextBox* box() const;
    // The text as the box shows it: the entry itself, or what stands for it in a box that
    // hides it.
    QString shownText() const;
    // The unit of that kind `step` units away from the one at offset (-1 before, 0 at, 1 after).
    QString unitText(int offset, QAccessible::TextBoundaryType boundaryType, int step,
                     int* startOffset, int* endOffset) const;
};

} // namespace rt

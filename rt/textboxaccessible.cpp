/*
 * Answers the accessibility bridge's questions about a text box and carries out its edits directly
 * on the QLineEdit underneath, with no copy of the text kept between calls. Text is read through
 * shownText, so a box that hides its entry gives out what it displays, while edits work on the
 * entry itself. The three text-by-unit calls meet in unitText, which has unitEdges cut the text
 * into units, finds the one at the offset with unitIndex and steps to its neighbour. characterRect
 * takes the same path to find a character before it asks the box where that lies.
 */
#include "rt/textboxaccessible.h"

#include "rt/textbox.h"

#include <QTextBoundaryFinder>
#include <QValidator>
#include <algorithm>

namespace rt {

namespace {

// The edges between the units of that kind, from 0 to the length of the text, in order.
QList<int> unitEdges(const QString& text, QAccessible::TextBoundaryType boundaryType) {
    // A text that is not empty gets its length as the last edge, so n units have n + 1 edges: the
    // words of "ab cd" give 0, 3, 5. The empty text keeps the single edge 0 and has no unit, which
    // unitIndex and unitText allow for.
    QList<int> edges{0};
    const auto addInner = [&](QTextBoundaryFinder::BoundaryType type, bool wordStartsOnly) {
        QTextBoundaryFinder finder(type, text);
        // The end of the text is left to the last step below, so that it is not listed twice; -1
        // means that the finder has no boundary left.
        for (qsizetype edge = finder.toNextBoundary(); edge != -1 && edge < text.size();
             edge = finder.toNextBoundary()) {
            // The finder stops at the end of a word as well as at its start, in "ab cd" at 2 and
            // at 3. Taking 2 as well would make the space a unit of its own.
            if (!wordStartsOnly || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
                edges.append(int(edge));
        }
    };
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        addInner(QTextBoundaryFinder::Grapheme, false);
        break;
    case QAccessible::WordBoundary:
        addInner(QTextBoundaryFinder::Word, true);
        break;
    case QAccessible::SentenceBoundary:
        addInner(QTextBoundaryFinder::Sentence, false);
        break;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        // One line, one paragraph: the whole text.
        break;
    }
    if (!text.isEmpty())
        edges.append(int(text.size()));
    return edges;
}

// The index of the unit that holds offset, 0 for the first; the end of the text, which holds
// no character, has the index past the last character, and belongs to the last of any other
// unit.
qsizetype unitIndex(const QList<int>& edges, int offset, bool characters) {
    const qsizetype units = edges.size() - 1;
    // The search below would give one past the last unit here, which is right for characters only.
    // For words or lines of the empty text the result is -1, which unitText turns into an empty
    // range at 0.
    if (offset == edges.last())
        return characters ? units : units - 1;
    // The first edge beyond offset closes the unit, and the edge before that opens it: with edges
    // 0, 3, 5 and offset 3 the search stops at index 2, so the unit is 1.
    return std::upper_bound(edges.cbegin(), edges.cend(), offset) - edges.cbegin() - 1;
}

} // namespace

TextBoxAccessible::TextBoxAccessible(TextBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

TextBox* TextBoxAccessible::box() const {
    // The cast holds because the constructor takes nothing but a TextBox.
    return static_cast<TextBox*>(widget());
}

QString TextBoxAccessible::shownText() const {
    return box()->echoMode() == QLineEdit::Normal ? box()->text() : box()->displayText();
}

void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Each interface is a base with its own place inside the object, so the cast to it must come
    // before the pointer becomes a void*; a bare this could point at the wrong part.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TextBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return shownText();
    QString text = QAccessibleWidget::text(kind);
    // The placeholder text stands in only where the base class finds no description.
    if (text.isEmpty() && kind == QAccessible::Description)
        text = box()->placeholderText();
    return text;
}

void TextBoxAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    // Only Acceptable passes; a text that the validator calls Intermediate leaves the box
    // unchanged too. validate may rewrite its arguments, hence the copy.
    if (const QValidator* validator = box()->validator()) {
        QString candidate = text;
        int position = 0;
        if (validator->validate(candidate, position) != QValidator::Acceptable)
            return;
    }
    box()->setText(text);
}

QAccessible::State TextBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !box()->isReadOnly();
    state.readOnly = box()->isReadOnly();
    // True for every echo mode but Normal, the same test by which shownText chooses the displayed
    // text.
    state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void TextBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // QLineEdit has at most one selection, number 0; for another index the range stays 0 to 0.
    if (selectionIndex != 0)
        return;
    // -1 when nothing is selected: the bridge then reports the caret.
    *startOffset = box()->selectionStart();
    *endOffset = box()->hasSelectedText() ? box()->selectionEnd() : -1;
}

int TextBoxAccessible::selectionCount() const {
    return box()->hasSelectedText() ? 1 : 0;
}

void TextBoxAccessible::addSelection(int startOffset, int endOffset) {
    // With room for one selection only, adding one replaces the one there is.
    setSelection(0, startOffset, endOffset);
}

void TextBoxAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        box()->deselect();
}

void TextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // QLineEdit wants a length: 2 to 5 becomes start 2, length 3. An end before the start gives a
    // negative length, which selects backwards.
    if (selectionIndex == 0)
        box()->setSelection(startOffset, endOffset - startOffset);
}

int TextBoxAccessible::cursorPosition() const {
    return box()->cursorPosition();
}

void TextBoxAccessible::setCursorPosition(int position) {
    box()->setCursorPosition(position);
}

QString TextBoxAccessible::text(int startOffset, int endOffset) const {
    const QString shown = shownText();
    const int start = std::clamp(startOffset, 0, int(shown.size()));
    // The start is the lower limit for the end, so reversed offsets give an empty text; with a
    // negative length, mid would run on to the end.
    const int end = std::clamp(endOffset, start, int(shown.size()));
    return shown.mid(start, end - start);
}

QString TextBoxAccessible::unitText(int offset, QAccessible::TextBoundaryType boundaryType,
                                    int step, int* startOffset, int* endOffset) const {
    const QString shown = shownText();
    if (offset == -2)
        offset = cursorPosition();
    else if (offset == -1)
        offset = int(shown.size());
    if (offset < 0 || offset > shown.size()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    const QList<int> edges = unitEdges(shown, boundaryType);
    // For words in "ab cd", offset 4 lies in unit 1: step -1 gives 0 to 3, step 0 gives 3 to 5,
    // and step 1 runs off the end and gives 5 to 5.
    const qsizetype index =
        unitIndex(edges, offset, boundaryType == QAccessible::CharBoundary) + step;
    if (index < 0) {
        *startOffset = *endOffset = 0;
    } else if (index >= edges.size() - 1) {
        *startOffset = *endOffset = edges.last();
    } else {
        *startOffset = edges[index];
        *endOffset = edges[index + 1];
    }
    return shown.mid(*startOffset, *endOffset - *startOffset);
}

QString TextBoxAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    return unitText(offset, boundaryType, -1, startOffset, endOffset);
}

QString TextBoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    return unitText(offset, boundaryType, 1, startOffset, endOffset);
}

QString TextBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    return unitText(offset, boundaryType, 0, startOffset, endOffset);
}

int TextBoxAccessible::characterCount() const {
    return int(shownText().size());
}

QRect TextBoxAccessible::characterRect(int offset) const {
    int start = 0;
    int end = 0;
    // An offset inside a grapheme cluster is widened to the whole cluster. At the end of the text,
    // or outside it, the range comes back empty or at -1, and textRect answers with a null
    // rectangle.
    textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
    const QRect shown = box()->textRect(start, end);
    return shown.isNull() ? QRect() : shown.translated(box()->mapToGlobal(QPoint(0, 0)));
}

int TextBoxAccessible::offsetAtPoint(const QPoint& point) const {
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
}

void TextBoxAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The box scrolls to keep the caret in sight: through the end, then back to the start.
    box()->setCursorPosition(endIndex);
    // The start comes last so that it is in sight even when the range is wider than the box. The
    // caret stays there.
    box()->setCursorPosition(startIndex);
}

QString TextBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // The whole text is in one font and colour: one run without attributes of its own.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void TextBoxAccessible::deleteText(int startOffset, int endOffset) {
    // Built on text(), not shownText(), so that the placeholder characters of a hidden entry never
    // get stored as the entry. The same holds for the two edits below.
    box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
}

void TextBoxAccessible::insertText(int offset, const QString& text) {
    box()->setText(box()->text().insert(offset, text));
}

void TextBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
}

} // namespace rt

#include "rt/accessibility.h"

#include "rt/announcer.h"
#include "rt/label.h"
#include "rt/textbox.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMessageBox>
#include <QTextBoundaryFinder>
#include <QValidator>
#include <algorithm>

namespace rt {

namespace {

// A label reads as static text named by its caption (for Qt, a QFrame is a nameless border).
class LabelAccessible final : public QAccessibleWidget {
public:
    explicit LabelAccessible(Label* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const Label*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// An announcer is a notification of its window, named by what it says; it has no place among
// the window's controls (for Qt, an object that is no widget has no interface).
class AnnouncerAccessible final : public QAccessibleObject {
public:
    explicit AnnouncerAccessible(Announcer* announcer)
        : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? static_cast<const Announcer*>(object())->text()
                                         : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// What screen readers see of a text box: its editable text, caret, selection and state, with
// the characters (grapheme clusters), words, sentences and line found by the program itself, so
// that no offset from 0 to the end of the text can hang the program (as Qt 6.4.2's generic
// QAccessibleTextInterface::textAtOffset can, which its QLineEdit interface uses).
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

// The edges between the units of that kind, from 0 to the length of the text, in order.
QList<int> unitEdges(const QString& text, QAccessible::TextBoundaryType boundaryType) {
    QList<int> edges{0};
    const auto addInner = [&](QTextBoundaryFinder::BoundaryType type, bool wordStartsOnly) {
        QTextBoundaryFinder finder(type, text);
        for (qsizetype edge = finder.toNextBoundary(); edge != -1 && edge < text.size();
             edge = finder.toNextBoundary()) {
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
    if (offset == edges.last())
        return characters ? units : units - 1;
    return std::upper_bound(edges.cbegin(), edges.cend(), offset) - edges.cbegin() - 1;
}

// The unit of that kind `step` units away from the one at offset in text (-1 before, 0 at, 1
// after), with the caret at caret.
QString textUnit(const QString& text, int caret, int offset,
                 QAccessible::TextBoundaryType boundaryType, int step, int* startOffset,
                 int* endOffset) {
    if (offset == -2)
        offset = caret;
    else if (offset == -1)
        offset = int(text.size());
    if (offset < 0 || offset > text.size()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    const QList<int> edges = unitEdges(text, boundaryType);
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
    return text.mid(*startOffset, *endOffset - *startOffset);
}

TextBoxAccessible::TextBoxAccessible(TextBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

TextBox* TextBoxAccessible::box() const {
    return static_cast<TextBox*>(widget());
}

QString TextBoxAccessible::shownText() const {
    return box()->echoMode() == QLineEdit::Normal ? box()->text() : box()->displayText();
}

void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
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
    if (text.isEmpty() && kind == QAccessible::Description)
        text = box()->placeholderText();
    return text;
}

void TextBoxAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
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
    state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void TextBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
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
    setSelection(0, startOffset, endOffset);
}

void TextBoxAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        box()->deselect();
}

void TextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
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
    const int end = std::clamp(endOffset, start, int(shown.size()));
    return shown.mid(start, end - start);
}

QString TextBoxAccessible::unitText(int offset, QAccessible::TextBoundaryType boundaryType,
                                    int step, int* startOffset, int* endOffset) const {
    return textUnit(shownText(), cursorPosition(), offset, boundaryType, step, startOffset,
                    endOffset);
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
    box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
}

void TextBoxAccessible::insertText(int offset, const QString& text) {
    box()->setText(box()->text().insert(offset, text));
}

void TextBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
}

// A message box reads as an alert whose own text is the message. Screen readers read an alert's
// text before they look among its labels for one, and Orca 48 takes a label only if it has three
// words or more: a Japanese sentence, written with no spaces, is one word to it, and went unread.
// The text cannot be edited, selected or navigated by a caret of its own; its places on the
// screen are those of the box's label.
class MessageBoxAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MessageBoxAccessible(QMessageBox* box)
        : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(QAccessible::Text kind) const override { return QAccessibleWidget::text(kind); }
    QString text(int startOffset, int endOffset) const override {
        const QString message = box()->text();
        const int start = std::clamp(startOffset, 0, int(message.size()));
        const int end = std::clamp(endOffset, start, int(message.size()));
        return message.mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override {
        return textUnit(box()->text(), 0, offset, boundaryType, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override {
        return textUnit(box()->text(), 0, offset, boundaryType, 1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        return textUnit(box()->text(), 0, offset, boundaryType, 0, startOffset, endOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int offset) const override {
        QAccessibleTextInterface* shown = labelText();
        return shown ? shown->characterRect(offset) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        QAccessibleTextInterface* shown = labelText();
        return shown ? shown->offsetAtPoint(point) : -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QMessageBox* box() const { return static_cast<QMessageBox*>(widget()); }
    // The text interface of the label that shows the message, if Qt gives it one.
    QAccessibleTextInterface* labelText() const {
        for (QLabel* label : box()->findChildren<QLabel*>()) {
            if (label->text() != box()->text())
                continue;
            if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label))
                return shown->textInterface();
        }
        return nullptr;
    }
};

} // namespace

// A form, a picture and a line are plain QWidgets, which Qt exposes as anonymous client areas:
// screen readers announce a window by its frame role, and a picture and a line by theirs.
QAccessibleInterface* accessibleInterface(const QString& className, QObject* object) {
    if (!object)
        return nullptr;
    if (className == QLatin1String("rt::Announcer"))
        return new AnnouncerAccessible(static_cast<Announcer*>(object));
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("rt::Form"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("rt::Label"))
        return new LabelAccessible(static_cast<Label*>(object));
    if (className == QLatin1String("rt::TextBox"))
        return new TextBoxAccessible(static_cast<TextBox*>(object));
    if (className == QLatin1String("rt::Image"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("rt::Line"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    if (className == QLatin1String("QMessageBox"))
        return new MessageBoxAccessible(static_cast<QMessageBox*>(object));
    return nullptr;
}

} // namespace rt

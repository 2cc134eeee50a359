#include "rt/textbox.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace rt {

namespace {

// QLineEdit keeps 2 pixels free on each side of its text whatever the frame; one more pixel
// on the left and right keeps the text and the caret off the edge.
constexpr int InnerMargin = 1;

// QLineEdit's caret rectangle reaches this far left of the caret itself.
constexpr int CaretRectReach = 5;

} // namespace

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setTextMargins(InnerMargin, EdgeWidth, InnerMargin, EdgeWidth);
}

void TextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // QLineEdit selects all for Tab only. A menu closing gives back the focus it took, with the
    // text as it was.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        selectAll();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    return inputMethodQuery(query, {});
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
    if (query == Qt::ImEnabled && !testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    return QLineEdit::inputMethodQuery(query, argument);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    QLineEdit::inputMethodEvent(event);
    m_composition = event->preeditString();
}

void TextBox::commitComposition() {
    if (m_composition.isEmpty())
        return;
    // The input method hands over what it composes for the focus object...
    if (hasFocus())
        QGuiApplication::inputMethod()->commit();
    if (m_composition.isEmpty())
        return;
    // ...but not every one does, and on a change of focus Qt asks for it only from a box that
    // takes composition (ibus's, not asked, drops the text): take it as it shows.
    QInputMethodEvent commit;
    commit.setCommitString(m_composition);
    inputMethodEvent(&commit);
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

bool TextBox::event(QEvent* event) {
    // Sent while the box still has the focus, before a click or a key moves it elsewhere. A menu
    // that opens over the box gives the focus back, with the composition still going on.
    if (event->type() == QEvent::FocusAboutToChange) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            commitComposition();
    }
    return QLineEdit::event(event);
}

QRect TextBox::textRect(int start, int end) const {
    const QString shown = displayText();
    if (start < 0 || end > shown.size() || start >= end)
        return {};
    // The caret's rectangle is where QLineEdit tells how far its text has scrolled: measure
    // from the caret.
    const QRect caret = cursorRect();
    const QFontMetrics metrics(font());
    const int caretX = caret.left() + CaretRectReach;
    const int left = caretX + metrics.horizontalAdvance(shown.left(start)) -
                     metrics.horizontalAdvance(shown.left(cursorPosition()));
    return {left, caret.top(), metrics.horizontalAdvance(shown.mid(start, end - start)),
            caret.height()};
}

void TextBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}

} // namespace rt

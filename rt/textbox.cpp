#include "rt/textbox.h"

#include <QFocusEvent>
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

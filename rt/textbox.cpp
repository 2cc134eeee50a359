#include "textbox.h"

#include <QFocusEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace rt {

namespace {

// QLineEdit keeps 2 pixels free on each side of its text whatever the frame; one more pixel
// on the left and right keeps the text and the caret off the edge.
constexpr int InnerMargin = 1;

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

void TextBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}

} // namespace rt

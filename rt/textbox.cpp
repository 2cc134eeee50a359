#include "textbox.h"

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

void TextBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}

} // namespace rt

/*
 * Refits the label when its caption, font or border changes, through fit(), which does nothing
 * until setAutoSize() has been called.
 */
#include "label.h"

#include <QEvent>

namespace rt {

Label::Label(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMargin(0);
}

void Label::setSunkenBorder() {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    fit();
}

void Label::setBackground(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setAutoFillBackground(true);
}

void Label::setAutoSize(Anchor anchor) {
    m_autoSize = true;
    m_anchor = anchor;
    fit();
}

// QLabel::setText is not virtual, so a call through a QLabel pointer skips the fit.
void Label::setText(const QString& text) {
    QLabel::setText(text);
    fit();
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void Label::fit() {
    if (!m_autoSize)
        return;
    const QSize wanted = sizeHint();
    QRect box = geometry();
    const int centre = box.left() + box.width() / 2;
    box.setSize(wanted);
    // With left 100 and width 50 the centre is 125; a wanted width of 80 then puts the left edge
    // at 85.
    if (m_anchor == Anchor::Centre)
        box.moveLeft(centre - wanted.width() / 2);
    setGeometry(box);
}

} // namespace rt

/*
 * Draws a caption inside an optional frame and sizes the box around it. Changes of caption,
 * alignment, frame and font all go through fit, which resizes the label to sizeHint once
 * auto-sizing is on and otherwise leaves it alone. sizeHint and paintEvent both go by the frame
 * and the width of an "x", so a fitted box has room for what is drawn. Colours live in the
 * palette, which is read at each paint.
 */
#include "rt/label.h"

#include "rt/background.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace rt {

Label::Label(QWidget* parent)
    : QFrame(parent) {
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
    fixTextColour(*this);
}

void Label::setSunkenBorder() {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    fit();
}

void Label::setBackground(const QColor& colour) {
    fillBackground(*this, colour);
}

void Label::setButtonFaceBackground() {
    // The application's palette, since the label's own had its text colour fixed in the
    // constructor.
    const QPalette desktop = QApplication::palette(this);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, desktop.color(QPalette::ButtonText));
    setPalette(p);
    fillBackground(*this, desktop.color(QPalette::Button));
}

void Label::setAutoSize(Anchor anchor) {
    m_autoSize = true;
    m_anchor = anchor;
    fit();
}

void Label::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    fit();
    update();
}

void Label::setText(const QString& text) {
    // An unchanged caption costs no refit, no repaint and no event to screen readers.
    if (text == m_text)
        return;
    m_text = text;
    fit();
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

int Label::indent() const {
    return frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0;
}

QSize Label::sizeHint() const {
    ensurePolished();
    // The text's extent is measured left-aligned: centring would round each half on its own.
    const Qt::Alignment measured = m_alignment & ~(Qt::AlignHCenter | Qt::AlignVCenter);
    const QRect extent = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), int(measured), m_text);
    // Room for the indent on the side the text keeps to, a whole "x" wide: the text then keeps
    // clear of the frame on both sides.
    const int indentRoom = frameWidth() > 0 && (m_alignment & (Qt::AlignLeft | Qt::AlignRight))
                               ? fontMetrics().horizontalAdvance(u'x')
                               : 0;
    const QMargins frame = contentsMargins();
    // A 50 pixel text with a 7 pixel "x" and a 2 pixel frame gives 50 + 7 + 4 = 61; left-aligned,
    // it is painted from 2 + 3 = 5.
    return {extent.width() + indentRoom + frame.left() + frame.right(),
            extent.height() + frame.top() + frame.bottom()};
}

void Label::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    if (m_alignment & Qt::AlignLeft)
        area.setLeft(area.left() + indent());
    else if (m_alignment & Qt::AlignRight)
        area.setRight(area.right() - indent());
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, area, int(m_alignment | Qt::TextForceLeftToRight),
                          option.palette, isEnabled(), m_text, foregroundRole());
}

void Label::fit() {
    if (!m_autoSize)
        return;
    const QSize wanted = sizeHint();
    QRect box = geometry();
    // Halved the same way here and below, so repeated fits do not drift: left 10 and width 101
    // give 60, and a wanted width of 80 puts left at 20.
    const int centre = box.left() + box.width() / 2;
    box.setSize(wanted);
    if (m_anchor == Anchor::Centre)
        box.moveLeft(centre - wanted.width() / 2);
    setGeometry(box);
}

} // namespace rt

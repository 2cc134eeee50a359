#pragma once

#include <QLineEdit>

namespace rt {

// A one-line text box with a thin sunken three-dimensional edge, 2 pixels on each side, and a
// small margin inside it, so that a box as narrow as three half-width digits shows them all: no
// rounded frame and no wide inner margins of the style.
// As in a dialog, the box selects its whole text when it gets the focus by the keyboard or with
// its window, so that typing replaces what it shows; a click places the caret.
//
// The box honours Qt::WA_InputMethodEnabled: with the attribute off it tells the desktop's input
// method that it takes no composition, so that keys reach it as typed even while an input method
// such as Mozc is on. (QLineEdit itself says that it takes composition whenever it is enabled and
// editable, and the input methods ask only that; setReadOnly and setEchoMode turn the attribute
// on again.) A composition still pending in the box is committed to it, never dropped, when the
// focus leaves the box.
class TextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent);

    // The edge's width on each side, in device-independent pixels.
    static constexpr int EdgeWidth = 2;

    // Where the shown text from offset start to end lies, scrolled as it shows, in the box's
    // coordinates: as wide as those characters and as high as the caret. A null rectangle for
    // an empty range or one outside the text.
    QRect textRect(int start, int end) const;

    // Makes the text being composed in the box, if any, part of its text, and has the input
    // method forget it. For an action that reads the box while it keeps the focus.
    void commitComposition();

    // Both of QLineEdit's ways of being asked, by event and by QInputMethod::queryFocusObject.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

protected:
    bool event(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The input method's text being composed, not yet part of the box's text.
    QString m_composition;
};

} // namespace rt

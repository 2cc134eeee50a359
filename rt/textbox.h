#pragma once

#include <QLineEdit>

namespace rt {

// A one-line text box in the look of the forms run time's: a thin sunken three-dimensional
// edge, 2 pixels on each side, and a small margin inside it, so that a box as narrow as three
// half-width digits shows them all. No rounded frame and no wide inner margins of the style.
// As in a dialog, the box selects its whole text when it gets the focus by the keyboard or with
// its window, so that typing replaces what it shows; a click places the caret.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace rt

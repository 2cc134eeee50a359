#pragma once

#include <QFrame>
#include <QString>

namespace rt {

// A label control: one line of plain text, never wrapped, in the label's font. It can draw the
// thin sunken edge, 2 pixels on each side, and fill its ground in a colour of its own;
// otherwise what lies behind it shows around the letters. Its text is in the default text
// colour (rt::DefaultTextColour) whatever the desktop's scheme, as its ground is the program's
// own, unless its ground is the desktop's button face. An auto-sized label fits its box to
// its caption whenever the caption or the font changes, keeping either its left edge or its
// horizontal centre. Screen readers read it as static text named by its caption.
//
// Its box and drawing match those of a QLabel with the same text, font, frame and alignment.
// It is not one, so that the caption has a single way in and no fit can be skipped.
class Label : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    enum class Anchor { Left, Centre };

    explicit Label(QWidget* parent);

    void setSunkenBorder();
    // Opaque ground in the given colour; without it the label is transparent.
    void setBackground(const QColor& colour);
    // Opaque ground in the desktop's button face colour, and the text in its button text colour:
    // both follow the desktop's colour scheme, as the buttons do.
    void setButtonFaceBackground();
    void setAutoSize(Anchor anchor);
    // Left and vertically centred unless told otherwise.
    void setAlignment(Qt::Alignment alignment);

    // Sets the caption and, when auto-sized, fits the label to it at once.
    void setText(const QString& text);
    const QString& text() const { return m_text; }

    // The box that fits the caption: its text extent, the indent a framed label keeps from its
    // edge, and the frame.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The indent between the frame and the text: none without a frame, otherwise half the
    // width of an "x" on the side the text is aligned to (the whole width in the fitted box).
    int indent() const;
    void fit();

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_autoSize = false;
    Anchor m_anchor = Anchor::Left;
};

} // namespace rt

#pragma once

#include <QLabel>

namespace rt {

// A label that can size itself to its caption and draw the thin sunken edge, 2 pixels on each
// side. When it resizes it keeps either its left edge or its horizontal centre.
class Label : public QLabel {
    Q_OBJECT

public:
    enum class Anchor { Left, Centre };

    explicit Label(QWidget* parent);

    void setSunkenBorder();
    // Opaque ground in the given colour; without it the label is transparent.
    void setBackground(const QColor& colour);
    void setAutoSize(Anchor anchor);

    // Sets the caption and, when auto-sized, fits the label to it at once.
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fit();

    bool m_autoSize = false;
    Anchor m_anchor = Anchor::Left;
};

} // namespace rt

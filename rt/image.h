#pragma once

#include <QImage>
#include <QWidget>

namespace rt {

// An image control without a border: it stretches its picture to its whole rectangle, whatever
// the picture's size and proportions, and never changes its own size for it. Paints nothing
// while it has no picture, so what lies behind shows through.
class Image : public QWidget {
    Q_OBJECT

public:
    explicit Image(QWidget* parent);

    // Shows the picture from the next paint on. A null image clears the control.
    void setPicture(const QImage& picture);

    // The rectangle's size in device pixels, the size at which a picture shows without any
    // further scaling.
    QSize pixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

} // namespace rt

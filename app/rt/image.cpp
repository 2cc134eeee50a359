#include "image.h"

#include <QPainter>

namespace rt {

Image::Image(QWidget* parent)
    : QWidget(parent) {}

void Image::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

QSize Image::pixelSize() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void Image::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // A picture decoded at pixelSize() is copied as it is; any other size is stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_picture, QRectF(m_picture.rect()));
}

} // namespace rt

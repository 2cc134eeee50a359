#include "rt/image.h"

#include <QPainter>

namespace rt {

Image::Image(QWidget* parent)
    : QWidget(parent) {}

void Image::setPicture(const QImage& picture) {
    m_picture = picture;
    // An opaque picture covers the whole rectangle: what lies behind need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, !picture.isNull() && !picture.hasAlphaChannel());
    update();
}

QSize Image::pixelSize() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void Image::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // A picture decoded at pixelSize() maps onto the device pixels one to one: asked to filter,
    // the painter would still resample it through its scaling on a denser screen. Any other
    // size is stretched smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_picture.size() != pixelSize());
    painter.drawImage(QRectF(rect()), m_picture, QRectF(m_picture.rect()));
}

} // namespace rt

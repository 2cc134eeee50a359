/*
 * Decodes a JPEG to the asked size without keeping its proportions; an unreadable file or header
 * gives nullopt.
 */
#include "qtpictures.h"

#include <QImageReader>

namespace rt {

std::optional<QImage> QtPictures::load(const QString& path, QSize size) {
    QImageReader reader(path, "jpeg");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead() || !reader.size().isValid())
        return std::nullopt;
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace rt

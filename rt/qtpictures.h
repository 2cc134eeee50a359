#pragma once

#include "services.h"

class QIODevice;

namespace rt {

// JPEG pictures read with libjpeg, decoded straight to the size they are shown at: libjpeg's DCT
// scaling takes the smallest scale that is not smaller than that size, and where no scale lands
// on it exactly the scaled rows are averaged onto the picture as they come, so that only a few
// rows of any file are held at a time, however large it is. Anything libjpeg reports refuses the
// file, its warnings included (a file cut short decodes with only a warning); nothing after the
// picture's end marker is read. A picture whose whole-image buffers (progressive and multi-scan
// files keep every coefficient) would pass 64 MB is refused before they are made.

// The picture that device reads, at exactly size (device pixels; not empty), or nullopt.
std::optional<QImage> decodeJpeg(QIODevice& device, QSize size);

// The JPEG file at path (a resource's path too), as decodeJpeg gives it; nullopt when it cannot
// be opened either.
std::optional<QImage> readJpeg(const QString& path, QSize size);

// The fuse's pictures, read with readJpeg.
class QtPictures final : public PictureService {
public:
    std::optional<QImage> load(const QString& path, QSize size) override;
};

} // namespace rt

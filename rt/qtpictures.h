#pragma once

#include "rt/services.h"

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

// Readers that each read on a thread of their own, decoding as decodeJpeg does. A file is
// looked at without opening it, and opened without waiting: a named pipe, a device or a
// directory in its place is refused unread. A file is decoded again only when it may have
// changed since it was last decoded at that size: when its stamp (FileStamp: identity, size and
// times) differs, or when it is the same but had not settled when last seen and the file's
// contents, as far as the decoder read them, differ. Between reads a reader keeps, for each of
// the last two files and sizes it read, that decode (the picture, or the refusal), its stamp and,
// for a stamp not settled, a digest of 32 bytes: at most two pictures of the size asked for, and
// one idle thread.
class QtPictures final : public PictureService {
public:
    std::unique_ptr<PictureReader> reader() override;
};

} // namespace rt

#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <optional>

class QCryptographicHash;
class QIODevice;

namespace rt {

// JPEG pictures read with libjpeg-turbo, decoded straight to the size they are shown at:
// libjpeg's DCT scaling takes the smallest scale that is not smaller than that size, and where
// no scale lands on it exactly the scaled rows are averaged onto the picture as they come, so
// that only a few rows of any file are held at a time, however large it is. Anything libjpeg
// reports refuses the file, its warnings included (a file cut short decodes with only a
// warning); nothing after the picture's end marker is read. A picture whose whole-image buffers
// (progressive and multi-scan files keep every coefficient) would pass 64 MB is refused before
// they are made. The decoder's buffers come from the heap, not from the calling thread's stack,
// which would keep their pages.

// The picture that device reads, at exactly size (device pixels; not empty), or nullopt.
std::optional<QImage> decodeJpeg(QIODevice& device, QSize size);

// The JPEG file at path (a resource's path too), as decodeJpeg gives it; nullopt when it cannot
// be opened either.
std::optional<QImage> readJpeg(const QString& path, QSize size);

// What decodeJpegWatched gave, and how many bytes of the device it read.
struct JpegDecode {
    enum class Outcome {
        Picture,
        Refused, // not a valid JPEG picture
        Unread,  // stopped, or the device failed: nothing is known of the file
    } outcome;
    QImage picture;
    qint64 consumed;
};

// As decodeJpeg, with every byte read also added to digest (where not null), and stopping at
// the next read once stop (where not null) is set.
JpegDecode decodeJpegWatched(QIODevice& device, QSize size, QCryptographicHash* digest,
                             const std::atomic<bool>* stop);

} // namespace rt

#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <optional>

class QCryptographicHash;
class QIODevice;

namespace rt {

// JPEG pictures read with libjpeg-turbo, decoded straight to the size they are shown at, a few
// rows at a time however large the file: libjpeg's DCT scaling takes the smallest scale not
// smaller than that size, and where none fits exactly the scaled rows are averaged onto it. A
// file is refused on anything libjpeg reports, its warnings included (a file cut short decodes
// with only a warning), and before its whole-image buffers would pass 64 MB (progressive and
// multi-scan files keep every coefficient); nothing after the picture's end marker is read. The
// decoder's buffers come from the heap, not from the calling thread's stack, which would keep
// their pages.

// The picture that device reads, at exactly size (device pixels; not empty), or nullopt.
std::optional<QImage> decodeJpeg(QIODevice& device, QSize size);

// The JPEG file at path (a resource's path too), as decodeJpeg gives it; nullopt when it cannot
// be opened either.
std::optional<QImage> readJpeg(const QString& path, QSize size);

// The JPEG picture compiled into the program as the resource at path, as decodeJpeg gives it,
// read where the resources lie in the executable. Once it is decoded, those pages are given back
// to the system (on Linux), which reads them again should they be read again: a built-in picture
// is decoded once, and its pages would stay with the program to its end.
std::optional<QImage> readBuiltInJpeg(const QString& path, QSize size);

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

// As decodeJpeg, with every byte read also added to digest (where not null), stopping at the
// next read once stop (where not null) is set, and reading no more than maxBytes of the device:
// a picture that has not ended by then is refused.
JpegDecode decodeJpegWatched(QIODevice& device, QSize size, QCryptographicHash* digest,
                             const std::atomic<bool>* stop, qint64 maxBytes);

} // namespace rt

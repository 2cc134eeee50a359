#pragma once

#include "rt/services.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Picture files for the fuse tests: valid JPEGs made on the spot, the shipped frames, and the
// hostile or odd files a player might put in their place.
namespace picturefiles {

// The bomb picture's rectangle, 1800 × 1980 twips, in pixels at scale 1.
inline constexpr QSize ShownSize(120, 132);

QImage solid(QSize size, const QColor& colour);
// Red above, blue below: shows whether a picture was stretched, cropped or moved.
QImage halves(QSize size);
// A dark blue top-left quarter on pink: tells one picture from another.
inline const QColor Pink(255, 160, 200);
QImage quarters(QSize size);
QByteArray jpeg(const QImage& image, bool progressive = false);
// quarters(size) as a baseline JPEG, encoded a row at a time: a picture of any size without
// holding it whole in memory. In CMYK, the inks are stored inverted, as Adobe's programs write
// them. Grain adds noise of up to that much to each sample, which makes the file as costly to
// decode as a photo of its size.
enum class Inks { Rgb, Cmyk };
QByteArray streamedJpeg(QSize size, Inks inks = Inks::Rgb, int grain = 0);
// Whether picture shows quarters() stretched to its size.
bool showsQuarters(const QImage& picture);
// Colours alike within tolerance on each channel, as a JPEG's decode keeps them.
bool near(const QColor& a, const QColor& b, int tolerance = 32);

QByteArray contents(const QString& path);
bool write(const QString& path, const QByteArray& data);
// A file of assets/, as shipped.
QByteArray shipped(const char* name);
// A JPEG whose frame header (baseline or progressive) claims another size than its data holds.
QByteArray claiming(QByteArray jpeg, QSize size);

// The answer of one read of a picture reader, waited for on the event loop.
struct Answered {
    bool came = false; // within 30 s
    std::optional<QImage> picture;
};
Answered readThrough(rt::PictureReader& reader, const QString& path, QSize size);

// The process's peak resident memory so far, in kB, since its last exec.
long peakResidentKb();

// Mean difference of two pictures of the same size, per pixel and channel (0..255).
double meanDifference(const QImage& a, const QImage& b);

} // namespace picturefiles

/*
 * Makes test pictures, turns them into JPEG bytes, moves bytes to and from files, and judges what
 * comes back from a picture reader. The encoders return plain byte arrays, which can go through
 * claiming() to alter the stated size and through write() to reach the disk. quarters() and
 * streamedJpeg() draw the same pattern, which showsQuarters() recognises by its colours, with a
 * tolerance for JPEG loss.
 */
#include "tests/support/picturefiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace picturefiles {

QImage solid(QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage halves(QSize size) {
    QImage image = solid(size, Qt::blue);
    // The temporary painter is gone at the end of this statement, so nothing is still painting on
    // the image when it is returned.
    QPainter(&image).fillRect(0, 0, size.width(), size.height() / 2, Qt::red);
    return image;
}

QImage quarters(QSize size) {
    QImage image = solid(size, Pink);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::darkBlue);
    return image;
}

QByteArray streamedJpeg(QSize size, Inks inks, int grain) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    // The library allocates this buffer and replaces it as the data grows; out and length are
    // final only after jpeg_finish_compress().
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    const int channels = inks == Inks::Cmyk ? 4 : 3;
    info.input_components = channels;
    info.in_color_space = inks == Inks::Cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so it has to be set before this call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    const QColor blue(Qt::darkBlue);
    std::vector<JSAMPLE> row(std::size_t(size.width()) * channels);
    // A fixed sequence, the same in every run.
    quint32 noise = 1;
    const auto grained = [&](int value) {
        if (grain == 0)
            return JSAMPLE(value);
        // The top byte of the sequence is folded into -grain..grain. With grain 10, the first step
        // gives 60, 60 % 21 is 18, and the sample moves by +8; the clamp keeps a channel already
        // at 255 from wrapping round.
        noise = noise * 1664525u + 1013904223u;
        return JSAMPLE(std::clamp(value + int(noise >> 24) % (2 * grain + 1) - grain, 0, 255));
    };
    while (info.next_scanline < info.image_height) {
        const bool top = info.next_scanline < info.image_height / 2;
        for (int x = 0; x < size.width(); ++x) {
            const QColor& c = top && x < size.width() / 2 ? blue : Pink;
            // Inverted cyan, magenta and yellow are red, green and blue; no black ink.
            JSAMPLE* p = &row[std::size_t(x) * channels];
            p[0] = grained(c.red());
            p[1] = grained(c.green());
            p[2] = grained(c.blue());
            if (channels == 4)
                p[3] = 255;
        }
        JSAMPROW rows[1] = {row.data()};
        // This also advances next_scanline, which ends the loop and tells the top half from the
        // bottom.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The byte array takes its own copy, because destroying the compressor leaves the buffer to
    // the caller to free.
    QByteArray data(reinterpret_cast<const char*>(out), qsizetype(length));
    std::free(out);
    return data;
}

bool showsQuarters(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    // Samples the centre of each quarter, away from the edges that scaling blurs: (30, 33), (90,
    // 33), (30, 99) and (90, 99) for 120 × 132.
    return near(picture.pixelColor(w / 4, h / 4), Qt::darkBlue) &&
           near(picture.pixelColor(w * 3 / 4, h / 4), Pink) &&
           near(picture.pixelColor(w / 4, h * 3 / 4), Pink) &&
           near(picture.pixelColor(w * 3 / 4, h * 3 / 4), Pink);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray jpeg(const QImage& image, bool progressive) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return data;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray shipped(const char* name) {
    return contents(QStringLiteral(QUIBBET_SOURCE_DIR "/assets/") + QLatin1String(name));
}

QByteArray claiming(QByteArray jpeg, QSize size) {
    // The frame header: marker, length (2), precision (1), height (2), width (2).
    qsizetype frame = jpeg.indexOf(QByteArrayView("\xFF\xC0", 2));
    if (frame < 0)
        frame = jpeg.indexOf(QByteArrayView("\xFF\xC2", 2));
    if (frame < 0)
        return {};
    // Both sizes are stored high byte first: a width of 300 becomes 01 2C. Each has two bytes, so
    // 65535 is the largest that fits.
    jpeg[frame + 5] = char(size.height() >> 8);
    jpeg[frame + 6] = char(size.height() & 0xFF);
    jpeg[frame + 7] = char(size.width() >> 8);
    jpeg[frame + 8] = char(size.width() & 0xFF);
    return jpeg;
}

Answered readThrough(rt::PictureReader& reader, const QString& path, QSize size) {
    // Shared with the answer, which may come after a wait that gave up.
    auto answered = std::make_shared<Answered>();
    reader.read(path, size, [answered](std::optional<QImage> picture) {
        answered->came = true;
        answered->picture = std::move(picture);
    });
    // On a timeout the result has came false; a reader that answered without a picture gives came
    // true and an empty picture.
    return QTest::qWaitFor([&] { return answered->came; }, 30000) ? *answered : Answered();
}

// VmHWM rather than getrusage's ru_maxrss, which keeps the peak of what the process ran before
// its exec too: a program that a large test starts would report the test's peak.
long peakResidentKb() {
    long kb = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // Lines that do not match leave kb at -1, so the loop stops at the first one that does.
        while (kb < 0 && std::fgets(line, sizeof line, status))
            std::sscanf(line, "VmHWM: %ld", &kb);
        std::fclose(status);
    }
    if (kb < 0)
        qFatal("no VmHWM in /proc/self/status");
    return kb;
}

double meanDifference(const QImage& a, const QImage& b) {
    // The largest possible difference, so pictures that cannot be compared never pass as alike.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // One known format lets the rows below be read as QRgb values, whatever formats came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Needs 64 bits: a pixel can add 765, so about 2.8 million opposite pixels would overflow 32.
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return double(sum) / (double(x.width()) * x.height() * 3);
}

} // namespace picturefiles

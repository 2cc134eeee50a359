#include "rt/pictures/jpeg.h"

#include "rt/pictures/residentpages.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QResource>
#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <limits>
#include <memory>

#ifndef JCS_ALPHA_EXTENSIONS
#error "the picture decoder needs libjpeg-turbo's colour space extensions"
#endif

namespace rt {

namespace {

// The most that a picture's whole-image buffers may take.
constexpr long AllocationLimit = 64L * 1024 * 1024;

// libjpeg reports errors by calling back and never returning; the only way out of its C frames
// is longjmp, so nothing here that longjmp may skip holds a destructor: buffers come from
// libjpeg's own pools, which jpeg_destroy_decompress frees.
struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf refused{};
    QIODevice* device = nullptr;
    // What every byte read passes through, where asked for; a set stop ends the decode at the
    // next read.
    QCryptographicHash* digest = nullptr;
    const std::atomic<bool>* stop = nullptr;
    qint64 consumed = 0;
    qint64 maxBytes = 0;
    bool unread = false; // stopped, or the device failed: nothing known of the file
    JOCTET chunk[16 * 1024];
};

// QImage::Format_RGB32's words, opaque, in the byte order of this machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE Rgb32 = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE Rgb32 = JCS_EXT_ARGB;
#endif

Decoder& decoderOf(j_common_ptr info) {
    return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void refuse(j_common_ptr info) {
    std::longjmp(decoderOf(info).refused, 1);
}

// Level -1 is a warning: damaged data that libjpeg would paper over. Trace messages are dropped.
void onMessage(j_common_ptr info, int level) {
    if (level < 0)
        refuse(info);
}

void printNothing(j_common_ptr) {}

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

// A device that ends before the picture does is a file cut short.
boolean fillSource(j_decompress_ptr info) {
    Decoder& d = decoderOf(reinterpret_cast<j_common_ptr>(info));
    // Past maxBytes the device is taken to end: the picture is refused as one cut short.
    const qint64 room = std::min<qint64>(d.maxBytes - d.consumed, sizeof d.chunk);
    qint64 got = 0;
    if (d.stop && d.stop->load(std::memory_order_relaxed))
        got = -1;
    else if (room > 0)
        got = d.device->read(reinterpret_cast<char*>(d.chunk), room);
    if (got < 0)
        d.unread = true;
    if (got <= 0)
        refuse(reinterpret_cast<j_common_ptr>(info));
    if (d.digest)
        d.digest->addData(QByteArrayView(reinterpret_cast<const char*>(d.chunk), got));
    d.consumed += got;
    d.source.next_input_byte = d.chunk;
    d.source.bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        fillSource(info);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
    }
}

// libjpeg-turbo can convert CMYK and YCCK only to CMYK; such files are written by Adobe's
// programs with the inks inverted, as Qt's own reader assumes too.
void cmykToRgb32(JSAMPROW row, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x) {
        JSAMPLE* p = row + 4 * x;
        const int k = p[3];
        const QRgb rgb = qRgb(k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
        std::memcpy(p, &rgb, 4);
    }
}

// The scaled rows, stretched to the image: each image pixel is the average of the rows and
// columns of the scaled picture that fall on it, or of the nearest one where the picture is
// smaller than the image. Rows arrive in order, one at a time.
void stretch(jpeg_decompress_struct& info, QImage& image, bool cmyk) {
    const JDIMENSION sw = info.output_width, sh = info.output_height;
    const int w = image.width(), h = image.height();
    auto* pool = info.mem;
    const auto common = reinterpret_cast<j_common_ptr>(&info);
    JSAMPARRAY row = pool->alloc_sarray(common, JPOOL_IMAGE, sw * 4, 1);
    // A giant's 1/8 scale averaged onto a few pixels sums tens of millions of samples each.
    auto* sums =
        static_cast<quint64*>(pool->alloc_large(common, JPOOL_IMAGE, 3 * w * sizeof(quint64)));
    auto* columns = static_cast<JDIMENSION*>(
        pool->alloc_small(common, JPOOL_IMAGE, (w + 1) * sizeof(JDIMENSION)));
    const auto span = [](qint64 at, qint64 picture, qint64 image) {
        return JDIMENSION(at * picture / image);
    };
    for (int x = 0; x <= w; ++x)
        columns[x] = span(x, sw, w);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();

    JDIMENSION read = 0; // rows of the picture read so far; row[0] holds the last
    for (int y = 0; y < h; ++y) {
        const JDIMENSION top = span(y, sh, h);
        const JDIMENSION bottom = std::max(top + 1, span(y + 1, sh, h));
        std::fill(sums, sums + 3 * w, quint64(0));
        for (JDIMENSION at = top; at < bottom; ++at) {
            if (at >= read) {
                jpeg_read_scanlines(&info, row, 1);
                if (cmyk)
                    cmykToRgb32(row[0], sw);
                ++read;
            }
            const auto* pixels = reinterpret_cast<const QRgb*>(row[0]);
            for (int x = 0; x < w; ++x) {
                const JDIMENSION end = std::max(columns[x] + 1, columns[x + 1]);
                for (JDIMENSION from = columns[x]; from < end; ++from) {
                    sums[3 * x] += qRed(pixels[from]);
                    sums[3 * x + 1] += qGreen(pixels[from]);
                    sums[3 * x + 2] += qBlue(pixels[from]);
                }
            }
        }
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < w; ++x) {
            const quint64 n = quint64(bottom - top) * std::max(1u, columns[x + 1] - columns[x]);
            out[x] = qRgb((sums[3 * x] + n / 2) / n, (sums[3 * x + 1] + n / 2) / n,
                          (sums[3 * x + 2] + n / 2) / n);
        }
    }
}

bool decode(Decoder& d, QImage& image) {
    jpeg_decompress_struct& info = d.info;
    if (setjmp(d.refused))
        return false;
    jpeg_create_decompress(&info);
    // Whole-image buffers past this would need a backing store, which there is none of: libjpeg
    // refuses the file instead.
    info.mem->max_memory_to_use = AllocationLimit;
    info.src = &d.source;
    jpeg_read_header(&info, TRUE);

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : Rgb32;
    // The smallest DCT scaling that is not smaller than the image on either side.
    const auto w = JDIMENSION(image.width()), h = JDIMENSION(image.height());
    for (info.scale_num = 1, info.scale_denom = 8;; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if ((info.output_width >= w && info.output_height >= h) || info.scale_num == 8)
            break;
    }
    jpeg_start_decompress(&info);
    if (!cmyk && info.output_width == w && info.output_height == h) {
        uchar* const bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        while (info.output_scanline < h) {
            JSAMPROW rows[16];
            const JDIMENSION count = std::min<JDIMENSION>(16, h - info.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = bits + (info.output_scanline + i) * stride;
            jpeg_read_scanlines(&info, rows, count);
        }
    } else {
        stretch(info, image, cmyk);
    }
    // Reads on to the end marker, which a file cut after its last row lacks.
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

JpegDecode decodeJpegWatched(QIODevice& device, QSize size, QCryptographicHash* digest,
                             const std::atomic<bool>* stop, qint64 maxBytes) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {JpegDecode::Outcome::Refused, {}, 0};
    // Off the stack, whose pages a reader's thread would keep for good; the read buffer is left
    // as it is.
    const std::unique_ptr<Decoder> decoder(new Decoder);
    Decoder& d = *decoder;
    d.device = &device;
    d.digest = digest;
    d.stop = stop;
    d.maxBytes = maxBytes;
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = refuse;
    d.errors.emit_message = onMessage;
    d.errors.output_message = printNothing;
    d.info.client_data = &d;
    d.source.init_source = startSource;
    d.source.fill_input_buffer = fillSource;
    d.source.skip_input_data = skipSource;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = endSource;
    const bool decoded = decode(d, image);
    jpeg_destroy_decompress(&d.info);
    if (decoded)
        return {JpegDecode::Outcome::Picture, image, d.consumed};
    return {d.unread ? JpegDecode::Outcome::Unread : JpegDecode::Outcome::Refused, {}, d.consumed};
}

std::optional<QImage> decodeJpeg(QIODevice& device, QSize size) {
    const JpegDecode decoded =
        decodeJpegWatched(device, size, nullptr, nullptr, std::numeric_limits<qint64>::max());
    if (decoded.outcome != JpegDecode::Outcome::Picture)
        return std::nullopt;
    return decoded.picture;
}

std::optional<QImage> readJpeg(const QString& path, QSize size) {
    QFile file(path);
    if (size.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return decodeJpeg(file, size);
}

std::optional<QImage> readBuiltInJpeg(const QString& path, QSize size) {
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return readJpeg(path, size);
    if (size.isEmpty())
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(resource.data());
    const auto bytes = qsizetype(resource.size());
    QByteArray contents = QByteArray::fromRawData(data, bytes);
    QBuffer device(&contents);
    device.open(QIODevice::ReadOnly);
    std::optional<QImage> picture = decodeJpeg(device, size);
    releasePages(data, bytes);
    return picture;
}

} // namespace rt

#include "rt/qtpictures.h"

#include "rt/regularfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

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
    const qint64 got = d.stop && d.stop->load(std::memory_order_relaxed)
                           ? -1
                           : d.device->read(reinterpret_cast<char*>(d.chunk), sizeof d.chunk);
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

// What a decode gave, and how many bytes of the device it read.
struct Decoded {
    enum class Outcome { Picture, Refused, Unread } outcome;
    QImage picture;
    qint64 consumed;
};

Decoded decodeFrom(QIODevice& device, QSize size, QCryptographicHash* digest = nullptr,
                   const std::atomic<bool>* stop = nullptr) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {Decoded::Outcome::Refused, {}, 0};
    // Off the stack, whose pages a reader's thread would keep for good; the read buffer is left
    // as it is.
    const std::unique_ptr<Decoder> decoder(new Decoder);
    Decoder& d = *decoder;
    d.device = &device;
    d.digest = digest;
    d.stop = stop;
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
        return {Decoded::Outcome::Picture, image, d.consumed};
    return {d.unread ? Decoded::Outcome::Unread : Decoded::Outcome::Refused, {}, d.consumed};
}

// The fuse's two pictures.
constexpr std::size_t KeptPictures = 2;

class QtPictureReader final : public PictureReader {
public:
    QtPictureReader();
    ~QtPictureReader() override;
    void read(const QString& path, QSize size, Answer onAnswer) override;

private:
    struct Request {
        QString path;
        QSize size;
        Answer onAnswer;
    };
    // The decode of one version of a file at one size: its picture, or nullopt for a file
    // refused. A stamp that was not yet settled when it was seen is trusted only once the file's
    // contents are found to be the same: as far as the decoder read them (length bytes), their
    // digest is kept.
    struct Kept {
        QString path;
        QSize size;
        FileStamp stamp;
        qint64 seenAt;
        qint64 length;
        QByteArray digest;
        std::optional<QImage> picture;
    };

    // The worker: answers each request as it comes, until the reader goes.
    void work();
    std::optional<QImage> pictureOf(const QString& path, QSize size);
    bool sameContents(QIODevice& file, const Kept& kept);
    void answer(Answer onAnswer, std::optional<QImage> picture);

    // Answers are queued calls on it, on the GUI thread; those still queued go with it.
    QObject m_answers;
    std::atomic<bool> m_closing = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex: the request that waits for the worker.
    std::optional<Request> m_waiting;
    // The worker's alone, most recently read first; at most KeptPictures.
    std::list<Kept> m_kept;
    // A plain thread, with no event loop of its own to set up. Declared last: it has ended
    // before anything it uses goes.
    std::thread m_worker;
};

QtPictureReader::QtPictureReader()
    : m_worker([this] { work(); }) {}

QtPictureReader::~QtPictureReader() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void QtPictureReader::read(const QString& path, QSize size, Answer onAnswer) {
    std::optional<Request> overtaken;
    {
        std::lock_guard lock(m_mutex);
        overtaken.swap(m_waiting);
        m_waiting = Request{path, size, std::move(onAnswer)};
    }
    m_wake.notify_one();
    // The worker is still busy with an earlier request, on a slow disk or a large picture:
    // only the newest request waits for it.
    if (overtaken)
        answer(std::move(overtaken->onAnswer), std::nullopt);
}

void QtPictureReader::work() {
    for (;;) {
        std::optional<Request> request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_waiting || m_closing; });
            if (m_closing)
                return;
            request.swap(m_waiting);
        }
        std::optional<QImage> picture = pictureOf(request->path, request->size);
        if (!m_closing)
            answer(std::move(request->onAnswer), std::move(picture));
    }
}

std::optional<QImage> QtPictureReader::pictureOf(const QString& path, QSize size) {
    // Taken before the file is looked at: any write after the look is later than this.
    const qint64 now = fileClockNow();
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [&](const Kept& k) { return k.path == path && k.size == size; });
    const bool known = kept != m_kept.end();

    const std::optional<FileStamp> seen = stampOf(path);
    if (known && seen == kept->stamp && kept->stamp.settledBy(kept->seenAt)) {
        m_kept.splice(m_kept.begin(), m_kept, kept);
        return kept->picture;
    }
    RegularFile file;
    if (!seen || !file.open(path)) {
        if (known)
            m_kept.erase(kept);
        return std::nullopt;
    }
    if (known && file.stamp() == kept->stamp && sameContents(file.device(), *kept)) {
        kept->seenAt = now;
        m_kept.splice(m_kept.begin(), m_kept, kept);
        return kept->picture;
    }
    if (known)
        m_kept.erase(kept);

    const bool settled = file.stamp().settledBy(now);
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    if (!file.device().seek(0))
        return std::nullopt;
    const Decoded decoded =
        decodeFrom(file.device(), size, settled ? nullptr : &digest, &m_closing);
    if (decoded.outcome == Decoded::Outcome::Unread)
        return std::nullopt;
    std::optional<QImage> picture;
    if (decoded.outcome == Decoded::Outcome::Picture)
        picture = decoded.picture;
    m_kept.push_front({path, size, file.stamp(), now, decoded.consumed,
                       settled ? QByteArray() : digest.result(), picture});
    if (m_kept.size() > KeptPictures)
        m_kept.pop_back();
    return picture;
}

bool QtPictureReader::sameContents(QIODevice& file, const Kept& kept) {
    if (kept.digest.isEmpty())
        return false;
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    QByteArray chunk(16 * 1024, Qt::Uninitialized);
    for (qint64 left = kept.length; left > 0;) {
        const qint64 got =
            m_closing ? -1 : file.read(chunk.data(), std::min<qint64>(left, chunk.size()));
        if (got <= 0)
            return false;
        digest.addData(QByteArrayView(chunk.constData(), got));
        left -= got;
    }
    return digest.result() == kept.digest;
}

void QtPictureReader::answer(Answer onAnswer, std::optional<QImage> picture) {
    // Moved, so that the worker holds no share of the picture once it is on its way.
    QMetaObject::invokeMethod(
        &m_answers,
        [onAnswer = std::move(onAnswer), picture = std::move(picture)] { onAnswer(picture); },
        Qt::QueuedConnection);
}

} // namespace

std::optional<QImage> decodeJpeg(QIODevice& device, QSize size) {
    Decoded decoded = decodeFrom(device, size);
    if (decoded.outcome != Decoded::Outcome::Picture)
        return std::nullopt;
    return decoded.picture;
}

std::optional<QImage> readJpeg(const QString& path, QSize size) {
    QFile file(path);
    if (size.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return decodeJpeg(file, size);
}

std::unique_ptr<PictureReader> QtPictures::reader() {
    return std::make_unique<QtPictureReader>();
}

} // namespace rt

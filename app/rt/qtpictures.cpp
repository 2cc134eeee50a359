#include "qtpictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>

namespace rt {

namespace {

// A truncated or damaged JPEG still decodes, to a partly grey picture; the only sign is the
// warning that Qt's JPEG handler passes on from libjpeg. While one of these is alive, every
// message is swallowed and counted instead of being printed.
class DecoderWarnings {
public:
    DecoderWarnings()
        : m_previous(qInstallMessageHandler(&DecoderWarnings::count)) {
        s_count = 0;
    }
    ~DecoderWarnings() { qInstallMessageHandler(m_previous); }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    bool any() const { return s_count != 0; }

private:
    static void count(QtMsgType, const QMessageLogContext&, const QString&) { ++s_count; }

    static inline int s_count = 0;
    QtMessageHandler m_previous;
};

// Entropy-coded data never holds FF D9 (an FF there is always stuffed), so a file cut short
// lacks it at its end. A few bytes of padding after it are tolerated, as some writers add them.
bool hasEndOfImage(const QByteArray& data) {
    constexpr qsizetype Padding = 64;
    const qsizetype at = data.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    return at >= 0 && data.size() - (at + 2) <= Padding;
}

bool sane(QSize declared) {
    return declared.isValid() && !declared.isEmpty() && declared.width() <= QtPictures::MaxSide &&
           declared.height() <= QtPictures::MaxSide &&
           qint64(declared.width()) * declared.height() <= QtPictures::MaxPixels;
}

} // namespace

std::optional<QImage> QtPictures::load(const QString& path, QSize size) {
    if (size.isEmpty())
        return std::nullopt;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read one byte past the limit, so that a device without a size cannot make this endless.
    // A file's own size bounds the read too: asked for more, Qt sets aside the whole amount.
    const qint64 wanted = file.isSequential() ? MaxFileBytes + 1
                                              : std::min<qint64>(file.size() + 1, MaxFileBytes + 1);
    QByteArray data = file.read(wanted);
    if (data.size() > MaxFileBytes || !hasEndOfImage(data))
        return std::nullopt;

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    reader.setAutoDetectImageFormat(false);
    reader.setFormat("jpeg");
    reader.setDevice(&buffer);
    reader.setAllocationLimit(AllocationLimitMb);

    DecoderWarnings warnings;
    if (!reader.canRead() || !sane(reader.size()) || warnings.any())
        return std::nullopt;
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (warnings.any() || image.isNull() || image.size() != size)
        return std::nullopt;
    return image;
}

} // namespace rt

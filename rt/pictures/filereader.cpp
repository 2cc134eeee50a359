#include "rt/pictures/filereader.h"

#include "rt/pictures/jpeg.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <algorithm>

namespace rt {

namespace {

// The fuse's two pictures.
constexpr std::size_t KeptPictures = 2;

} // namespace

PictureFileReader::PictureFileReader()
    : m_worker([this] { work(); }) {}

PictureFileReader::~PictureFileReader() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void PictureFileReader::read(const QString& path, QSize size, Answer onAnswer) {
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

void PictureFileReader::work() {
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

std::optional<QImage> PictureFileReader::pictureOf(const QString& path, QSize size) {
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
    if (!seen || seen->size > MaxFileBytes || !file.open(path) ||
        file.stamp().size > MaxFileBytes) {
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
    const JpegDecode decoded = decodeJpegWatched(file.device(), size, settled ? nullptr : &digest,
                                                 &m_closing, MaxFileBytes);
    if (decoded.outcome == JpegDecode::Outcome::Unread)
        return std::nullopt;
    std::optional<QImage> picture;
    if (decoded.outcome == JpegDecode::Outcome::Picture)
        picture = decoded.picture;
    m_kept.push_front({path, size, file.stamp(), now, decoded.consumed,
                       settled ? QByteArray() : digest.result(), picture});
    if (m_kept.size() > KeptPictures)
        m_kept.pop_back();
    return picture;
}

bool PictureFileReader::sameContents(QIODevice& file, const Kept& kept) {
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

void PictureFileReader::answer(Answer onAnswer, std::optional<QImage> picture) {
    // Moved, so that the worker holds no share of the picture once it is on its way.
    QMetaObject::invokeMethod(
        &m_answers,
        [onAnswer = std::move(onAnswer), picture = std::move(picture)] { onAnswer(picture); },
        Qt::QueuedConnection);
}

} // namespace rt

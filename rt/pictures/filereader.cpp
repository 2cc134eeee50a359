#include "rt/pictures/filereader.h"

#include "rt/pictures/filestamp.h"
#include "rt/pictures/jpeg.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace rt {

namespace {

// The fuse's two pictures.
constexpr std::size_t KeptPictures = 2;

} // namespace

// The thread and all it uses. The reader and the thread each hold a share of it, so that a
// thread left inside a read that never returns (a dead network share) keeps what it uses for as
// long as it runs, and frees it when it ends; at the program's end it is still reached from
// that thread's stack, and so not a leak.
struct PictureFileReader::Worker {
    struct Request {
        quint64 serial;
        QString path;
        QSize size;
    };
    // A cache entry: one version of a file decoded at one size (picture nullopt: refused). Where
    // the stamp had not settled when seen, digest holds that of the length bytes the decoder
    // read, and the entry is trusted only once the file's bytes are found to match it.
    struct Kept {
        QString path;
        QSize size;
        FileStamp stamp;
        qint64 seenAt;
        qint64 length;
        QByteArray digest;
        std::optional<QImage> picture;
    };

    // Answers each request as it comes, until the reader goes.
    void run();
    std::optional<QImage> pictureOf(const QString& path, QSize size);
    bool sameContents(QIODevice& file, const Kept& kept);

    std::mutex mutex;
    std::condition_variable wake;
    // Set, under mutex, once the reader goes; a decode under way stops at its next read.
    std::atomic<bool> closing = false;
    // Guarded by mutex: the request that waits for the thread; whether the thread is answering
    // one; the reader to answer, null once it has gone.
    std::optional<Request> waiting;
    bool busy = false;
    PictureFileReader* reader = nullptr;
    // The cache, the thread's alone, most recently read first; at most KeptPictures entries.
    std::list<Kept> kept;
    // A plain thread, with no event loop of its own to set up.
    std::thread thread;
};

PictureFileReader::PictureFileReader()
    : m_worker(std::make_shared<Worker>()) {
    m_worker->reader = this;
    m_worker->thread = std::thread([worker = m_worker] { worker->run(); });
}

PictureFileReader::~PictureFileReader() {
    bool busy = false;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->closing = true;
        m_worker->reader = nullptr;
        m_worker->waiting.reset();
        busy = m_worker->busy;
    }
    m_worker->wake.notify_one();
    // An idle thread ends at once. A busy one may be held by the file system for any time, or
    // for good: it goes on alone, and the process may end before it does.
    if (busy)
        m_worker->thread.detach();
    else
        m_worker->thread.join();
}

void PictureFileReader::read(const QString& path, QSize size, Answer onAnswer) {
    const quint64 serial = ++m_serial;
    m_due.emplace(serial, std::move(onAnswer));
    std::optional<Worker::Request> overtaken;
    {
        std::lock_guard lock(m_worker->mutex);
        overtaken.swap(m_worker->waiting);
        m_worker->waiting = Worker::Request{serial, path, size};
    }
    m_worker->wake.notify_one();
    // The thread is still busy with an earlier request, on a slow disk or a large picture: only
    // the newest request waits for it.
    if (overtaken) {
        QMetaObject::invokeMethod(
            &m_answers, [this, serial = overtaken->serial] { deliver(serial, std::nullopt); },
            Qt::QueuedConnection);
    }
}

void PictureFileReader::deliver(quint64 serial, std::optional<QImage> picture) {
    const auto due = m_due.find(serial);
    if (due == m_due.end())
        return;
    const Answer onAnswer = std::move(due->second);
    m_due.erase(due);
    onAnswer(std::move(picture));
}

void PictureFileReader::Worker::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return waiting || closing; });
        if (closing)
            return;
        Request request = std::move(*waiting);
        waiting.reset();
        busy = true;
        lock.unlock();
        std::optional<QImage> picture = pictureOf(request.path, request.size);
        lock.lock();
        busy = false;
        // Posted under the lock, so that the reader cannot go between the look and the post.
        // Moved, so that the thread holds no share of the picture once it is on its way.
        if (PictureFileReader* answered = reader) {
            QMetaObject::invokeMethod(
                &answered->m_answers,
                [answered, serial = request.serial, picture = std::move(picture)]() mutable {
                    answered->deliver(serial, std::move(picture));
                },
                Qt::QueuedConnection);
        }
    }
}

std::optional<QImage> PictureFileReader::Worker::pictureOf(const QString& path, QSize size) {
    // Taken before the file is looked at: any write after the look is later than this.
    const qint64 now = fileClockNow();
    auto known = std::find_if(kept.begin(), kept.end(),
                              [&](const Kept& k) { return k.path == path && k.size == size; });
    const auto forget = [&] {
        if (known != kept.end())
            kept.erase(known);
    };

    const std::optional<FileStamp> seen = stampOf(path);
    if (known != kept.end() && seen == known->stamp && known->stamp.settledBy(known->seenAt)) {
        kept.splice(kept.begin(), kept, known);
        return known->picture;
    }
    RegularFile file;
    if (!seen || seen->size > MaxFileBytes || !file.open(path) ||
        file.stamp().size > MaxFileBytes) {
        forget();
        return std::nullopt;
    }
    if (known != kept.end() && file.stamp() == known->stamp &&
        sameContents(file.device(), *known)) {
        known->seenAt = now;
        kept.splice(kept.begin(), kept, known);
        return known->picture;
    }
    forget();

    const bool settled = file.stamp().settledBy(now);
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    if (!file.device().seek(0))
        return std::nullopt;
    const JpegDecode decoded =
        decodeJpegWatched(file.device(), size, settled ? nullptr : &digest, &closing, MaxFileBytes);
    if (decoded.outcome == JpegDecode::Outcome::Unread)
        return std::nullopt;
    std::optional<QImage> picture;
    if (decoded.outcome == JpegDecode::Outcome::Picture)
        picture = decoded.picture;
    kept.push_front({path, size, file.stamp(), now, decoded.consumed,
                     settled ? QByteArray() : digest.result(), picture});
    if (kept.size() > KeptPictures)
        kept.pop_back();
    return picture;
}

bool PictureFileReader::Worker::sameContents(QIODevice& file, const Kept& entry) {
    if (entry.digest.isEmpty())
        return false;
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    QByteArray chunk(16 * 1024, Qt::Uninitialized);
    for (qint64 left = entry.length; left > 0;) {
        const qint64 got =
            closing ? -1 : file.read(chunk.data(), std::min<qint64>(left, chunk.size()));
        if (got <= 0)
            return false;
        digest.addData(QByteArrayView(chunk.constData(), got));
        left -= got;
    }
    return digest.result() == entry.digest;
}

} // namespace rt

#pragma once

#include "rt/pictures/filestamp.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

class QIODevice;

namespace rt {

// Reads JPEG files on a thread of its own, decoded as decodeJpeg does (rt/pictures/jpeg.h), with
// a cache of its last two decodes (file and size): a file is decoded again only when its
// FileStamp, or while that stamp has not settled a digest of its contents, shows it may have
// changed. An unchanged file costs one stat a read; a named pipe, a device or a directory in a
// file's place is refused unread, and so is a file larger than MaxFileBytes. Holds at most two
// pictures and one idle thread. The design is in docs/pictures.md.
class PictureFileReader final {
public:
    // The largest file read, 64 MiB: past the largest photos that cameras and phones write
    // (those of 100 and 200 megapixels take a few tens of MB), and as much as the decoder lets
    // a picture's whole-image buffers take. A larger file, a sparse one of any size among
    // them, is refused by its size before it is opened; a file whose contents outrun the size
    // it showed (one still growing, or one of a file system that cannot tell) is refused once
    // this much of it has been read.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // The picture, or nullopt for a file missing, not regular, larger than MaxFileBytes,
    // unreadable or not a valid JPEG picture, or for a read overtaken by a later one before it
    // began.
    using Answer = std::function<void(std::optional<QImage>)>;

    PictureFileReader();
    // Stops a decode under way and joins the thread; no answer runs after this.
    ~PictureFileReader();
    PictureFileReader(const PictureFileReader&) = delete;
    PictureFileReader& operator=(const PictureFileReader&) = delete;

    // Asks for the picture that the file at path holds at the time of the read, at size (device
    // pixels; not empty). Returns at once; onAnswer runs once, later, on the thread that made
    // the reader, unless the reader goes first. A request that comes while an earlier one
    // waits takes its place, and the earlier one is answered with nothing.
    void read(const QString& path, QSize size, Answer onAnswer);

private:
    struct Request {
        QString path;
        QSize size;
        Answer onAnswer;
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
    // The cache, the worker's alone, most recently read first; at most KeptPictures entries.
    std::list<Kept> m_kept;
    // A plain thread, with no event loop of its own to set up. Declared last: it has ended
    // before anything it uses goes.
    std::thread m_worker;
};

} // namespace rt

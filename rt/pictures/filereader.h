#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>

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
    // Returns at once, whatever the thread is doing: no answer runs after this, and every
    // answer still due goes, on this thread. An idle thread is joined; one that is inside a
    // read or a decode is left to end by itself, which it does once the call it waits in
    // returns, touching nothing of the reader's but what it shares with it, and answering
    // nothing. The program's end need not wait for it.
    ~PictureFileReader();
    PictureFileReader(const PictureFileReader&) = delete;
    PictureFileReader& operator=(const PictureFileReader&) = delete;

    // Asks for the picture that the file at path holds at the time of the read, at size (device
    // pixels; not empty). Returns at once; onAnswer runs once, later, on the thread that made
    // the reader, unless the reader goes first, and only that thread holds it. A request that
    // comes while an earlier one waits takes its place, and the earlier one is answered with
    // nothing.
    void read(const QString& path, QSize size, Answer onAnswer);

    // What the reader shares with its thread (filereader.cpp).
    struct Worker;

private:
    // Runs the answer due for the request of that serial number, if it is still due.
    void deliver(quint64 serial, std::optional<QImage> picture);

    // Answers are queued calls on it, on the reader's thread; those still queued go with it.
    QObject m_answers;
    // The answers due, by their requests' serial numbers; this thread's alone.
    std::map<quint64, Answer> m_due;
    quint64 m_serial = 0;
    // Shared with the thread, which may outlive the reader.
    std::shared_ptr<Worker> m_worker;
};

} // namespace rt

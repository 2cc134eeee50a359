#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

// The stamp and the opening are written once per platform: filestamp_unix.cpp (stat, open) and
// filestamp_win.cpp (a handle's file information).
namespace rt {

// What tells one version of a file from another without reading it: which file it is (device
// and inode; volume and file index on Windows), its size, and the times of its last write and
// of its last change of any kind, in nanoseconds since 1970 on the file system's clock. Setting
// the write time back (touch -r) still moves the change time on; only a write that lands within
// the granularity of that clock can leave the stamp as it was (see settledBy).
struct FileStamp {
    quint64 volume = 0;
    quint64 file = 0;
    qint64 size = 0;
    qint64 written = 0;
    qint64 changed = 0;

    bool operator==(const FileStamp&) const = default;

    // Whether no later write can leave this stamp as it is: the file's times lie before the
    // moment (fileClockNow(), taken before the stamp was) at which it was seen so by more than
    // the granularity of the file system's times, so that a later write takes a later time.
    bool settledBy(qint64 seenAt) const;
};

// Now, on the clock that file times are taken from.
qint64 fileClockNow();

// The stamp of the regular file at path, following links, without opening it (on Windows,
// without asking to read it); nullopt for anything else or nothing there.
std::optional<FileStamp> stampOf(const QString& path);

// A regular file opened for reading. The open blocks on nothing: a named pipe, a device or a
// directory in the file's place is refused, and never read.
class RegularFile {
public:
    // False, and nothing open, when path names no regular file that can be read.
    bool open(const QString& path);
    // The open file's own stamp, taken once it was open.
    const FileStamp& stamp() const { return m_stamp; }
    QFile& device() { return m_file; }

private:
    QFile m_file;
    FileStamp m_stamp;
};

} // namespace rt

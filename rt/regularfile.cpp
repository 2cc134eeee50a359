#include "rt/regularfile.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace rt {

namespace {

constexpr qint64 Second = 1'000'000'000;

#ifdef Q_OS_WIN

// FILETIME counts 100 ns from 1601.
qint64 fromFileTime(quint64 time) {
    return (qint64(time) - 116'444'736'000'000'000) * 100;
}

// Also refuses a pipe, a console or a device that a link leads to.
bool stampOfHandle(HANDLE handle, FileStamp* stamp) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return false;
    stamp->volume = info.dwVolumeSerialNumber;
    stamp->file = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp->size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp->written = fromFileTime(quint64(basic.LastWriteTime.QuadPart));
    stamp->changed = fromFileTime(quint64(basic.ChangeTime.QuadPart));
    return true;
}

// Shared with writers, renamers and deleters, as other programs expect of a reader. Without
// FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
HANDLE openHandle(const QString& path, DWORD access) {
    return CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampFrom(const struct stat& status) {
    return {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

#endif

} // namespace

bool FileStamp::settledBy(qint64 seenAt) const {
    // Either time may be the one that a later write leaves as it was (Windows keeps no change
    // time on FAT). A time on a whole second may come from a file system that keeps whole
    // seconds, or two of them (FAT's write time): a later write may take the same time for that
    // long. One with a fraction comes from a file system that keeps 10 ms at the coarsest
    // (exFAT), stamped from a clock that lags the real time by up to a timer tick (16 ms).
    const qint64 latest = std::max(written, changed);
    const qint64 granularity = latest % Second == 0 ? 3 * Second : Second / 10;
    return latest < seenAt - granularity;
}

#ifdef Q_OS_WIN

qint64 fileClockNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return fromFileTime((quint64(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

std::optional<FileStamp> stampOf(const QString& path) {
    // Access 0 asks for the file's attributes only.
    const HANDLE handle = openHandle(path, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FileStamp stamp;
    const bool regular = stampOfHandle(handle, &stamp);
    CloseHandle(handle);
    if (!regular)
        return std::nullopt;
    return stamp;
}

bool RegularFile::open(const QString& path) {
    const HANDLE handle = openHandle(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    if (!stampOfHandle(handle, &m_stamp)) {
        CloseHandle(handle);
        return false;
    }
    // QFile reads a C runtime descriptor, which then owns the handle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return false;
    }
    return true;
}

#else

qint64 fileClockNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return stampFrom(status);
}

bool RegularFile::open(const QString& path) {
    // Opening a named pipe without a writer, or a device, would wait; without waiting it opens,
    // and the open file then tells what it is. Reads of a regular file heed no O_NONBLOCK.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    m_stamp = stampFrom(status);
    return true;
}

#endif

} // namespace rt

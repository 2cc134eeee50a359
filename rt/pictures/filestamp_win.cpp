// The file stamp and the regular file on Windows: a handle's file information, and a handle
// shared with writers, renamers and deleters.
#include "rt/pictures/filestamp.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace rt {

namespace {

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

} // namespace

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

} // namespace rt

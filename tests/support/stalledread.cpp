// A read that stalls, as one from a network share that has stopped answering: preloaded
// (LD_PRELOAD) into a program, it holds the first read(2) of any of the files named until a FIFO
// that it opens for reading has been opened for writing and closed again; a FIFO that nobody
// opens for writing holds it for good. Every other read is the C library's own. The environment
// tells it:
//   QUIBBET_STALL_NAMES  the file names (without folder) whose reads stall, comma-separated
//   QUIBBET_STALL_FIFO   the FIFO
//   QUIBBET_STALL_NOTE   a file to which each stall appends the file's name and a line break
//                        before it begins
// Without QUIBBET_STALL_NAMES every read is the C library's own.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Read = ssize_t (*)(int, void*, size_t);

Read realRead() {
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    return real;
}

// Whether the file open at fd is one of those named; its name then goes to name.
bool stalls(int fd, char* name, int size) {
    const char* names = std::getenv("QUIBBET_STALL_NAMES");
    if (!names || !*names)
        return false;
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const std::size_t baseLength = std::strlen(base);
    for (const char* at = names; *at;) {
        const char* end = std::strchr(at, ',');
        const std::size_t entry = end ? std::size_t(end - at) : std::strlen(at);
        if (entry == baseLength && std::strncmp(at, base, entry) == 0) {
            std::snprintf(name, std::size_t(size), "%.*s", size - 1, base);
            return true;
        }
        if (!end)
            break;
        at = end + 1;
    }
    return false;
}

void note(const char* name) {
    const char* file = std::getenv("QUIBBET_STALL_NOTE");
    if (!file)
        return;
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[PATH_MAX + 1];
    const int length = std::snprintf(line, sizeof line, "%s\n", name);
    if (write(fd, line, std::size_t(length)) < 0)
        std::perror("stalledread: note");
    close(fd);
}

// Opening a FIFO for reading waits for a writer; reading it then waits until that writer has
// closed it.
void stall() {
    const char* fifo = std::getenv("QUIBBET_STALL_FIFO");
    if (!fifo)
        return;
    int fd;
    do
        fd = open(fifo, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    char drained[256];
    for (;;) {
        const ssize_t got = realRead()(fd, drained, sizeof drained);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    close(fd);
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    const int saved = errno;
    static std::atomic<bool> stalled = false;
    char name[256];
    if (!stalled && stalls(fd, name, sizeof name) && !stalled.exchange(true)) {
        note(name);
        stall();
    }
    errno = saved;
    return realRead()(fd, buffer, count);
}

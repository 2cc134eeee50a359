// Fuzzes the picture decoding of a fuse tick: arbitrary bytes as the content of a picture file,
// read by the program's JPEG reader at the size the game screen shows its bomb picture.
//
// Oracle: the load either refuses the file or returns a picture of exactly the asked size;
// it never crashes, never reads or writes out of bounds (the sanitizers watch that) and never
// makes one allocation beyond the bound the test run sets (-malloc_limit_mb).
//
// The bytes reach the loader as a real file: an anonymous memory file opened by its path, so
// nothing is written to disk.

#include "rt/pictures/jpeg.h"

#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bomb picture's rectangle, 1800 × 1980 twips, in pixels at 96 dots per inch.
const QSize ShownSize(120, 132);

int file = -1;
QString path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives as long as the process
    file = memfd_create("picture", 0);
    if (file < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    path = QStringLiteral("/proc/self/fd/%1").arg(file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != ssize_t(size))
        std::abort();
    const std::optional<QImage> image = rt::readJpeg(path, ShownSize);
    if (image && (image->isNull() || image->size() != ShownSize)) {
        std::fprintf(stderr, "picture oracle: a loaded picture of %dx%d, not %dx%d\n",
                     image->width(), image->height(), ShownSize.width(), ShownSize.height());
        std::abort();
    }
    return 0;
}

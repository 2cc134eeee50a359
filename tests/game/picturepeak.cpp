// Reads one picture file with a reader of the real picture service at the fuse's shown size, in a
// process that does nothing else, and prints by how much the read raised the process's peak
// resident memory, in kB.
//   picturepeak FILE
// Exits with status 1, printing nothing, when the picture is refused or not of that size.

#include "rt/qtpictures.h"
#include "tests/support/picturefiles.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: picturepeak FILE\n", stderr);
        return 2;
    }
    // The reader answers through the event loop.
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    rt::QtPictures pictures;
    const std::unique_ptr<rt::PictureReader> reader = pictures.reader();
    const long before = picturefiles::peakResidentKb();
    const std::optional<QImage> image =
        picturefiles::readThrough(*reader, path, picturefiles::ShownSize).picture;
    if (!image || image->size() != picturefiles::ShownSize)
        return 1;
    std::printf("%ld\n", picturefiles::peakResidentKb() - before);
    return 0;
}

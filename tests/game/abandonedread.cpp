// Reads one picture file with a reader of the real picture service while the read is made to
// stall (tests/support/stalledread.cpp, preloaded, with its FIFO and note named in the
// environment), lets the reader go in the middle of it, then lets the read return, and prints
// how long the reader took to go.
//   abandonedread FILE
// Exits with status 0 once the reader's thread has ended by itself after the read returned, and
// no answer ran; 3 when the read never stalled, 4 when the thread did not end, 5 when an answer
// ran after the reader had gone.

#include "rt/qtpictures.h"
#include "tests/support/picturefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

qsizetype threads() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

bool answered = false;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: abandonedread FILE\n", stderr);
        return 2;
    }
    // The reader answers through the event loop.
    QCoreApplication app(argc, argv);
    const QString note = qEnvironmentVariable("QUIBBET_STALL_NOTE");
    const QByteArray fifo = qgetenv("QUIBBET_STALL_FIFO");
    const qsizetype before = threads();
    rt::QtPictures pictures;
    std::unique_ptr<rt::PictureReader> reader = pictures.reader();
    reader->read(QString::fromLocal8Bit(argv[1]), picturefiles::ShownSize,
                 [](std::optional<QImage>) { answered = true; });
    if (!QTest::qWaitFor([&] { return QFile::exists(note); }, 30000))
        return 3;

    QElapsedTimer clock;
    clock.start();
    reader.reset();
    const qint64 gone = clock.elapsed();

    // The stalled read returns, and the thread goes on alone with what it shares with the
    // reader that has gone.
    const int writer = open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    if (writer >= 0)
        close(writer);
    if (!QTest::qWaitFor([&] { return threads() == before; }, 30000))
        return 4;
    // Any answer it posted would run here.
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(gone));
    return answered ? 5 : 0;
}

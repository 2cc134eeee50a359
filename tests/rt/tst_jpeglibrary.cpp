/*
 * Runs the shipped frame and damaged input through rt::decodeJpeg and looks at the process's
 * loaded objects before the first decode and after the later ones. Each check for the library is
 * made while no decode is running, so initTestCase has to come before the others, as Qt Test runs
 * it.
 */
#include "rt/pictures/jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QTest>
#include <atomic>
#include <cstring>
#include <link.h>
#include <thread>
#include <vector>

// libjpeg-turbo opened only while a picture decodes: not loaded before the first decode, nor
// after a decode ends, however it ended, and decodes on several threads at once share it.
class tst_JpegLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closedAfterEachDecode_data();
    void closedAfterEachDecode();
    void decodesAtOnce();
};

namespace {

const QSize Shown(120, 132);

// dl_iterate_phdr stops at the first non-zero callback result and returns it, so zero means no
// object matched. The slash ties the match to the start of a file name: "/usr/lib/libjpeg.so.8"
// counts, "/usr/lib/libturbojpeg.so.0" does not.
bool libjpegLoaded() {
    return dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void*) {
                   return std::strstr(info->dlpi_name, "/libjpeg.so") != nullptr ? 1 : 0;
               },
               nullptr) != 0;
}

QByteArray shippedFrame() {
    QFile file(QStringLiteral(QUIBBET_SOURCE_DIR "/assets/bomb001.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the bytes by value because QBuffer needs a non-const array, which must outlive it.
std::optional<QImage> decoded(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return rt::decodeJpeg(buffer, Shown);
}

} // namespace

void tst_JpegLibrary::initTestCase() {
    QVERIFY(!shippedFrame().isEmpty());
    QVERIFY2(!libjpegLoaded(), "libjpeg is loaded before any picture is decoded");
}

void tst_JpegLibrary::closedAfterEachDecode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("picture");
    const QByteArray frame = shippedFrame();
    QTest::newRow("a picture") << frame << true;
    QTest::newRow("a file cut short") << frame.left(frame.size() / 2) << false;
    QTest::newRow("not a JPEG") << QByteArray("GIF89a not a picture") << false;
    // Comes after the failing rows, so it also shows that a decode still works after failed ones.
    QTest::newRow("the picture again") << frame << true;
}

void tst_JpegLibrary::closedAfterEachDecode() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, picture);
    const std::optional<QImage> image = decoded(bytes);
    QCOMPARE(image.has_value(), picture);
    if (picture)
        QCOMPARE(image->size(), Shown);
    QVERIFY(!libjpegLoaded());
}

void tst_JpegLibrary::decodesAtOnce() {
    const QByteArray frame = shippedFrame();
    const QImage alone = decoded(frame).value_or(QImage());
    QVERIFY(!alone.isNull());
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    constexpr int Threads = 4, Decodes = 25;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            // Every fifth decode (i = 4, 9, 14, 19, 24) gets only 100 bytes and must give nullopt,
            // so each thread mixes 20 good decodes with 5 failing ones.
            for (int i = 0; i < Decodes; ++i)
                if (decoded(i % 5 == 4 ? frame.left(100) : frame) ==
                    (i % 5 == 4 ? std::nullopt : std::optional(alone)))
                    ++same;
        });
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(same.load(), Threads * Decodes);
    QVERIFY(!libjpegLoaded());
}

QTEST_GUILESS_MAIN(tst_JpegLibrary)
#include "tst_jpeglibrary.moc"

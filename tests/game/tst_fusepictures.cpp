#include "rt/qtpictures.h"
#include "tests/support/gamescreen.h"
#include "tests/support/picturefiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace picturefiles;

// The real picture loading on valid files: the shipped fuse frames, pictures of any shape, and
// the game screen reading a file that is replaced or removed while it runs. Files that must not
// harm the game are tst_hostilepictures'.
class tst_FusePictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedPictures_data();
    void shippedPictures();
    void anyShapeDecodesToTheAskedSize_data();
    void anyShapeDecodesToTheAskedSize();
    void replacedFileShowsAtTheNextTick();
    void changeShowsAtTheNextTick_data();
    void changeShowsAtTheNextTick();
    void keepsTheLastTwoDecodes();

private:
    rt::QtPictures m_pictures;
};

void tst_FusePictures::shippedPictures_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("bomb001.jpg") << QStringLiteral("bomb001.jpg");
    QTest::newRow("bomb002.jpg") << QStringLiteral("bomb002.jpg");
}

// The build puts both pictures beside the program, and they decode to the same picture as a
// full decode scaled down would give.
void tst_FusePictures::shippedPictures() {
    QFETCH(QString, name);
    const QString path = QStringLiteral(QUIBBET_PROGRAM_DIR "/") + name;
    QCOMPARE(contents(path), shipped(qPrintable(name)));

    const Answered answered = readThrough(*m_pictures.reader(), path, ShownSize);
    QVERIFY(answered.came);
    const std::optional<QImage>& picture = answered.picture;
    QVERIFY(picture);
    QCOMPARE(picture->size(), ShownSize);
    const QImage reference =
        QImage(path).scaled(ShownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double difference = meanDifference(*picture, reference);
    QVERIFY2(difference < 8, qPrintable(QString::number(difference)));
}

void tst_FusePictures::anyShapeDecodesToTheAskedSize_data() {
    QTest::addColumn<QSize>("fileSize");
    QTest::addColumn<QSize>("asked");
    QTest::newRow("tall") << QSize(40, 800) << ShownSize;
    QTest::newRow("wide") << QSize(800, 40) << ShownSize;
    QTest::newRow("smaller than shown") << QSize(16, 16) << ShownSize;
    QTest::newRow("twice as dense a screen") << QSize(615, 811) << ShownSize * 2;
}

void tst_FusePictures::anyShapeDecodesToTheAskedSize() {
    QFETCH(QSize, fileSize);
    QFETCH(QSize, asked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shape.jpg"));
    // Red above, blue below: the picture must be stretched, not cropped.
    QVERIFY(write(path, jpeg(halves(fileSize))));

    const Answered answered = readThrough(*m_pictures.reader(), path, asked);
    QVERIFY(answered.came);
    const std::optional<QImage>& picture = answered.picture;
    QVERIFY(picture);
    QCOMPARE(picture->size(), asked);
    QVERIFY(near(picture->pixelColor(1, 1), Qt::red));
    QVERIFY(near(picture->pixelColor(asked.width() - 2, asked.height() / 4), Qt::red));
    QVERIFY(near(picture->pixelColor(1, asked.height() - 2), Qt::blue));
    QVERIFY(near(picture->pixelColor(asked.width() - 2, asked.height() * 3 / 4), Qt::blue));
}

void tst_FusePictures::replacedFileShowsAtTheNextTick() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bomb002 = dir.filePath(QStringLiteral("bomb002.jpg"));
    QVERIFY(write(bomb002, jpeg(solid({615, 811}, Qt::red))));
    QVERIFY(write(dir.filePath(QStringLiteral("bomb001.jpg")), jpeg(solid({615, 811}, Qt::blue))));
    GameScreen game;
    game.readPicturesFrom(dir.path());
    const auto shown = [&game] {
        return game.shown().pixelColor(60, 66);
    };

    QVERIFY(game.tick());
    QVERIFY(near(shown(), Qt::red));
    QVERIFY(write(bomb002, jpeg(solid({300, 900}, Qt::green))));
    QVERIFY(game.tick());
    QVERIFY(near(shown(), Qt::blue));
    QVERIFY(game.tick());
    QVERIFY(near(shown(), Qt::green));

    // Gone while the game runs: its tick keeps the picture that shows, and the game goes on.
    QVERIFY(QFile::remove(bomb002));
    QVERIFY(game.tick());
    QVERIFY(near(shown(), Qt::blue));
    QVERIFY(game.tick());
    QVERIFY(near(shown(), Qt::blue));
    QVERIFY(game.goesOn());
}

namespace {

// The file's times, as a copy or an editor that keeps them puts them back (touch -r).
struct Times {
    timespec accessed, written;
};

Times timesOf(const QString& path) {
    struct stat status = {};
    stat(QFile::encodeName(path).constData(), &status);
    return {status.st_atim, status.st_mtim};
}

bool restore(const QString& path, const Times& times) {
    const timespec both[2] = {times.accessed, times.written};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), both, 0) == 0;
}

} // namespace

void tst_FusePictures::changeShowsAtTheNextTick_data() {
    QTest::addColumn<QString>("change");
    // Whether the file's times had settled when the tick read it: no later write can then take
    // the same ones, and what they say is trusted.
    QTest::addColumn<bool>("settled");
    QTest::addColumn<bool>("shown");
    // Each of the same length as the file it replaces.
    QTest::newRow("rewritten in place") << "rewritten" << true << true;
    QTest::newRow("rewritten in place, write time restored") << "restored" << true << true;
    QTest::newRow("renamed over it, write time restored") << "renamed" << true << true;
    QTest::newRow("made damaged in place, write time restored") << "damaged" << true << false;
    // The first write to a page of a shared mapping sets the file's times; later ones to the same
    // page leave them as they are until the page has been written back.
    QTest::newRow("rewritten through a shared mapping, at once") << "mapped" << false << true;
}

// bomb002.jpg changes right after a tick has shown it: the next tick that reads it shows what it
// holds then, or keeps the picture that shows when it no longer holds a valid one, and so do the
// ticks after. Its length stays the same.
void tst_FusePictures::changeShowsAtTheNextTick() {
    QFETCH(QString, change);
    QFETCH(bool, settled);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bomb002 = dir.filePath(QStringLiteral("bomb002.jpg"));
    QVERIFY(write(dir.filePath(QStringLiteral("bomb001.jpg")), jpeg(solid({64, 48}, Qt::blue))));
    QByteArray red = jpeg(solid({64, 48}, Qt::red));
    QByteArray green = jpeg(solid({64, 48}, Qt::green));
    // Nothing after a picture's end is read.
    const qsizetype length = std::max(red.size(), green.size());
    red.append(length - red.size(), '\0');
    green.append(length - green.size(), '\0');
    QByteArray damaged = red.left(red.indexOf("\xFF\xDA") + 20);
    damaged.append(length - damaged.size(), '\0');
    GameScreen game;
    game.readPicturesFrom(dir.path());
    const auto shownColour = [&game] {
        return game.shown().pixelColor(60, 20);
    };

    QFile mapping(bomb002);
    uchar* mapped = nullptr;
    if (change == u"mapped") {
        QVERIFY(write(bomb002, QByteArray(length, '\0')));
        QVERIFY(mapping.open(QIODevice::ReadWrite));
        mapped = mapping.map(0, length);
        QVERIFY(mapped);
        std::memcpy(mapped, red.constData(), length);
    } else {
        QVERIFY(write(bomb002, red));
    }
    const Times times = timesOf(bomb002);
    // Past the granularity of a file system that keeps fractions of a second.
    if (settled)
        QTest::qSleep(200);
    QVERIFY(game.tick());
    if (change == u"mapped") {
        std::memcpy(mapped, green.constData(), length);
    } else if (change == u"rewritten") {
        QVERIFY(write(bomb002, green));
    } else if (change == u"restored") {
        QVERIFY(write(bomb002, green) && restore(bomb002, times));
    } else if (change == u"renamed") {
        const QString next = dir.filePath(QStringLiteral("next.jpg"));
        QVERIFY(write(next, green) && restore(next, times));
        QVERIFY(std::rename(QFile::encodeName(next).constData(),
                            QFile::encodeName(bomb002).constData()) == 0);
    } else {
        QVERIFY(write(bomb002, damaged) && restore(bomb002, times));
    }
    QCOMPARE(QFileInfo(bomb002).size(), length);
    QVERIFY(near(shownColour(), Qt::red));

    // A refused file leaves bomb001.jpg's picture, which the tick before showed.
    const QColor after = shown ? QColor(Qt::green) : QColor(Qt::blue);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(game.tick());
        QVERIFY(near(shownColour(), Qt::blue));
        QVERIFY(game.tick());
        QVERIFY(near(shownColour(), after));
    }
    QVERIFY(game.goesOn());
}

// A reader caches the decodes of the last two files it read: a file read again unchanged gives
// the very picture it gave before, not a new decode; a third file's decode takes the place of
// the one read longest ago; and the cache goes with the reader.
void tst_FusePictures::keepsTheLastTwoDecodes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        paths.append(dir.filePath(colour.name() + QStringLiteral(".jpg")));
        QVERIFY(write(paths.last(), jpeg(solid({615, 811}, colour))));
    }
    std::unique_ptr<rt::PictureReader> reader = m_pictures.reader();
    const auto read = [&](const QString& path) {
        const Answered answered = readThrough(*reader, path, ShownSize);
        return answered.picture.value_or(QImage());
    };

    const QImage red = read(paths[0]);
    const QImage green = read(paths[1]);
    QVERIFY(!red.isNull() && !green.isNull());
    // Shared with the reader, which keeps both.
    QVERIFY(!red.isDetached());
    QVERIFY(!green.isDetached());
    QCOMPARE(read(paths[0]).cacheKey(), red.cacheKey());
    QCOMPARE(read(paths[1]).cacheKey(), green.cacheKey());

    const QImage blue = read(paths[2]);
    QVERIFY(near(blue.pixelColor(1, 1), Qt::blue));
    QVERIFY2(red.isDetached(), "the decode read longest ago is still kept");
    QVERIFY(!green.isDetached());
    QVERIFY(!blue.isDetached());
    // At another size, the same file is another decode.
    const Answered larger = readThrough(*reader, paths[2], ShownSize * 2);
    QVERIFY(larger.picture);
    QCOMPARE(larger.picture->size(), ShownSize * 2);
    QVERIFY(green.isDetached());
    QVERIFY(!blue.isDetached());

    reader.reset();
    QVERIFY(blue.isDetached());
}

QTEST_MAIN(tst_FusePictures)
#include "tst_fusepictures.moc"

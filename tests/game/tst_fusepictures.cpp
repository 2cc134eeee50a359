#include "qtpictures.h"
#include "support/gamescreen.h"
#include "support/picturefiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace picturefiles;

// The real picture loading on sound files: the shipped fuse frames, pictures of any shape, and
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

    const std::optional<QImage> picture = m_pictures.load(path, ShownSize);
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

    const std::optional<QImage> picture = m_pictures.load(path, asked);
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

QTEST_MAIN(tst_FusePictures)
#include "tst_fusepictures.moc"

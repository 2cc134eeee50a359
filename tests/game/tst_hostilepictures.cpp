#include "qtpictures.h"
#include "support/gamescreen.h"
#include "support/picturefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace picturefiles;

// Files that are not what the fuse expects, put where the game screen reads bomb002.jpg: each
// is refused or shown at the control's size, and no load takes more than a little memory. At
// the game screen a refused file leaves the shown picture as it was, the next tick shows the
// sound bomb001.jpg, and the game goes on.
class tst_HostilePictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void load_data();
    void load();
    void tick_data() { load_data(); }
    void tick();

private:
    // Makes the named case's file (or what stands in its place) at path; false when it cannot
    // be made here, with the reason in why.
    bool make(const QString& kind, const QString& path, QString* why);

    QByteArray m_jpeg; // a sound 64 × 48 baseline JPEG of quarters()
};

namespace {

// A sound picture of the shown size needs well under 1 MB, and so does a scaled decode of a
// baseline file of any size; a whole decode of a giant needs hundreds.
constexpr long MemoryBoundKb = 32 * 1024;

QString peakGrowth(long kb) {
    return QStringLiteral("peak grew by %1 kB").arg(kb);
}

} // namespace

void tst_HostilePictures::initTestCase() {
    m_jpeg = jpeg(quarters(QSize(64, 48)));
    QVERIFY(m_jpeg.startsWith("\xFF\xD8"));
    QVERIFY(shipped("bomb001.jpg").size() > 1000);
}

void tst_HostilePictures::load_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");
    // A picture that is shown shows quarters() where the file holds it.
    QTest::addColumn<bool>("quarters");

    QTest::newRow("missing") << "missing" << false << false;
    QTest::newRow("a directory in the file's place") << "directory" << false << false;
    QTest::newRow("unreadable permissions") << "unreadable" << false << false;
    QTest::newRow("zero bytes") << "empty" << false << false;
    QTest::newRow("endless device") << "endless" << false << false;
    QTest::newRow("text between JPEG markers") << "text" << false << false;
    QTest::newRow("truncated JPEG") << "truncated" << false << false;
    QTest::newRow("truncated, end marker added") << "truncated+eoi" << false << false;
    QTest::newRow("PNG renamed .jpg") << "png" << false << false;
    QTest::newRow("PNG renamed, end marker added") << "png+eoi" << false << false;
    // Headers of giants over a few rows of data: the data runs out long before the picture.
    QTest::newRow("header claiming 65000 x 65000") << "claims 65000x65000" << false << false;
    QTest::newRow("header claiming 60000 x 24000") << "claims 60000x24000" << false << false;
    QTest::newRow("header claiming 6000 x 6000") << "claims 6000x6000" << false << false;
    // Its coefficients alone would take 108 MB, past the allocation limit.
    QTest::newRow("progressive, claiming 6000 x 6000") << "progressive claims" << false << false;
    QTest::newRow("progressive JPEG") << "progressive" << true << true;
    QTest::newRow("CMYK JPEG") << "cmyk" << true << true;
    QTest::newRow("greyscale JPEG") << "grey" << true << false;
    QTest::newRow("1 x 1 JPEG") << "tiny" << true << false;
    QTest::newRow("wider than 8192 pixels") << "wide" << true << true;
    // As a phone's camera writes it: the picture, then a second one after its end marker.
    QTest::newRow("a second picture after the end") << "second picture" << true << true;
    QTest::newRow("48-megapixel baseline photo") << "48 megapixels" << true << true;
}

bool tst_HostilePictures::make(const QString& kind, const QString& path, QString* why) {
    const QByteArray eoi("\xFF\xD9", 2);
    // Cut inside the compressed data, past the headers, as an interrupted copy leaves it.
    const qsizetype scan = m_jpeg.indexOf("\xFF\xDA");
    const QByteArray truncated = m_jpeg.left(scan + (m_jpeg.size() - scan) / 2);
    const QByteArray png = shipped("quibbet.png");

    if (kind == u"missing")
        return true;
    if (kind == u"directory")
        return QDir().mkpath(path);
    if (kind == u"unreadable") {
        if (geteuid() == 0) {
            *why = QStringLiteral("running as root, which reads a file whatever its mode");
            return false;
        }
        return write(path, m_jpeg) && QFile::setPermissions(path, QFileDevice::Permissions());
    }
    if (kind == u"empty")
        return write(path, {});
    if (kind == u"endless")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == u"text")
        return write(path, "\xFF\xD8 not a picture at all \xFF\xD9");
    if (kind == u"truncated")
        return scan > 0 && write(path, truncated);
    if (kind == u"truncated+eoi")
        return scan > 0 && write(path, truncated + eoi);
    if (kind == u"png")
        return !png.isEmpty() && write(path, png);
    if (kind == u"png+eoi")
        return !png.isEmpty() && write(path, png + eoi);
    if (kind.startsWith(u"claims ")) {
        const QStringList sides = kind.mid(7).split(u'x');
        const QByteArray claim = claiming(m_jpeg, QSize(sides[0].toInt(), sides[1].toInt()));
        return !claim.isEmpty() && write(path, claim);
    }
    if (kind == u"progressive claims") {
        const QByteArray claim = claiming(jpeg(quarters(QSize(64, 48)), true), QSize(6000, 6000));
        return !claim.isEmpty() && write(path, claim);
    }
    if (kind == u"wide")
        return write(path, jpeg(quarters({8200, 16})));
    if (kind == u"second picture")
        return write(path, m_jpeg + jpeg(solid({640, 480}, Qt::green)));
    if (kind == u"48 megapixels")
        return write(path, streamedJpeg({8000, 6000}));
    if (kind == u"progressive")
        return write(path, jpeg(quarters(QSize(64, 48)), true));
    if (kind == u"cmyk")
        return write(path, streamedJpeg({64, 48}, Inks::Cmyk));
    if (kind == u"grey")
        return write(path, jpeg(quarters({64, 48}).convertToFormat(QImage::Format_Grayscale8)));
    if (kind == u"tiny")
        return write(path, jpeg(quarters(QSize(1, 1))));
    *why = QStringLiteral("no such case");
    return false;
}

// The picture service alone.
void tst_HostilePictures::load() {
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QFETCH(bool, quarters);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bomb002.jpg"));
    QString why;
    if (!make(kind, path, &why)) {
        QVERIFY2(!why.isEmpty(), "could not make the file");
        QSKIP(qPrintable(why));
    }

    rt::QtPictures pictures;
    const long before = peakResidentKb();
    const std::optional<QImage> image = pictures.load(path, ShownSize);
    const long grown = peakResidentKb() - before;

    QCOMPARE(image.has_value(), shown);
    if (image) {
        QVERIFY(!image->isNull());
        QCOMPARE(image->size(), ShownSize);
        QVERIFY2(!quarters || showsQuarters(*image), "not the picture the file holds");
    }
    QVERIFY2(grown < MemoryBoundKb, qPrintable(peakGrowth(grown)));
}

// The game screen reading the file as bomb002.jpg beside a sound bomb001.jpg.
void tst_HostilePictures::tick() {
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    if (!make(kind, dir.filePath(QStringLiteral("bomb002.jpg")), &why)) {
        QVERIFY2(!why.isEmpty(), "could not make the file");
        QSKIP(qPrintable(why));
    }
    QVERIFY(write(dir.filePath(QStringLiteral("bomb001.jpg")), shipped("bomb001.jpg")));

    GameScreen game;
    game.readPicturesFrom(dir.path());
    const QImage before = game.shown();
    QVERIFY(!before.isNull());

    const long peak = peakResidentKb();
    QVERIFY(game.tick());
    const long grown = peakResidentKb() - peak;
    QVERIFY2(game.goesOn(), "a hostile picture ended the game");
    if (shown)
        QVERIFY2(game.shown() != before, "a sound picture was not shown");
    else
        QVERIFY2(game.shown() == before, "a refused picture changed what the bomb shows");
    QVERIFY2(grown < MemoryBoundKb, qPrintable(peakGrowth(grown)));

    // The next tick reads the sound bomb001.jpg, and the game takes presses as before.
    const QImage afterFirst = game.shown();
    QVERIFY(game.tick());
    QCOMPARE(game.fakes.pictures.requested.size(), 2);
    QVERIFY2(game.shown() != afterFirst, "the sound picture of the next tick was not shown");
    QVERIFY(game.goesOn());
    QVERIFY(game.form->isVisible());
    game.add()->click();
    QCOMPARE(game.count(), QStringLiteral("01"));
}

QTEST_MAIN(tst_HostilePictures)
#include "tst_hostilepictures.moc"

#include "gamescreenharness.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <unistd.h>

// Picture files that are not what the fuse expects, put where the game screen reads its two
// pictures. Each is refused or shown at the control's size; either way the game goes on, a
// refused file leaves the shown picture as it was, and no load takes more than a little memory.
class tst_HostilePictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void load_data();
    void load();
    void tick_data() { load_data(); }
    void tick();

private:
    // Makes the named case's file (or directory) at path; false when it cannot be made here.
    bool make(const QString& kind, const QString& path, QString* why);

    QByteArray m_jpeg; // a sound 64 × 48 baseline JPEG
};

namespace {

// The bomb picture's rectangle, 1800 × 1980 twips, at 15 twips per pixel.
const QSize ShownSize(120, 132);
// A sound picture of the shown size needs well under 1 MB; a decode of a giant needs hundreds.
constexpr long MemoryBoundKb = 32 * 1024;

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray encode(const QImage& image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage sample(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(255, 160, 200));
    QPainter p(&image);
    p.fillRect(QRect(QPoint(0, 0), size / 2), Qt::darkBlue);
    return image;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void tst_HostilePictures::initTestCase() {
    m_jpeg = encode(sample(QSize(64, 48)), false);
    QVERIFY(m_jpeg.startsWith("\xFF\xD8"));
}

void tst_HostilePictures::load_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");

    QTest::newRow("zero bytes") << "empty" << false;
    QTest::newRow("truncated JPEG") << "truncated" << false;
    QTest::newRow("PNG renamed .jpg") << "png" << false;
    QTest::newRow("progressive JPEG") << "progressive" << true;
    QTest::newRow("CMYK JPEG") << "cmyk" << true;
    QTest::newRow("1 x 1 JPEG") << "tiny" << true;
    QTest::newRow("header claiming 60000 x 60000") << "giant" << false;
    // Small enough to pass Qt's own allocation limit, decoded at 1/8 scale it still needs 90 MB.
    QTest::newRow("header claiming 60000 x 24000") << "giant-wide" << false;
    QTest::newRow("a directory in the file's place") << "directory" << false;
    QTest::newRow("unreadable permissions") << "unreadable" << false;
    QTest::newRow("missing") << "missing" << false;
}

bool tst_HostilePictures::make(const QString& kind, const QString& path, QString* why) {
    if (kind == u"empty")
        return write(path, {});
    if (kind == u"truncated") {
        // Cut inside the compressed data, past the headers, as an interrupted copy leaves it.
        const qsizetype scan = m_jpeg.indexOf("\xFF\xDA");
        return scan > 0 && write(path, m_jpeg.left(scan + (m_jpeg.size() - scan) / 2));
    }
    if (kind == u"png")
        return sample(QSize(64, 48)).save(path, "PNG");
    if (kind == u"progressive")
        return write(path, encode(sample(QSize(64, 48)), true));
    if (kind == u"cmyk")
        return QFile::copy(QStringLiteral(QUIBBET_FIXTURES "/cmyk.jpg"), path);
    if (kind == u"tiny")
        return write(path, encode(sample(QSize(1, 1)), false));
    if (kind.startsWith(u"giant")) {
        // The frame header: marker, length (2), precision (1), height (2), width (2).
        const int width = 60000, height = kind == u"giant" ? 60000 : 24000;
        QByteArray bytes = m_jpeg;
        const qsizetype sof = bytes.indexOf("\xFF\xC0");
        if (sof < 0)
            return false;
        bytes[sof + 5] = char(height >> 8);
        bytes[sof + 6] = char(height & 0xFF);
        bytes[sof + 7] = char(width >> 8);
        bytes[sof + 8] = char(width & 0xFF);
        return write(path, bytes);
    }
    if (kind == u"directory")
        return QDir().mkpath(path);
    if (kind == u"unreadable") {
        if (geteuid() == 0) {
            *why = QStringLiteral("running as root, which reads a file whatever its mode");
            return false;
        }
        return write(path, m_jpeg) && QFile::setPermissions(path, QFileDevice::Permissions());
    }
    return kind == u"missing";
}

void tst_HostilePictures::load() {
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bomb002.jpg"));
    QString why;
    if (!make(kind, path, &why))
        QSKIP(qPrintable(why.isEmpty() ? QStringLiteral("could not make the file") : why));

    rt::QtPictures pictures;
    const long before = peakResidentKb();
    const std::optional<QImage> image = pictures.load(path, ShownSize);
    const long grown = peakResidentKb() - before;

    QCOMPARE(image.has_value(), shown);
    if (image) {
        QVERIFY(!image->isNull());
        QCOMPARE(image->size(), ShownSize);
    }
    QVERIFY2(grown < MemoryBoundKb, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
}

void tst_HostilePictures::tick() {
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    // Both pictures of the fuse are the hostile file.
    for (const char* name : {"bomb002.jpg", "bomb001.jpg"})
        if (!make(kind, dir.filePath(QString::fromLatin1(name)), &why))
            QSKIP(qPrintable(why.isEmpty() ? QStringLiteral("could not make the file") : why));

    GameScreenHarness game(dir.path());
    if (!game.hasFuse())
        QSKIP("the game screen has no fuse timer (Timer1 / Timer1_Timer) to tick");
    const QImage before = game.shown();
    QVERIFY(!before.isNull());

    const long peak = peakResidentKb();
    game.tick();
    game.tick();
    const long grown = peakResidentKb() - peak;

    QVERIFY2(game.goesOn(), "a hostile picture ended the game");
    QVERIFY(game.form->isVisible());
    if (shown)
        QVERIFY2(game.shown() != before, "a sound picture was not shown");
    else
        QVERIFY2(game.shown() == before, "a refused picture changed what the bomb shows");
    QVERIFY2(grown < MemoryBoundKb, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
}

QTEST_MAIN(tst_HostilePictures)
#include "tst_hostilepictures.moc"

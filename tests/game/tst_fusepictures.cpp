#include "app/forms.h"
#include "app/image.h"
#include "app/mdlpublic.h"
#include "app/qtpictures.h"
#include "game/frmmain.h"
#include "support/fakeservices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

// The real picture loading, on the shipped fuse pictures and on files that must not harm the
// game: the picture service alone, and the game screen reading from a folder of such files.
class tst_FusePictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void shippedPictures_data();
    void shippedPictures();
    void anyShapeDecodesToTheAskedSize_data();
    void anyShapeDecodesToTheAskedSize();
    void hostileFiles_data();
    void hostileFiles();
    void replacedFileShowsAtTheNextTick();

private:
    // The game screen reading its pictures from the folder through the real service.
    void startIn(const QString& folder);
    void tick();
    QString inDir(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    rt::QtPictures m_pictures;
    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<Forms> m_forms;
    frmMain* m_form = nullptr;
};

namespace {

constexpr QSize ShownSize(120, 132);

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray shipped(const char* name) {
    return contents(QStringLiteral(QUIBBET_SOURCE_DIR "/assets/") + QLatin1String(name));
}

QByteArray jpeg(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return data;
}

QImage solid(QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The shipped picture with the frame header claiming another size.
QByteArray claiming(QSize size) {
    QByteArray data = shipped("bomb002.jpg");
    const qsizetype frame = data.indexOf(QByteArrayView("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    data[frame + 5] = char(size.height() >> 8);
    data[frame + 6] = char(size.height() & 0xFF);
    data[frame + 7] = char(size.width() >> 8);
    data[frame + 8] = char(size.width() & 0xFF);
    return data;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool near(const QColor& a, const QColor& b, int tolerance = 32) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

void tst_FusePictures::init() {
    QVERIFY(m_dir.isValid());
    m_fakes = std::make_unique<FakeServices>();
    m_fakes->pictures.answer = [this](const QString& path, QSize size) {
        return m_pictures.load(path, size);
    };
    m_forms = std::make_unique<Forms>(m_fakes->services);
}

void tst_FusePictures::cleanup() {
    m_forms.reset();
    m_fakes.reset();
    m_form = nullptr;
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void tst_FusePictures::startIn(const QString& folder) {
    m_fakes->program.programFolder = folder;
    mdlPublic::MaxNumber = 21;
    mdlPublic::MaxAdd = 3;
    m_forms->show<frmMain>();
    m_form = m_forms->instance<frmMain>();
    QVERIFY(m_form);
}

void tst_FusePictures::tick() {
    QVERIFY(
        QMetaObject::invokeMethod(m_form->findChild<QTimer*>(QStringLiteral("Timer1")), "timeout"));
}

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
    qint64 difference = 0;
    for (int y = 0; y < ShownSize.height(); ++y)
        for (int x = 0; x < ShownSize.width(); ++x) {
            const QColor a = picture->pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                          std::abs(a.blue() - b.blue());
        }
    const double perChannel = double(difference) / (ShownSize.width() * ShownSize.height() * 3);
    QVERIFY2(perChannel < 8, qPrintable(QString::number(perChannel)));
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
    // Red above, blue below: the picture must be stretched, not cropped.
    QImage image = solid(fileSize, Qt::blue);
    for (int y = 0; y < fileSize.height() / 2; ++y)
        for (int x = 0; x < fileSize.width(); ++x)
            image.setPixelColor(x, y, Qt::red);
    QVERIFY(write(inDir("shape.jpg"), jpeg(image)));

    const std::optional<QImage> picture = m_pictures.load(inDir("shape.jpg"), asked);
    QVERIFY(picture);
    QCOMPARE(picture->size(), asked);
    QVERIFY(near(picture->pixelColor(1, 1), Qt::red));
    QVERIFY(near(picture->pixelColor(asked.width() - 2, asked.height() / 4), Qt::red));
    QVERIFY(near(picture->pixelColor(1, asked.height() - 2), Qt::blue));
    QVERIFY(near(picture->pixelColor(asked.width() - 2, asked.height() * 3 / 4), Qt::blue));
}

void tst_FusePictures::hostileFiles_data() {
    QTest::addColumn<QString>("kind");
    const QByteArray bomb = shipped("bomb002.jpg");
    QVERIFY(bomb.size() > 1000);
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder of that name") << "folder";
    QTest::newRow("empty") << "empty";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("truncated, end marker added") << "truncated+eoi";
    QTest::newRow("png renamed") << "png";
    QTest::newRow("png renamed, end marker added") << "png+eoi";
    QTest::newRow("text") << "text";
    QTest::newRow("claims 65000 x 65000") << "huge";
    QTest::newRow("claims 6000 x 6000") << "large";
    QTest::newRow("sound, but wider than the limit") << "too wide";
    QTest::newRow("endless device") << "endless";
}

// A file that cannot be a sound fuse picture gives no picture, decodes nothing large, and the
// game screen keeps what it shows and goes on; the next tick shows the other, sound file.
void tst_FusePictures::hostileFiles() {
    QFETCH(QString, kind);
    const QString path = inDir("bomb002.jpg");
    const QByteArray bomb = shipped("bomb002.jpg");
    const QByteArray eoi("\xFF\xD9", 2);
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "empty")
        QVERIFY(write(path, {}));
    else if (kind == "truncated")
        QVERIFY(write(path, bomb.left(bomb.size() / 2)));
    else if (kind == "truncated+eoi")
        QVERIFY(write(path, bomb.left(bomb.size() / 2) + eoi));
    else if (kind == "png")
        QVERIFY(write(path, contents(QStringLiteral(":/assets/quibbet.png"))));
    else if (kind == "png+eoi")
        QVERIFY(write(path, contents(QStringLiteral(":/assets/quibbet.png")) + eoi));
    else if (kind == "text")
        QVERIFY(write(path, "\xFF\xD8 not a picture at all \xFF\xD9"));
    else if (kind == "huge")
        QVERIFY(write(path, claiming({65000, 65000})));
    else if (kind == "large")
        QVERIFY(write(path, claiming({6000, 6000})));
    else if (kind == "too wide")
        QVERIFY(write(path, jpeg(solid({rt::QtPictures::MaxSide + 8, 8}, Qt::red))));
    else if (kind == "endless")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    QVERIFY(write(inDir("bomb001.jpg"), shipped("bomb001.jpg")));

    const long before = peakKilobytes();
    QVERIFY(!m_pictures.load(path, ShownSize));
    QVERIFY2(peakKilobytes() - before < 48 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 kB").arg(peakKilobytes() - before)));

    startIn(m_dir.path());
    auto* imgBomb = m_form->findChild<rt::Image*>(QStringLiteral("imgBomb"));
    const QImage builtIn = imgBomb->picture();
    tick();
    QCOMPARE(imgBomb->picture(), builtIn);
    QCOMPARE(m_form->fuse().pictureState(), 1);
    tick();
    QCOMPARE(imgBomb->picture().size(), ShownSize);
    const QImage fuse001 = imgBomb->picture();
    tick();
    QCOMPARE(imgBomb->picture(), fuse001);
    QCOMPARE(m_fakes->pictures.requested.size(), 3);
    QVERIFY(m_fakes->errors.kinds.isEmpty());
    QVERIFY(!m_fakes->program.hasEnded());
    m_form->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
    QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("lblNumber"))->text(), QStringLiteral("01"));
}

void tst_FusePictures::replacedFileShowsAtTheNextTick() {
    QVERIFY(write(inDir("bomb002.jpg"), jpeg(solid({615, 811}, Qt::red))));
    QVERIFY(write(inDir("bomb001.jpg"), jpeg(solid({615, 811}, Qt::blue))));
    startIn(m_dir.path());
    auto* imgBomb = m_form->findChild<rt::Image*>(QStringLiteral("imgBomb"));
    const auto shown = [imgBomb] {
        return imgBomb->picture().pixelColor(60, 66);
    };

    tick();
    QVERIFY(near(shown(), Qt::red));
    QVERIFY(write(inDir("bomb002.jpg"), jpeg(solid({300, 900}, Qt::green))));
    tick();
    QVERIFY(near(shown(), Qt::blue));
    tick();
    QVERIFY(near(shown(), Qt::green));
    QCOMPARE(imgBomb->picture().size(), ShownSize);

    // Gone while the game runs: the green one stays, and the game goes on.
    QVERIFY(QFile::remove(inDir("bomb002.jpg")));
    tick();
    QVERIFY(near(shown(), Qt::blue));
    tick();
    QVERIFY(near(shown(), Qt::blue));
    QVERIFY(m_fakes->errors.kinds.isEmpty());
}

QTEST_MAIN(tst_FusePictures)
#include "tst_fusepictures.moc"

#include "rt/pictures/filereader.h"
#include "rt/pictures/jpeg.h"
#include "rt/qtpictures.h"
#include "tests/support/gamescreen.h"
#include "tests/support/picturefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace picturefiles;

// Files that are not what the fuse expects, put where the game screen reads bomb002.jpg: each
// is refused or shown at the control's size, and no load takes more than a little memory. At
// the game screen a refused file leaves the shown picture as it was, the next tick shows the
// valid bomb001.jpg, and the game goes on. Run as root, the files are read as nobody, who is
// refused what a file's mode forbids, as a player is.
class tst_HostilePictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void load_data();
    void load();
    void tick_data() { load_data(); }
    void tick();
    void windowGoesOn_data();
    void windowGoesOn();
    void giantInItsOwnProcess();
    void bytesRead_data();
    void bytesRead();
    void endlessDeviceIsReadNoFurther();
    void stalledReadIsLeftBehind();

private:
    // Makes the named case's file (or what stands in its place) at path; false when it cannot
    // be made here, with the reason in why.
    bool make(const QString& kind, const QString& path, QString* why);

    QByteArray m_jpeg; // a valid 64 × 48 baseline JPEG of quarters()
};

namespace {

// A valid picture of the shown size needs well under 1 MB, and so does a scaled decode of a
// baseline file of any size; a whole decode of a giant needs hundreds.
constexpr long MemoryBoundKb = 32 * 1024;
// Read in a process of its own, the photo adds to the peak only the few rows it holds at a time,
// lost in the ±0.15 MB that two processes' peaks differ by; its whole picture at 1/8 of its size
// would take 3 MB.
constexpr long AloneBoundKb = 1024;

// All the bytes that the process's reads have returned so far.
qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar: "))
                return line.mid(7).toLongLong();
        }
    }
    qFatal("no rchar in /proc/self/io");
}

QString peakGrowth(long kb) {
    return QStringLiteral("peak grew by %1 kB").arg(kb);
}

// While one lives, a process run as root checks its file access as nobody (user and group
// 65534, no supplementary groups): root reads a file whatever its mode. Root's ids stay saved and
// are taken back at its end. In a process not run as root it changes nothing.
class AsNobody {
public:
    AsNobody() {
        if (geteuid() != 0)
            return;
        m_groups.resize(std::size_t(getgroups(0, nullptr)));
        m_groups.resize(std::size_t(getgroups(int(m_groups.size()), m_groups.data())));
        m_group = getegid();
        m_dropped = true;
        m_ok = setgroups(0, nullptr) == 0 && setegid(Nobody) == 0 && seteuid(Nobody) == 0;
    }
    ~AsNobody() {
        if (m_dropped && (seteuid(0) != 0 || setegid(m_group) != 0 ||
                          setgroups(m_groups.size(), m_groups.data()) != 0))
            qFatal("could not take back root's ids");
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    bool ok() const { return m_ok; }

private:
    static constexpr uid_t Nobody = 65534;
    std::vector<gid_t> m_groups;
    gid_t m_group = 0;
    bool m_dropped = false;
    bool m_ok = true;
};

// By how much reading the picture at path at the shown size raises the peak resident memory of a
// fresh process, in kB; -1, with what went wrong in why, when it is not read.
long peakGrowthAlone(const QString& path, QString* why) {
    QProcess reader;
    reader.start(QStringLiteral(QUIBBET_PICTUREPEAK), {path});
    bool read = false;
    const bool ended = reader.waitForFinished(60000) &&
                       reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0;
    const long kb = reader.readAllStandardOutput().trimmed().toLong(&read);
    if (ended && read)
        return kb;
    *why = QStringLiteral("%1 was not read (status %2): %3")
               .arg(path, QString::number(reader.exitCode()),
                    QString::fromLocal8Bit(reader.readAllStandardError()));
    return -1;
}

// A folder for one case's files that the user nobody may pass through, as a player's program
// folder.
bool passable(const QTemporaryDir& dir) {
    using P = QFileDevice::Permission;
    return dir.isValid() &&
           QFile::setPermissions(dir.path(), P::ReadOwner | P::WriteOwner | P::ExeOwner |
                                                 P::ExeGroup | P::ExeOther);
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
    // With no writer, a read of it would wait for one for good.
    QTest::newRow("named pipe") << "pipe" << false << false;
    QTest::newRow("text between JPEG markers") << "text" << false << false;
    QTest::newRow("truncated JPEG") << "truncated" << false << false;
    QTest::newRow("truncated, end marker added") << "truncated+eoi" << false << false;
    QTest::newRow("PNG renamed .jpg") << "png" << false << false;
    QTest::newRow("PNG renamed, end marker added") << "png+eoi" << false << false;
    // Headers of giants over a few rows of data: the data runs out long before the picture.
    QTest::newRow("header claiming 65000 x 65000") << "claims 65000x65000" << false << false;
    QTest::newRow("header claiming 60000 x 24000") << "claims 60000x24000" << false << false;
    QTest::newRow("header claiming 6000 x 6000") << "claims 6000x6000" << false << false;
    // A start of a picture, then holes, which read as zeros: past the largest file read, or at it.
    QTest::newRow("sparse, 100 GiB") << "sparse 102400" << false << false;
    QTest::newRow("sparse, a byte past 64 MiB") << "sparse past" << false << false;
    QTest::newRow("sparse, 64 MiB") << "sparse 64" << false << false;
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
    if (kind == u"unreadable")
        return write(path, m_jpeg) && QFile::setPermissions(path, QFileDevice::Permissions());
    if (kind == u"empty")
        return write(path, {});
    if (kind == u"endless")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == u"pipe")
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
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
    if (kind.startsWith(u"sparse ")) {
        const QString size = kind.mid(7);
        const qint64 bytes =
            size == u"past" ? rt::PictureFileReader::MaxFileBytes + 1 : size.toLongLong() << 20;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("\xFF\xD8", 2) == 2 &&
               file.resize(bytes);
    }
    if (kind == u"wide")
        return write(path, jpeg(quarters({8200, 16})));
    if (kind == u"second picture")
        return write(path, m_jpeg + jpeg(solid({640, 480}, Qt::green)));
    if (kind == u"48 megapixels")
        return write(path, streamedJpeg({8000, 6000}, Inks::Rgb, 16));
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
    QVERIFY(passable(dir));
    const QString path = dir.filePath(QStringLiteral("bomb002.jpg"));
    QString why;
    if (!make(kind, path, &why)) {
        QVERIFY2(!why.isEmpty(), "could not make the file");
        QSKIP(qPrintable(why));
    }

    const AsNobody reader;
    QVERIFY(reader.ok());
    // What the reader is refused is the file's own doing, not its folder's. (QFileInfo asks with
    // the real user's ids, which stay root's.)
    struct stat status = {};
    QVERIFY2(kind == u"missing" || lstat(QFile::encodeName(path).constData(), &status) == 0,
             "the file is out of the reader's reach");
    rt::QtPictures pictures;
    const std::unique_ptr<rt::PictureReader> pictureReader = pictures.reader();
    const long before = peakResidentKb();
    const Answered answered = readThrough(*pictureReader, path, ShownSize);
    const long grown = peakResidentKb() - before;
    QVERIFY2(answered.came, "no answer");
    const std::optional<QImage>& image = answered.picture;

    QCOMPARE(image.has_value(), shown);
    if (image) {
        QVERIFY(!image->isNull());
        QCOMPARE(image->size(), ShownSize);
        QVERIFY2(!quarters || showsQuarters(*image), "not the picture the file holds");
    }
    QVERIFY2(grown < MemoryBoundKb, qPrintable(peakGrowth(grown)));
}

// The game screen reading the file as bomb002.jpg beside a valid bomb001.jpg.
void tst_HostilePictures::tick() {
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(passable(dir));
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

    // The next tick's valid file shows that the folder is within the reader's reach.
    const AsNobody reader;
    QVERIFY(reader.ok());
    const long peak = peakResidentKb();
    QVERIFY(game.tick());
    const long grown = peakResidentKb() - peak;
    QVERIFY2(game.goesOn(), "a hostile picture ended the game");
    if (shown)
        QVERIFY2(game.shown() != before, "a sound picture was not shown");
    else
        QVERIFY2(game.shown() == before, "a refused picture changed what the bomb shows");
    QVERIFY2(grown < MemoryBoundKb, qPrintable(peakGrowth(grown)));

    // The next tick reads the valid bomb001.jpg, and the game takes presses as before.
    const QImage afterFirst = game.shown();
    QVERIFY(game.tick());
    QCOMPARE(game.fakes.pictures.requested.size(), 2);
    QVERIFY2(game.shown() != afterFirst, "the sound picture of the next tick was not shown");
    QVERIFY(game.goesOn());
    QVERIFY(game.form->isVisible());
    game.add()->click();
    QCOMPARE(game.count(), QStringLiteral("01"));
}

void tst_HostilePictures::windowGoesOn_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("48-megapixel baseline photos") << "48 megapixels";
    QTest::newRow("named pipe") << "pipe";
}

// While the fuse ticks at its own pace, over five ticks, the window's event loop is never held up
// for more than a frame, however long the file takes to decode or would take to read: a timer
// due every 2 ms is never kept waiting longer than that by the GUI thread.
void tst_HostilePictures::windowGoesOn() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    QVERIFY2(make(kind, dir.filePath(QStringLiteral("bomb002.jpg")), &why), qPrintable(why));
    const QString bomb001 = dir.filePath(QStringLiteral("bomb001.jpg"));
    if (kind == u"48 megapixels")
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("bomb002.jpg")), bomb001));
    else
        QVERIFY(write(bomb001, shipped("bomb001.jpg")));
    GameScreen game;
    game.readPicturesFrom(dir.path());
    QVERIFY(QTest::qWaitForWindowExposed(game.form));
    const QImage before = game.shown();

    // What keeps the timer waiting is the GUI thread's own work or a call that blocks it; the
    // time it waits for a processor on a busy machine is the machine's doing, and is left out.
    const int schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    const auto waitedForProcessor = [schedstat]() -> qint64 {
        char text[96] = {};
        if (schedstat < 0 || pread(schedstat, text, sizeof text - 1, 0) <= 0)
            return 0;
        return QByteArray(text).split(' ').value(1).toLongLong();
    };
    QElapsedTimer clock;
    qint64 last = 0, lastWaited = waitedForProcessor(), longest = 0;
    const auto heldUp = [&] {
        const qint64 now = clock.nsecsElapsed(), waited = waitedForProcessor();
        longest = std::max(longest, now - last - (waited - lastWaited));
        last = now;
        lastWaited = waited;
    };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(2);
    connect(&beat, &QTimer::timeout, this, heldUp);
    const qsizetype asked = game.fakes.pictures.requested.size();
    // An event loop of its own: QTest::qWait sleeps between its turns.
    QEventLoop loop;
    QTimer::singleShot(5 * 500 + 250, &loop, &QEventLoop::quit);
    clock.start();
    beat.start();
    loop.exec();
    beat.stop();
    heldUp();
    if (schedstat >= 0)
        close(schedstat);
    qInfo("longest wait of the 2 ms timer: %.1f ms", double(longest) / 1e6);

    QVERIFY(game.fakes.pictures.requested.size() - asked >= 5);
    QVERIFY2(longest <= 16'000'000,
             qPrintable(QStringLiteral("held up for %1 ms").arg(double(longest) / 1e6)));
    QVERIFY(game.fakes.pictures.settle());
    QVERIFY(game.goesOn());
    QVERIFY2(game.shown() != before, "no picture came");
    if (kind == u"48 megapixels")
        QVERIFY2(showsQuarters(game.shown()), "not the picture the file holds");
}

// The 48-megapixel photo and a tiny file, each read at the shown size in a fresh process: the
// photo raises the peak by little more than the tiny file does, which a decode that held the
// whole picture, even at 1/8 of its size, would not.
void tst_HostilePictures::giantInItsOwnProcess() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString giant = dir.filePath(QStringLiteral("giant.jpg"));
    const QString tiny = dir.filePath(QStringLiteral("tiny.jpg"));
    QVERIFY(write(giant, streamedJpeg({8000, 6000})));
    QVERIFY(write(tiny, jpeg(quarters(QSize(1, 1)))));
    QString why;
    const long giantKb = peakGrowthAlone(giant, &why);
    QVERIFY2(giantKb >= 0, qPrintable(why));
    const long tinyKb = peakGrowthAlone(tiny, &why);
    QVERIFY2(tinyKb >= 0, qPrintable(why));
    QVERIFY2(giantKb - tinyKb <= AloneBoundKb,
             qPrintable(QStringLiteral("the photo's peak passed the tiny file's by %1 kB")
                            .arg(giantKb - tinyKb)));
}

void tst_HostilePictures::bytesRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reads");
    QTest::addColumn<qint64>("mostBytes");
    // A file larger than the reader reads is refused by its size, unread, at every tick.
    QTest::newRow("sparse, 100 GiB") << "sparse 102400" << 5 << qint64(64 * 1024);
    QTest::newRow("sparse, a byte past 64 MiB") << "sparse past" << 5 << qint64(64 * 1024);
    // One as large as it reads is read to its end once, and refused.
    QTest::newRow("sparse, 64 MiB")
        << "sparse 64" << 1 << rt::PictureFileReader::MaxFileBytes + 64 * 1024;
}

// What reading a file costs, in the bytes that the reader's reads return.
void tst_HostilePictures::bytesRead() {
    QFETCH(QString, kind);
    QFETCH(int, reads);
    QFETCH(qint64, mostBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bomb002.jpg"));
    QString why;
    QVERIFY2(make(kind, path, &why), qPrintable(why));
    rt::QtPictures pictures;
    const std::unique_ptr<rt::PictureReader> reader = pictures.reader();

    const qint64 before = bytesReadSoFar();
    for (int read = 0; read < reads; ++read) {
        const Answered answered = readThrough(*reader, path, ShownSize);
        QVERIFY2(answered.came, "no answer");
        QVERIFY(!answered.picture);
    }
    const qint64 read = bytesReadSoFar() - before;
    QVERIFY2(read <= mostBytes, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
}

// A device with no end, one that stat cannot size, in a picture's shape: a start of a picture,
// then bytes that are no marker, for ever. The decoder stops at the reader's largest file.
void tst_HostilePictures::endlessDeviceIsReadNoFurther() {
    class Endless final : public QIODevice {
    public:
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 size) override {
            std::fill(data, data + size, '\0');
            for (qint64 at = 0; at < size && m_given + at < 2; ++at)
                data[at] = m_given + at == 0 ? '\xFF' : '\xD8';
            m_given += size;
            return size;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        qint64 m_given = 0;
    } endless;
    QVERIFY(endless.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const rt::JpegDecode decoded = rt::decodeJpegWatched(endless, ShownSize, nullptr, nullptr,
                                                         rt::PictureFileReader::MaxFileBytes);
    QCOMPARE(decoded.outcome, rt::JpegDecode::Outcome::Refused);
    QCOMPARE(decoded.consumed, rt::PictureFileReader::MaxFileBytes);
}

// A reader that goes while its read is stalled, as on a network share that has stopped
// answering, goes at once; when the read returns later, its thread ends by itself, answering
// nothing, and touches nothing that has gone (the sanitizer tree's AddressSanitizer checks that
// in the reading process).
void tst_HostilePictures::stalledReadIsLeftBehind() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bomb002.jpg"));
    QVERIFY(write(path, shipped("bomb002.jpg")));
    const QString fifo = dir.filePath(QStringLiteral("share"));
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUIBBET_STALLEDREAD));
    environment.insert(QStringLiteral("QUIBBET_STALL_NAMES"), QStringLiteral("bomb002.jpg"));
    environment.insert(QStringLiteral("QUIBBET_STALL_FIFO"), fifo);
    environment.insert(QStringLiteral("QUIBBET_STALL_NOTE"), dir.filePath(QStringLiteral("note")));

    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(QUIBBET_ABANDONEDREAD), {path});
    QVERIFY2(reader.waitForFinished(60000), "the reader did not go while its read was stalled");
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 0);
    bool read = false;
    const qint64 goneMs = reader.readAllStandardOutput().trimmed().toLongLong(&read);
    QVERIFY(read);
    qInfo("the reader went in %lld ms", static_cast<long long>(goneMs));
    QVERIFY2(goneMs < 1000, qPrintable(QStringLiteral("the reader took %1 ms to go").arg(goneMs)));
}

QTEST_MAIN(tst_HostilePictures)
#include "tst_hostilepictures.moc"

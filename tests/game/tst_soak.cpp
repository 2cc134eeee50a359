#include "tests/support/gamescreen.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <unistd.h>

// Two hours of play in one process: 14,400 fuse ticks (two a second) and 32,767 presses of
// "＋", the most a game can take before the count overflows. Memory and open files must not
// creep: resident memory grows by less than 2 MB and the count of open files stays the same.
class tst_Soak : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoHoursOfPlay();
};

namespace {

long residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * sysconf(_SC_PAGESIZE);
}

// Each open file as "number -> target".
QStringList openFiles() {
    QStringList files;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::NoDotAndDotDot | QDir::System))
        files.append(fd.fileName() + QStringLiteral(" -> ") + fd.symLinkTarget());
    return files;
}

} // namespace

void tst_Soak::twoHoursOfPlay() {
    // Bomb number 0 is never reached by counting up; a per-turn limit of 1 hands over at every
    // press, so each press also shows the hand-over box.
    GameScreen game(0, 1);
    game.readPicturesFrom(QStringLiteral(QUIBBET_SOURCE_DIR "/assets"));
    // Each box would otherwise be kept: only their number counts here.
    game.fakes.messageBox.keep = false;
    // Qt converts and scales large images on its shared thread pool, whose idle threads (each
    // with its event file) end after 30 s; kept alive, they leave the count of open files to
    // the program.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    QVERIFY(QTest::qWaitForWindowExposed(game.form));
    QPushButton* add = game.add();
    QVERIFY(add);

    // Warm-up: the first ticks and paints fill Qt's caches and libjpeg's pages.
    constexpr int warmTicks = 20, warmPresses = 100;
    for (int i = 0; i < warmTicks; ++i)
        QVERIFY(game.tick());
    for (int i = 0; i < warmPresses; ++i)
        add->click();
    QCoreApplication::processEvents();

    const long rssBefore = residentBytes();
    const QStringList filesBefore = openFiles();
    QVERIFY(rssBefore > 0 && !filesBefore.isEmpty());

    constexpr int ticks = 14400, presses = 32767;
    // Each tick's request is recorded; the record is emptied as it goes, so that it does not
    // count as the program's memory.
    qsizetype requests = game.fakes.pictures.requested.size();
    game.fakes.pictures.requested.clear();
    for (int i = warmTicks; i < ticks; ++i) {
        QVERIFY(game.tick());
        if (i % 50 == 0) {
            QCoreApplication::processEvents(); // lets the picture be painted now and then
            requests += game.fakes.pictures.requested.size();
            game.fakes.pictures.requested.clear();
        }
    }
    requests += game.fakes.pictures.requested.size();
    for (int i = warmPresses; i < presses; ++i)
        add->click();
    QCoreApplication::processEvents();

    const long rssAfter = residentBytes();
    const QStringList filesAfter = openFiles();
    qInfo("resident memory %ld kB -> %ld kB (%+ld kB), open files %lld -> %lld", rssBefore / 1024,
          rssAfter / 1024, (rssAfter - rssBefore) / 1024, qlonglong(filesBefore.size()),
          qlonglong(filesAfter.size()));

    QVERIFY2(game.goesOn(), "a tick or a press ended the game");
    QCOMPARE(game.count(), QStringLiteral("32767"));
    QCOMPARE(game.fakes.messageBox.count, long(presses));
    // Fuse timer ticks of its own fall among them while events are processed.
    QVERIFY2(requests >= ticks, qPrintable(QString::number(requests)));
    QVERIFY2(!game.shown().isNull(), "the bomb picture went away");
    if (filesAfter.size() != filesBefore.size())
        qInfo("open files before: %s\nafter: %s", qPrintable(filesBefore.join(u'\n')),
              qPrintable(filesAfter.join(u'\n')));
#ifdef QUIBBET_SANITIZED
    // AddressSanitizer holds freed blocks in quarantine (up to 256 MB), so resident memory says
    // nothing there; LeakSanitizer checks at exit that nothing was lost instead.
    qInfo("resident memory bound not checked in a sanitizer build");
#else
    QVERIFY2(rssAfter - rssBefore < 2 * 1024 * 1024, "resident memory grew by 2 MB or more");
#endif
    QCOMPARE(filesAfter.size(), filesBefore.size());
}

QTEST_MAIN(tst_Soak)
#include "tst_soak.moc"

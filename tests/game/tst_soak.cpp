#include "gamescreenharness.h"

#include <QDir>
#include <QFile>
#include <QLabel>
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
    GameScreenHarness game(QStringLiteral(QUIBBET_ASSETS), 0, 1);
    // Qt scales pictures on its shared thread pool, whose idle threads (each with its event
    // file) end after 30 s; kept alive, they leave the count of open files to the program.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    if (!game.hasFuse())
        QSKIP("the game screen has no fuse timer (Timer1 / Timer1_Timer) to soak");
    game.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(game.form));
    auto* add = game.form->findChild<QPushButton*>(QStringLiteral("cmdAdd"));
    QVERIFY(add);

    // Warm-up: the first ticks load the JPEG plugin and the first paints fill Qt's caches.
    constexpr int warmTicks = 20, warmPresses = 100;
    for (int i = 0; i < warmTicks; ++i)
        game.tick();
    for (int i = 0; i < warmPresses; ++i)
        add->click();
    QCoreApplication::processEvents();

    const long rssBefore = residentBytes();
    const QStringList filesBefore = openFiles();
    QVERIFY(rssBefore > 0 && !filesBefore.isEmpty());

    constexpr int ticks = 14400, presses = 32767;
    for (int i = warmTicks; i < ticks; ++i) {
        game.tick();
        if (i % 50 == 0)
            QCoreApplication::processEvents(); // lets the picture be painted now and then
    }
    for (int i = warmPresses; i < presses; ++i)
        add->click();
    QCoreApplication::processEvents();

    const long rssAfter = residentBytes();
    const QStringList filesAfter = openFiles();
    qInfo("resident memory %ld kB -> %ld kB (%+ld kB), open files %lld -> %lld", rssBefore / 1024,
          rssAfter / 1024, (rssAfter - rssBefore) / 1024, qlonglong(filesBefore.size()),
          qlonglong(filesAfter.size()));

    QVERIFY2(game.goesOn(), "a tick or a press ended the game");
    QCOMPARE(game.form->findChild<QLabel*>(QStringLiteral("lblNumber"))->text(),
             QStringLiteral("32767"));
    QCOMPARE(game.box.count, long(presses));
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

#include "tests/support/texts.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// How the real program ends, watched from outside: its exit status and all it printed, also
// while a read of the fuse's pictures never returns.
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// How the real program ends, watched from outside: its exit status and all it printed.
class tst_ProgramEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ends_data();
    void ends();
};

void tst_ProgramEnd::ends_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("status");
    // A pattern for the whole output, line breaks included.
    QTest::addColumn<QString>("printed");

    // What the program runs with: "stalled", the game screen's reads of its pictures held for
    // good, as on a network share that has stopped answering, where the program ends all the
    // same, at once; "closed", its standard error a pipe that nobody reads, with no runtime
    // folder (XDG_RUNTIME_DIR) for Qt to warn of there; "no platform", a platform plugin that
    // is not there.
    QTest::addColumn<QString>("around");

    QTest::newRow("closing the start screen") << "close-start" << 0 << ""
                                              << "";
    QTest::newRow("closing the game screen during play") << "close-game" << 0 << ""
                                                         << "";
    QTest::newRow("終了 with the game screen loaded behind")
        << "explode-quit" << 0 << "game screen loaded behind\n"
        << "";
    QTest::newRow("Esc with the game screen loaded behind")
        << "explode-esc" << 0 << "game screen loaded behind\n"
        << "";
    QTest::newRow("closing the game screen after the explosion, then 終了")
        << "explode-close" << 0 << "running with the explosion screen\n"
        << "";
    const QString errorBox = QStringLiteral("box: ") +
                             QRegularExpression::escape(texts::ApplicationTitle) +
                             QStringLiteral(" \\| 実行時エラー[^|]*\nオーバーフロー[^|]* \\| "
                                            "buttons: OK \\| icon: shown\n");
    QTest::newRow("count overflow") << "overflow" << 1 << errorBox << "";
    // The second error ends the program at once: no second box, and the first one goes.
    QTest::newRow("a second error while the error box is open")
        << "second-error" << 2 << errorBox << "";
    QTest::newRow("closing the game screen, a picture read stalled") << "close-game" << 0 << ""
                                                                     << "stalled";
    QTest::newRow("終了, a picture read stalled")
        << "explode-quit" << 0 << "game screen loaded behind\n"
        << "stalled";
    QTest::newRow("Esc, a picture read stalled")
        << "explode-esc" << 0 << "game screen loaded behind\n"
        << "stalled";
#ifndef QUIBBET_SANITIZED
    // The memory runs out in a handler, and is still short while the box shows. (The sanitizers'
    // allocator ends the program itself where memory runs out.)
    QTest::newRow("memory running out")
        << "out-of-memory" << 1
        << QStringLiteral("box: ") + QRegularExpression::escape(texts::ApplicationTitle) +
               QStringLiteral(" \\| 実行時エラー[^|]* \\| buttons: OK \\| icon: shown\n")
        << "";
#endif
    // On a thread that no handler's net covers, as one of Qt's own.
    QTest::newRow("memory running out on another thread") << "out-of-memory-elsewhere" << 1 << ""
                                                          << "";
    // Nothing to show a window on, as where the memory runs out while Qt loads its platform.
    QTest::newRow("no platform") << "close-start" << 1 << ""
                                 << "no platform";
    QTest::newRow("closing the start screen, standard error closed") << "close-start" << 0 << ""
                                                                     << "closed";
    QTest::newRow("count overflow, standard error closed")
        << "overflow" << 1 << errorBox << "closed";
    QTest::newRow("count overflow, a picture read stalled")
        << "overflow" << 1 << errorBox << "stalled";
}

void tst_ProgramEnd::ends() {
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(QString, around);
    const bool stalled = around == u"stalled";

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("share"));
    const QString note = dir.filePath(QStringLiteral("stalled"));
    QString driver = QStringLiteral(QUIBBET_DRIVER);
    if (stalled) {
        // The driver, in a folder of its own beside the pictures that it reads from there.
        const QString copy = dir.filePath(QStringLiteral("programdriver"));
        QVERIFY(QFile::copy(driver, copy));
        driver = copy;
        for (const char* picture : {"bomb001.jpg", "bomb002.jpg"})
            QVERIFY(QFile::copy(QStringLiteral(QUIBBET_ASSETS "/") + QLatin1String(picture),
                                dir.filePath(QLatin1String(picture))));
        // A FIFO that nobody opens for writing: the stalled reads never return.
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUIBBET_STALLEDREAD));
        environment.insert(QStringLiteral("QUIBBET_STALL_NAMES"),
                           QStringLiteral("bomb001.jpg,bomb002.jpg"));
        environment.insert(QStringLiteral("QUIBBET_STALL_FIFO"), fifo);
        environment.insert(QStringLiteral("QUIBBET_STALL_NOTE"), note);
        program.setProcessEnvironment(environment);
    }
    if (around == u"no platform") {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nowhere"));
        program.setProcessEnvironment(environment);
    }
    if (around == u"closed") {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        program.setProcessEnvironment(environment);
        program.setChildProcessModifier([] {
            int ends[2];
            if (pipe(ends) == 0) {
                close(ends[0]);
                dup2(ends[1], STDERR_FILENO);
                close(ends[1]);
            }
        });
    }
    program.start(driver, {scenario});
    // Well past what the end takes on a busy machine; a program that waited for its stalled read
    // would never end.
    QVERIFY2(program.waitForFinished(60000), "the program did not end");
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    if (stalled)
        QCOMPARE(contents(note), QByteArray("bomb002.jpg\n"));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QRegularExpression whole(QRegularExpression::anchoredPattern(printed));
    QVERIFY2(whole.isValid(), qPrintable(whole.errorString()));
    QVERIFY2(whole.match(output).hasMatch(), qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_ProgramEnd)
#include "tst_programend.moc"

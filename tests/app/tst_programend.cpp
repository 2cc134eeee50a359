/*
 * Starts the driver once for each row with a scenario name as its only argument, waits for it to
 * end and judges it by exit code and standard output. The output must fit the row's pattern as a
 * whole, so a missing line fails as surely as an extra one. Error output is passed through and
 * takes no part in the comparison.
 */
#include "tests/support/texts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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

    QTest::newRow("closing the start screen") << "close-start" << 0 << "";
    QTest::newRow("closing the game screen during play") << "close-game" << 0 << "";
    QTest::newRow("終了 with the game screen loaded behind")
        << "explode-quit" << 0 << "game screen loaded behind\n";
    QTest::newRow("Esc with the game screen loaded behind")
        << "explode-esc" << 0 << "game screen loaded behind\n";
    QTest::newRow("closing the game screen after the explosion, then 終了")
        << "explode-close" << 0 << "running with the explosion screen\n";
    // The title is escaped because it is matched literally inside a pattern. Each [^|]* accepts
    // further text up to the next separator, so only the start of both message lines is fixed.
    const QString errorBox = QStringLiteral("box: ") +
                             QRegularExpression::escape(texts::ApplicationTitle) +
                             QStringLiteral(" \\| 実行時エラー[^|]*\nオーバーフロー[^|]* \\| "
                                            "buttons: OK \\| icon: shown\n");
    QTest::newRow("count overflow") << "overflow" << 1 << errorBox;
    // The second error ends the program at once: no second box, and the first one goes.
    QTest::newRow("a second error while the error box is open") << "second-error" << 2 << errorBox;
}

void tst_ProgramEnd::ends() {
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QFETCH(QString, printed);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QUIBBET_DRIVER), {scenario});
    QVERIFY(program.waitForFinished(60000));
    const QString output = QString::fromUtf8(program.readAllStandardOutput());

    // This comes before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    // The anchors make an empty pattern match only empty output, and make a second box printed
    // after the first fail the row.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(printed));
    QVERIFY2(whole.isValid(), qPrintable(whole.errorString()));
    QVERIFY2(whole.match(output).hasMatch(), qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_ProgramEnd)
#include "tst_programend.moc"

/*
 * Builds a throwaway program folder under each test name, fills it with a copy of the driver, its
 * pictures and a help page, and runs the copy once. A small script placed first on PATH as
 * xdg-open writes down what the driver hands to the desktop. The checks then compare that record
 * with the page's real path and look for the picture report in the driver's standard output.
 * Folder, script and record lie in one temporary directory, so the rows do not affect each other.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The program folder may be any folder: with spaces, Japanese and the shell's metacharacters in
// its name, the fuse still reads its two pictures from it and the help page's URL still names
// the file beside the executable.
class tst_Paths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folders_data();
    void folders();
};

void tst_Paths::folders_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "Quibbet  game";
    QTest::newRow("Japanese") << "爆弾ゲーム　フォルダ";
    // The %20 is plain text in the name. A URL that left its percent sign unencoded would decode
    // to a blank and point to a different folder.
    QTest::newRow("shell metacharacters") << R"(q $(touch pwned) `id` ; & | ' " * ? ! # %20 \)";
}

void tst_Paths::folders() {
    QFETCH(QString, name);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString folder = base.filePath(name);
    QVERIFY(QDir().mkpath(folder));

    const QString program = folder + QStringLiteral("/quibbet");
    QVERIFY(QFile::copy(QStringLiteral(QUIBBET_PATHDRIVER), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    for (const char* picture : {"bomb001.jpg", "bomb002.jpg"})
        QVERIFY(QFile::copy(QStringLiteral(QUIBBET_ASSETS "/") + QLatin1String(picture),
                            folder + u'/' + QLatin1String(picture)));
    QFile page(folder + QStringLiteral("/Index.htm"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>help</body></html>");
    page.close();

    // A desktop opener that writes down what it was given, one argument a line.
    const QString bin = base.filePath(QStringLiteral("bin"));
    const QString opened = base.filePath(QStringLiteral("opened.txt"));
    QVERIFY(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // Appending keeps the record of an earlier call, so a second call of the opener shows up as an
    // extra line instead of replacing the first.
    opener.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$OPENED\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script's folder goes in front of the inherited PATH, otherwise an installed xdg-open
    // would be found first and nothing would be recorded.
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("OPENED"), opened);
    run.setProcessEnvironment(env);
    // The working directory is not the program folder, so the pictures and the page cannot be
    // found through relative paths. It is also where a shell that expanded the name would create
    // "pwned".
    run.setWorkingDirectory(base.path());
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, {});
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    QCOMPARE(run.exitCode(), 0);

    QFile urls(opened);
    QVERIFY2(urls.open(QIODevice::ReadOnly), "the help page was not handed to the opener");
    const QStringList lines = QString::fromUtf8(urls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // One line means one call with one argument. A path split at its blanks would give several.
    QCOMPARE(lines.size(), 1);
    const QUrl url(lines.front(), QUrl::StrictMode);
    QVERIFY2(url.isValid() && url.isLocalFile(), qPrintable(lines.front()));
    // Canonical paths are compared because the temporary directory may itself be reached through a
    // symbolic link.
    QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(),
             QFileInfo(page.fileName()).canonicalFilePath());
    QVERIFY2(!QFile::exists(base.filePath(QStringLiteral("pwned"))), "a shell ran the name");

    QVERIFY2(output.contains(QStringLiteral("fuse: shown")), qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_Paths)
#include "tst_paths.moc"

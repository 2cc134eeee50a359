#include "rt/forms.h"
#include "rt/qthelp.h"
#include "start/frmindex.h"
#include "tests/support/fakeservices.h"
#include "tests/support/texts.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>

using namespace std::chrono_literals;

// The real help opener. In process: the start screen's button with a scripted opener in place
// of xdg-open, watched through the message box. In a child process: the real program from a
// folder with a hostile name, the real xdg-open and a stand-in browser.
class tst_QtHelp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void neverWaitsAndEndKillsOpener();
    void realOpener_data();
    void realOpener();
};

namespace {

// Spaces, non-ASCII letters and both kinds of quotes must survive the trip through the URL. A
// shell that evaluated the name would run the touch and leave a file named pwned, which realOpener
// looks for. It holds no slash, so it stays a single folder name.
const QString HostileName = QStringLiteral("a b 日本語 '$(touch pwned)' \"q\" -leading");

const QString FailureFirst =
    QStringLiteral("Microsoft InternetExplorer（Ver 5.0以上推進）がありません。");
const QString FailureSecond =
    QStringLiteral("（あてはまらない場合は、Orlenwickまで連絡下されば適切な処置をします。）");

// Returns false when the file can't be opened or its permissions can't be set. The file is closed
// before it gets its permissions and is run, since Linux refuses to execute a file that is still
// open for writing.
bool writeScript(const QString& path, const QString& body, bool executable = true) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("#!/bin/sh\n").toUtf8() + body.toUtf8());
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// A file that doesn't exist yet gives an empty list, so a caller can poll a log before its script
// has created it. Empty lines are dropped, the one after the last line break included.
QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The start screen with the real opener and every other service watched.
struct Screen {
    explicit Screen(rt::QtHelp& help)
        : fakes(RealServices{.help = &help}) {
        fakes.program.programFolder = QStringLiteral("/opt/") + HostileName;
        forms.show<frmIndex>();
    }
    void clickHelp() {
        forms.instance<frmIndex>()->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    }
    // Must stay declared before forms, which is built from its services and so has to be destroyed
    // first.
    FakeServices fakes;
    rt::Forms forms{fakes.services};
};

} // namespace

void tst_QtHelp::outcomes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("executable");
    // How long after the start an opener's failure still counts. The 10000 ms rows leave ample
    // room for a slow machine; the 300 ms row has a script that sleeps a second, so its exit
    // status 1 comes too late and no message is expected.
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<bool>("failed");

    // Each opener first records its arguments; "end" marks that it has run to its last line.
    QTest::newRow("opener succeeds") << "echo end >>\"$0.log\"\nexit 0\n" << true << 10000 << false;
    QTest::newRow("opener reports failure") << "echo end >>\"$0.log\"\nexit 3\n"
                                            << true << 10000 << true;
    // The shell sends the signal to itself, so the opener ends by a crash and has no exit status
    // of its own to report.
    QTest::newRow("opener crashes") << "echo end >>\"$0.log\"\nkill -SEGV $$\n"
                                    << true << 10000 << true;
    // An empty script means that outcomes writes no file at all, unlike the next row, where the
    // file exists but can't be started.
    QTest::newRow("opener missing") << "" << true << 10000 << true;
    QTest::newRow("opener not executable") << "exit 0\n" << false << 10000 << true;
    QTest::newRow("failure after the window") << "sleep 1\necho end >>\"$0.log\"\nexit 1\n"
                                              << true << 300 << false;
}

void tst_QtHelp::outcomes() {
    QFETCH(QString, script);
    QFETCH(bool, executable);
    QFETCH(int, windowMs);
    QFETCH(bool, failed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString opener = dir.filePath(QStringLiteral("opener"));
    const QString log = opener + QStringLiteral(".log");
    const bool present = !script.isEmpty();
    if (present) {
        const QString record = QStringLiteral("printf '%s|%s\\n' \"$#\" \"$1\" >>\"$0.log\"\n");
        QVERIFY(writeScript(opener, record + script, executable));
    }

    rt::QtHelp help(opener, std::chrono::milliseconds(windowMs));
    Screen screen(help);
    // Two clicks with no event loop between them: each must start an opener of its own, and each
    // failure must bring its own message, hence the counts of 2 below.
    screen.clickHelp();
    screen.clickHelp();
    // The click never reports by itself: the message comes later, from the event loop.
    QVERIFY(screen.fakes.messageBox.shown.isEmpty());

    // A reference to the live list, not a copy, so that the polling below sees messages as they
    // arrive.
    const auto& shown = screen.fakes.messageBox.shown;
    const bool runs = present && executable;
    if (runs) {
        QTRY_COMPARE_WITH_TIMEOUT(lines(log).count(QStringLiteral("end")), 2, 20000);
        // Lets the openers' ends, late ones included, reach their handlers.
        QTest::qWait(300);
    }
    // Needed for the openers that never run, which leave no log to wait for. Where no failure is
    // expected, the wait above has already given a wrong message time to show.
    if (failed)
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 20000);
    QCOMPARE(shown.size(), failed ? 2 : 0);
    for (const ShownMessage& box : shown) {
        QCOMPARE(box.text, FailureFirst + QStringLiteral("\r\n") + FailureSecond);
        QCOMPARE(box.title, texts::ApplicationTitle);
    }
    QVERIFY(screen.fakes.errors.kinds.isEmpty());
    QVERIFY(screen.forms.instance<frmIndex>()->isVisible());

    if (runs) {
        // Only the argument records hold a bar; the "end" lines drop out.
        const QStringList calls = lines(log).filter(QStringLiteral("|"));
        QCOMPARE(calls.size(), 2);
        for (const QString& call : calls) {
            const QString count = call.section(QLatin1Char('|'), 0, 0);
            // Takes everything after the first bar, so a bar within the argument would not cut it
            // short.
            const QString argument = call.section(QLatin1Char('|'), 1);
            QCOMPARE(count, QStringLiteral("1"));
            // Strict mode rejects a raw space or quote, so the name must arrive percent-encoded;
            // toLocalFile then has to give back the exact path.
            const QUrl url(argument, QUrl::StrictMode);
            QVERIFY2(url.isValid() && url.isLocalFile(), qPrintable(argument));
            QCOMPARE(url.toLocalFile(),
                     screen.fakes.program.programFolder + QStringLiteral("/Index.htm"));
        }
    }
}

void tst_QtHelp::neverWaitsAndEndKillsOpener() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString opener = dir.filePath(QStringLiteral("opener"));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The process number is written to a temporary name and then moved, so once the file exists
    // its content is complete. The exec keeps that number for the sleep, which makes it the
    // process to look for at the end.
    QVERIFY(writeScript(opener, QStringLiteral("echo $$ >\"$0.pid.tmp\"\nmv \"$0.pid.tmp\" \"") +
                                    pidFile + QStringLiteral("\"\nexec sleep 60\n")));
    // Qt warns when a QProcess is destroyed while its process still runs; that warning fails the
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QProcess")));

    // Held by pointer so that the opener can be destroyed while the screen and its message box are
    // still there to watch.
    auto help = std::make_unique<rt::QtHelp>(opener);
    qint64 pid = 0;
    {
        Screen screen(*help);
        QElapsedTimer clock;
        clock.start();
        screen.clickHelp();
        // Far below the script's 60 seconds, so a click that waited for the opener to end would
        // fail here.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 20000);
        pid = lines(pidFile).value(0).toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(screen.fakes.messageBox.shown.isEmpty());

        // The program ends while the opener runs: its kill is no failure to report.
        help.reset();
        QTest::qWait(100);
        QVERIFY(screen.fakes.messageBox.shown.isEmpty());
    }
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means that it was
    // reaped too, as a zombie would still be found.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
}

void tst_QtHelp::realOpener_data() {
    QTest::addColumn<bool>("openerOnPath");
    QTest::newRow("xdg-open with a stand-in browser") << true;
    QTest::newRow("no opener on PATH") << false;
}

void tst_QtHelp::realOpener() {
    QFETCH(bool, openerOnPath);
    if (openerOnPath && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        QSKIP("xdg-open is not installed (xdg-utils)");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    const QString folder = base.filePath(HostileName);
    for (const char* sub : {"bin", "empty", "home", "runtime", "work"})
        QVERIFY(base.mkpath(QString::fromLatin1(sub)));
    QVERIFY(base.mkpath(folder));
    // Qt expects the runtime folder to be open to its owner alone and warns otherwise.
    QVERIFY(QFile::setPermissions(base.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A copy, not a link: the program finds its folder through the executable's real path.
    const QString program = folder + QStringLiteral("/quibbet");
    QVERIFY(QFile::copy(QStringLiteral(QUIBBET_DRIVER), program));
    QVERIFY(QFile::copy(QStringLiteral(QUIBBET_HELP_PAGE), folder + QStringLiteral("/Index.htm")));

    const QString record = base.filePath(QStringLiteral("record"));
    // Records the argument count and then each argument on a line of its own, so a URL split at
    // its spaces would show as more than two lines.
    QVERIFY(
        writeScript(base.filePath(QStringLiteral("bin/browser")),
                    QStringLiteral("printf '%s\\n' \"$#\" \"$@\" >\"$QUIBBET_TEST_RECORD\"\n")));
    // xdg-open tries a mailcap viewer before the browser, should one be installed.
    QVERIFY(
        writeScript(base.filePath(QStringLiteral("bin/run-mailcap")), QStringLiteral("exit 1\n")));

    // Starts empty rather than from the system's environment, so the desktop's own browser and
    // settings can't decide the result.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), openerOnPath ? base.filePath(QStringLiteral("bin")) +
                                                          QStringLiteral(":/usr/bin:/bin")
                                                    : base.filePath(QStringLiteral("empty")));
    env.insert(QStringLiteral("HOME"), base.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.filePath(QStringLiteral("runtime")));
    // Makes xdg-open take its generic way, which honours BROWSER, instead of calling a desktop's
    // own opener.
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
    env.insert(QStringLiteral("BROWSER"), base.filePath(QStringLiteral("bin/browser")));
    env.insert(QStringLiteral("QUIBBET_TEST_RECORD"), record);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString fonts = qEnvironmentVariable("QT_QPA_FONTDIR");
    if (!fonts.isEmpty())
        env.insert(QStringLiteral("QT_QPA_FONTDIR"), fonts);
    // The sanitizer tree's options and leak suppressions hold for the driver as for this test.
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString& name : own.keys())
        if (name.startsWith(QLatin1String("ASAN_")) || name.startsWith(QLatin1String("LSAN_")) ||
            name.startsWith(QLatin1String("UBSAN_")))
            env.insert(name, own.value(name));

    QProcess driver;
    driver.setProcessEnvironment(env);
    // A touch with a relative name would write here, inside the tree that is searched at the end.
    driver.setWorkingDirectory(base.filePath(QStringLiteral("work")));
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(program, {QStringLiteral("help")});
    QVERIFY(driver.waitForFinished(60000));
    const QString output = QString::fromUtf8(driver.readAllStandardOutput());

    QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("entries: 21 3")), qPrintable(output));
    if (openerOnPath) {
        QVERIFY2(!output.contains(QStringLiteral("box:")), qPrintable(output));
        const QStringList given = lines(record);
        QCOMPARE(given.size(), 2);
        QCOMPARE(given[0], QStringLiteral("1"));
        const QUrl url(given[1], QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.isLocalFile(), qPrintable(given[1]));
        QCOMPARE(url.toLocalFile(), folder + QStringLiteral("/Index.htm"));
    } else {
        QCOMPARE(output.count(QStringLiteral("box:")), 1);
        // The driver's output has a plain line feed between the two sentences, where the message
        // box in outcomes receives a carriage return as well.
        QVERIFY2(output.contains(QStringLiteral("box: ") + texts::ApplicationTitle +
                                 QStringLiteral(" | ") + FailureFirst + QStringLiteral("\n") +
                                 FailureSecond + QStringLiteral(" | buttons: OK | icon: none")),
                 qPrintable(output));
        QVERIFY(!QFile::exists(record));
    }

    // Covers the whole tree, hidden entries included, because a command could have run in any of
    // its folders.
    QDirIterator everything(base.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
    while (everything.hasNext())
        QVERIFY2(everything.nextFileInfo().fileName() != QLatin1String("pwned"),
                 "a command in the folder's name was run");
}

QTEST_MAIN(tst_QtHelp)
#include "tst_qthelp.moc"

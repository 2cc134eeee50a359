// The real program, with its real services and error box, plus a script that plays one
// scenario through its widgets, so a test can watch how and with which status it ends.
//
//   programdriver close-start   closes the start screen
//   programdriver close-game    starts a game, then closes the game screen
//   programdriver explode-quit  starts with bomb number 1, presses once, reports whether the
//                               game screen is still loaded, and presses "終了"
//   programdriver explode-esc   the same, ending with Esc
//   programdriver explode-close starts with bomb number 1, presses once, closes the game
//                               screen, reports whether the program still runs, and presses
//                               "終了"
//   programdriver overflow      bomb number 0: presses until the count overflows; the error
//                               box's text is printed and the box accepted
//   programdriver second-error  the same, but while the error box is open a handler of the
//                               game screen fails, as its timer's may (a button's does not run
//                               then); any later box is printed and accepted
//   programdriver out-of-memory the process's address space is limited to what it has, and a
//                               handler then asks for more than that; the error box's text is
//                               printed and the box accepted
//   programdriver out-of-memory-elsewhere
//                               the memory runs out on a thread of the process's own, as on
//                               one of Qt's, which no handler's net covers
//   programdriver help          clicks "ヘルプ"; any box's text is printed and the box accepted;
//                               once the request has an outcome (a box was shown, or the file
//                               named by QUIBBET_TEST_RECORD exists and the opener has ended),
//                               prints the entries and closes the start screen
//
// A scenario whose last step fails to end the program exits with status 43. Where a read of the
// fuse's pictures is made to stall (tests/support/stalledread.cpp, which writes its note to the
// file named by QUIBBET_STALL_NOTE), a scenario that starts a game plays on only once the game
// screen's first read has stalled, and exits with status 45 if none does.

#include "app/program.h"
#include "explosion/frmbomb.h"
#include "game/frmmain.h"
#include "rt/form.h"
#include "rt/forms.h"
#include "rt/values/runtimeerror.h"
#include "start/frmindex.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <thread>

namespace {

void say(const QString& line) {
    QTextStream(stdout) << line << Qt::endl;
}

template <typename W> W* child(QWidget* form, const char* name) {
    return form->findChild<W*>(QString::fromLatin1(name));
}

void startGame(rt::Forms& forms, const QString& maxNumber, const QString& maxAdd) {
    frmIndex* start = forms.instance<frmIndex>();
    child<QLineEdit>(start, "txtMaxNumber")->setText(maxNumber);
    child<QLineEdit>(start, "txtMaxAdd")->setText(maxAdd);
    child<QPushButton>(start, "cmdStart")->click();
    const QString stalled = qEnvironmentVariable("QUIBBET_STALL_NOTE");
    if (!stalled.isEmpty() && !QTest::qWaitFor([&] { return QFile::exists(stalled); }, 30000)) {
        say(QStringLiteral("no stalled read"));
        std::fflush(stdout);
        std::_Exit(45);
    }
}

// Plays up to the explosion; the explosion screen is then the active window.
frmBomb* explode(rt::Forms& forms) {
    startGame(forms, QStringLiteral("1"), QStringLiteral("3"));
    child<QPushButton>(forms.instance<frmMain>(), "cmdAdd")->click();
    frmBomb* bomb = forms.instance<frmBomb>();
    if (!bomb || !QTest::qWaitForWindowActive(bomb)) {
        say(QStringLiteral("no explosion screen"));
        QCoreApplication::exit(44);
        return nullptr;
    }
    return bomb;
}

void sayWhetherTheGameIsLoaded(rt::Forms& forms) {
    frmMain* game = forms.instance<frmMain>();
    say(game && game->isVisible() ? QStringLiteral("game screen loaded behind")
                                  : QStringLiteral("game screen gone"));
}

// The step that should end the program; were it not to, the program ends with 43.
void lastStep(const std::function<void()>& step) {
    QTimer::singleShot(3000, [] { QCoreApplication::exit(43); });
    step();
}

// Whether a box has been shown so far.
bool boxShown = false;

// Whether this process has a child process running (the help page's opener, say).
bool hasChildren() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}

// The process's address space in use, VmSize.
long long mappedBytes() {
    long long kb = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) && std::sscanf(line, "VmSize: %lld", &kb) != 1)
            kb = 0;
        std::fclose(status);
    }
    return kb * 1024;
}

// Prints the modal box's title, text, buttons and icon.
void sayBox(QMessageBox* box) {
    boxShown = true;
    const QList<QAbstractButton*> buttons = box->buttons();
    const bool okOnly = buttons.size() == 1 && buttons[0]->text() == u"OK" &&
                        box->buttonRole(buttons[0]) == QMessageBox::AcceptRole;
    say(QStringLiteral("box: ") + box->windowTitle() + QStringLiteral(" | ") + box->text() +
        QStringLiteral(" | buttons: ") + (okOnly ? QStringLiteral("OK") : QStringLiteral("other")) +
        QStringLiteral(" | icon: ") +
        (box->icon() == QMessageBox::NoIcon ? QStringLiteral("none") : QStringLiteral("shown")));
}

// Runs onBox with each modal box that opens.
void watchBoxes(const std::function<void(QMessageBox*)>& onBox) {
    auto* watcher = new QTimer(qApp);
    QObject::connect(watcher, &QTimer::timeout, [onBox] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            onBox(box);
    });
    watcher->start(20);
}

// Accepts whatever modal box opens, after printing it.
void acceptBoxes() {
    watchBoxes([](QMessageBox* box) {
        sayBox(box);
        box->accept();
    });
}

// Bomb number 0 and no limit: presses "＋" until the count overflows.
void overflow(rt::Forms& forms) {
    startGame(forms, QStringLiteral("0"), QStringLiteral("0"));
    QPushButton* add = child<QPushButton>(forms.instance<frmMain>(), "cmdAdd");
    for (int i = 0; i < 32768; ++i)
        add->click();
}

void script(rt::Forms& forms, rt::Services& services, const QString& scenario) {
    if (scenario == QLatin1String("close-start")) {
        forms.instance<frmIndex>()->close();
    } else if (scenario == QLatin1String("close-game")) {
        startGame(forms, QStringLiteral("21"), QStringLiteral("3"));
        forms.instance<frmMain>()->close();
    } else if (scenario == QLatin1String("explode-quit")) {
        if (frmBomb* bomb = explode(forms)) {
            sayWhetherTheGameIsLoaded(forms);
            lastStep([bomb] { child<QPushButton>(bomb, "Command1")->click(); });
        }
    } else if (scenario == QLatin1String("explode-esc")) {
        if (frmBomb* bomb = explode(forms)) {
            sayWhetherTheGameIsLoaded(forms);
            lastStep([bomb] { QTest::keyClick(bomb, Qt::Key_Escape); });
        }
    } else if (scenario == QLatin1String("explode-close")) {
        if (!explode(forms))
            return;
        forms.instance<frmMain>()->close();
        QTimer::singleShot(200, [&forms] {
            frmBomb* bomb = forms.instance<frmBomb>();
            say(bomb && bomb->isVisible() ? QStringLiteral("running with the explosion screen")
                                          : QStringLiteral("explosion screen gone"));
            if (bomb)
                lastStep([bomb] { child<QPushButton>(bomb, "Command1")->click(); });
        });
    } else if (scenario == QLatin1String("overflow")) {
        acceptBoxes();
        overflow(forms);
    } else if (scenario == QLatin1String("second-error")) {
        watchBoxes([&forms, &services](QMessageBox* box) {
            const bool first = !boxShown;
            sayBox(box);
            if (!first) {
                box->accept();
                return;
            }
            frmMain* game = forms.instance<frmMain>();
            lastStep([&services, game] {
                rt::dispatch(services, game,
                             [] { throw rt::RuntimeError(rt::RuntimeError::Kind::Internal); });
            });
        });
        overflow(forms);
    } else if (scenario == QLatin1String("out-of-memory")) {
        acceptBoxes();
        rt::dispatch(services, nullptr, [] {
            // What the process has mapped now, and a little more for what the handler below
            // leaves: the memory runs out as it does under ulimit -v.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(mappedBytes() + 256 * 1024);
            setrlimit(RLIMIT_AS, &limit);
            // Called as a function, which no compiler may leave out as it may a new-expression.
            void* more = ::operator new(64 * 1024 * 1024);
            ::operator delete(more);
        });
    } else if (scenario == QLatin1String("out-of-memory-elsewhere")) {
        std::thread([] { throw std::bad_alloc(); }).detach();
    } else if (scenario == QLatin1String("help")) {
        acceptBoxes();
        child<QPushButton>(forms.instance<frmIndex>(), "cmdHelp")->click();
        const QString record = qEnvironmentVariable("QUIBBET_TEST_RECORD");
        auto* outcome = new QTimer(qApp);
        QObject::connect(outcome, &QTimer::timeout, [&forms, record, outcome] {
            if (!boxShown && !(QFile::exists(record) && !hasChildren()))
                return;
            outcome->stop();
            // Time for the opener's end to reach the program, which must report nothing now.
            QTimer::singleShot(300, [&forms] {
                frmIndex* start = forms.instance<frmIndex>();
                say(QStringLiteral("entries: ") + child<QLineEdit>(start, "txtMaxNumber")->text() +
                    QStringLiteral(" ") + child<QLineEdit>(start, "txtMaxAdd")->text());
                lastStep([start] { start->close(); });
            });
        });
        outcome->start(20);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return runProgram(argc, argv, [&scenario](rt::Forms& forms, rt::Services& services) {
        script(forms, services, scenario);
    });
}

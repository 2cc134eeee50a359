// The real program with its real services, run from whatever folder it was copied to: presses
// "ヘルプ", then starts a game with the default entries and watches the bomb picture over two
// fuse ticks. Prints "fuse: shown" when the ticks replaced the built-in picture with the files
// beside the executable, "fuse: kept" when they did not, "fuse: none" without a fuse timer.

#include "app/program.h"
#include "game/frmmain.h"
#include "rt/forms.h"
#include "rt/services.h"
#include "start/frmindex.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[]) {
    QImage before;
    return runProgram(argc, argv, [&before](rt::Forms& forms, rt::Services& services) {
        frmIndex* start = forms.instance<frmIndex>();
        start->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
        start->findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
        QWidget* bomb = forms.instance<frmMain>()->findChild<QWidget*>(QStringLiteral("imgBomb"));
        if (bomb)
            before = bomb->grab().toImage();
        // Two ticks of 500 ms, and time for the opener to run.
        QTimer::singleShot(1400, [&forms, &services, &before] {
            frmMain* game = forms.instance<frmMain>();
            QWidget* bomb = game ? game->findChild<QWidget*>(QStringLiteral("imgBomb")) : nullptr;
            const bool fuse = game && game->findChild<QTimer*>(QStringLiteral("Timer1"));
            const char* seen = !fuse || !bomb                     ? "none"
                               : bomb->grab().toImage() != before ? "shown"
                                                                  : "kept";
            QTextStream(stdout) << "fuse: " << seen << Qt::endl;
            QCoreApplication::exit(services.program.hasEnded() ? 1 : 0);
        });
    });
}

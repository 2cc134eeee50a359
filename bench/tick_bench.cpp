// A profiling tool for the fuse tick: shows the game screen and times, run by run, one tick of
// the fuse timer as the game runs it (ask the program folder, read the file, decode it to the
// picture's size, show it and repaint) and the picture service's read and decode alone, and
// prints their medians. Run it under perf or callgrind to see where a tick goes.
//
//   tick_bench [runs] [folder]    runs defaults to 301; folder to the build's program folder
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or on a display.

#include "forms.h"
#include "frmmain.h"
#include "image.h"
#include "mdlmain.h"
#include "mdlpublic.h"
#include "qthelp.h"
#include "qtservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// The program folder that the benchmark points the game screen at.
class BenchProgram final : public rt::ProgramService {
public:
    explicit BenchProgram(QString folder)
        : m_folder(std::move(folder)) {}
    QString folder() const override { return m_folder; }
    void end(int) override { m_ended = true; }
    bool hasEnded() const override { return m_ended; }
    int exitStatus() const override { return 0; }

private:
    QString m_folder;
    bool m_ended = false;
};

double medianMicroseconds(std::vector<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1000.0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 301;
    const QString folder = args.size() > 2 ? args[2] : QStringLiteral(QUIBBET_PROGRAM_DIR);

    rt::QtMessageBox messageBox;
    BenchProgram program(folder);
    rt::QtErrorReporter errors(program, mdlMain::ApplicationTitle);
    rt::QtPictures pictures;
    rt::QtHelp help;
    rt::QtScreens screens;
    rt::Services services{
        messageBox, program, errors, pictures, help, screens, mdlMain::ApplicationTitle};
    rt::Forms forms(services);
    mdlPublic::MaxNumber = 21;
    mdlPublic::MaxAdd = 3;
    forms.show<frmMain>();
    frmMain* form = forms.instance<frmMain>();
    auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* imgBomb = form->findChild<rt::Image*>(QStringLiteral("imgBomb"));
    timer->stop();
    const QSize shown = imgBomb->pixelSize();
    const QString files[] = {folder + QStringLiteral("/bomb002.jpg"),
                             folder + QStringLiteral("/bomb001.jpg")};

    std::vector<qint64> ticks;
    std::vector<qint64> decodes;
    QElapsedTimer clock;
    const int warmUp = 10;
    for (int i = 0; i < warmUp + runs; ++i) {
        // The tick, as the timer would run it, and the paint that puts it on the screen.
        const QImage before = imgBomb->grab().toImage();
        clock.start();
        QMetaObject::invokeMethod(timer, "timeout");
        imgBomb->repaint();
        const qint64 tick = clock.nsecsElapsed();
        if (imgBomb->grab().toImage() == before) {
            QTextStream(stderr) << "the tick showed no new picture: are " << files[0] << " and "
                                << files[1] << " there?\n";
            return 1;
        }

        clock.start();
        const std::optional<QImage> decoded = pictures.load(files[i % 2], shown);
        const qint64 decode = clock.nsecsElapsed();
        if (!decoded)
            return 1;

        if (i >= warmUp) {
            ticks.push_back(tick);
            decodes.push_back(decode);
        }
    }

    QTextStream(stdout) << "runs: " << runs << ", picture " << shown.width() << " x "
                        << shown.height() << " device pixels\n"
                        << "tick (folder, read, decode, show, repaint), median: "
                        << medianMicroseconds(ticks) << " us\n"
                        << "picture service (read, decode), median: " << medianMicroseconds(decodes)
                        << " us\n";
    return 0;
}

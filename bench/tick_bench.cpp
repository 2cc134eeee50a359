// A profiling tool for the fuse tick: shows the game screen and times, run by run, one tick of
// the fuse timer as the game runs it, from the timer's timeout (ask the program folder, ask the
// picture reader for the file) to the new picture painted (the reader's answer, decoded anew only
// if the file changed, shown and repainted), and how long the GUI thread spent in the tick's own
// handler; it prints their medians and the longest, the first two ticks (each file's first
// decode) apart, and the decode alone for comparison. Run it under perf or callgrind to see
// where a tick goes.
//
//   tick_bench [runs] [folder]    runs defaults to 301; folder to the build's program folder
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or on a display.

#include "app/mdlmain.h"
#include "common/mdlpublic.h"
#include "game/frmmain.h"
#include "rt/forms.h"
#include "rt/image.h"
#include "rt/pictures/jpeg.h"
#include "rt/qthelp.h"
#include "rt/qtservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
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

// Counts the paints of a widget, and ends a wait for the next one.
class Paints final : public QObject {
public:
    int count = 0;
    QEventLoop* waiting = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            if (waiting)
                waiting->quit();
        }
        return false;
    }
};

double medianMicroseconds(std::vector<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1000.0;
}

double longestMicroseconds(const std::vector<qint64>& nanoseconds) {
    return double(*std::max_element(nanoseconds.begin(), nanoseconds.end())) / 1000.0;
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
    Paints paints;
    imgBomb->installEventFilter(&paints);
    const QSize size = imgBomb->pixelSize();
    const QString files[] = {folder + QStringLiteral("/bomb002.jpg"),
                             folder + QStringLiteral("/bomb001.jpg")};

    std::vector<qint64> firsts, ticks, handlers, decodes;
    QElapsedTimer clock;
    const int warmUp = 10;
    // The window's first paints come first.
    QEventLoop shown;
    QTimer::singleShot(200, &shown, &QEventLoop::quit);
    shown.exec();
    QImage before = imgBomb->grab().toImage();
    for (int i = 0; i < warmUp + runs; ++i) {
        // The tick, as the timer would run it, and the paint that puts its picture on the screen.
        const int painted = paints.count;
        clock.start();
        QMetaObject::invokeMethod(timer, "timeout");
        const qint64 handler = clock.nsecsElapsed();
        if (paints.count == painted) {
            QEventLoop loop;
            paints.waiting = &loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            paints.waiting = nullptr;
        }
        const qint64 tick = clock.nsecsElapsed();
        const QImage after = imgBomb->grab().toImage();
        if (paints.count == painted || after == before) {
            QTextStream(stderr) << "the tick showed no new picture: are " << files[0] << " and "
                                << files[1] << " there, and not alike?\n";
            return 1;
        }
        before = after;
        if (i < 2)
            firsts.push_back(tick);
        if (i >= warmUp) {
            ticks.push_back(tick);
            handlers.push_back(handler);
        }
    }
    // Apart from the ticks, whose caches it would clear; fewer runs, each a whole decode.
    for (int i = 0; i < std::max(3, runs / 10); ++i) {
        clock.start();
        const std::optional<QImage> decoded = rt::readJpeg(files[i % 2], size);
        decodes.push_back(clock.nsecsElapsed());
        if (!decoded)
            return 1;
    }

    QTextStream(stdout) << "runs: " << runs << ", picture " << size.width() << " x "
                        << size.height() << " device pixels\n"
                        << "tick (timeout to the new picture painted): median "
                        << medianMicroseconds(ticks) << " us, longest "
                        << longestMicroseconds(ticks) << " us\n"
                        << "first two ticks (each file decoded): " << firsts[0] / 1000.0 << " us, "
                        << firsts[1] / 1000.0 << " us\n"
                        << "GUI thread in the tick's handler: median "
                        << medianMicroseconds(handlers) << " us, longest "
                        << longestMicroseconds(handlers) << " us\n"
                        << "decode alone (readJpeg), median of " << decodes.size() << ": "
                        << medianMicroseconds(decodes) << " us\n";
    return 0;
}

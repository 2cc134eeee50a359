// Times one fuse tick of the game screen (read the file, decode it, show it) against a plain
// full-size load of the same file followed by a smooth scale to the picture's size, in the same
// process, and prints the medians and their ratio. For reference it also times the picture
// service's decode alone, and the smallest decode libjpeg offers (1/8 scale), which still has to
// entropy-decode the whole file and so bounds what any tick can save.
//
//   tick_bench [runs] [folder]    runs defaults to 301; folder to the build's program folder
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or on a display.

#include "app/mdlmain.h"
#include "app/mdlpublic.h"
#include "app/rt/forms.h"
#include "app/rt/image.h"
#include "app/rt/qthelp.h"
#include "app/rt/qtservices.h"
#include "game/frmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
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
    std::vector<qint64> plain;
    std::vector<qint64> decodes;
    std::vector<qint64> floors;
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

        // The same file the tick just read, loaded whole and scaled as a plain program would.
        const QString& file = files[i % 2];
        clock.start();
        const QImage full(file);
        const QImage scaled = full.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const qint64 load = clock.nsecsElapsed();
        if (scaled.isNull())
            return 1;

        clock.start();
        const std::optional<QImage> decoded = pictures.load(file, shown);
        const qint64 decode = clock.nsecsElapsed();

        clock.start();
        QImageReader eighth(file, "jpeg");
        eighth.setScaledSize(eighth.size() / 8);
        const QImage smallest = eighth.read();
        const qint64 floor = clock.nsecsElapsed();
        if (!decoded || smallest.isNull())
            return 1;

        if (i >= warmUp) {
            ticks.push_back(tick);
            plain.push_back(load);
            decodes.push_back(decode);
            floors.push_back(floor);
        }
    }

    const double tickUs = medianMicroseconds(ticks);
    const double plainUs = medianMicroseconds(plain);
    QTextStream(stdout) << "runs: " << runs << ", picture " << shown.width() << " x "
                        << shown.height() << " device pixels\n"
                        << "tick (read, decode, show), median: " << tickUs << " us\n"
                        << "plain full-size load + smooth scale, median: " << plainUs << " us\n"
                        << "ratio: " << QString::number(tickUs / plainUs, 'f', 3) << "\n"
                        << "for reference, medians: picture service decode "
                        << medianMicroseconds(decodes) << " us, 1/8-scale decode "
                        << medianMicroseconds(floors) << " us\n";
    return 0;
}

#include "app/program.h"

#include "app/mdlmain.h"
#include "common/product.h"
#include "rt/application.h"
#include "rt/brokenpipes.h"
#include "rt/forms.h"
#include "rt/qtservices.h"
#include "rt/sessionbus.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

namespace {

// Read with Qt's own PNG reader and nothing else: left to find a reader itself, QImageReader
// (and QIcon from a file name) loads every image plugin to ask it, before the first window.
QIcon windowIcon() {
    QImageReader reader(QStringLiteral(":/assets/quibbet.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace

int runProgram(int& argc, char** argv,
               const std::function<void(rt::Forms&, rt::Services&)>& alongside) {
    rt::survivePipesClosed();
    rt::disableSessionBusAutolaunch();
    // Qt names the X11 windows' class after the application, which is otherwise the name the
    // executable was started by.
    QCoreApplication::setApplicationName(QString::fromUtf16(product::Command));
    QGuiApplication::setDesktopFileName(QString::fromUtf16(product::AppId));
    rt::Application app(argc, argv);
    app.setWindowIcon(windowIcon());
    rt::QtServices qt(mdlMain::ApplicationTitle);
    rt::Forms forms(qt.services());
    if (alongside)
        QTimer::singleShot(0, &app, [&] { alongside(forms, qt.services()); });
    return app.run(qt.services(), [&forms] { mdlMain::Main(forms); });
}

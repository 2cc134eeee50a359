#include "app/program.h"

#include "app/mdlmain.h"
#include "common/product.h"
#include "rt/application.h"
#include "rt/brokenpipes.h"
#include "rt/forms.h"
#include "rt/heap.h"
#include "rt/qtservices.h"
#include "rt/sessionbus.h"

#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// The pixels compiled in, read by Qt's own XPM code: an image reader, even told the format, first
// looks through every image plugin's metadata, and a PNG would need libpng at start-up.
#include "assets/quibbet.xpm"

QIcon windowIcon() {
    return QIcon(QPixmap(quibbet_icon));
}

QtMessageHandler qtMessages = nullptr;
std::terminate_handler terminating = nullptr;

// Memory that runs out on a thread of Qt's own (its D-Bus connection's, say), where no handler's
// net can catch it: Qt's threads let it go on to std::terminate. The end with status 1, as after
// the error box, rather than an abort; anything else that ends there is left to do as before.
[[noreturn]] void endOnLostMemory() {
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            // Unbuffered: nothing to allocate.
            std::fputs("quibbet: out of memory\n", stderr);
            std::_Exit(1);
        } catch (...) {
        }
    }
    if (terminating)
        terminating();
    std::abort();
}

// Qt's fatal errors while the application is made, before a box could show: no platform to show
// windows on (none there, or the memory ran out while it loaded). Qt's message, then the end with
// status 1, as after the error box, rather than an abort.
void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtMessages)
        qtMessages(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(1);
    }
}

int run(int& argc, char** argv, const std::function<void(rt::Forms&, rt::Services&)>& alongside) {
    // Qt names the X11 windows' class after the application, which is otherwise the name the
    // executable was started by.
    QCoreApplication::setApplicationName(QString::fromUtf16(product::Command));
    QGuiApplication::setDesktopFileName(QString::fromUtf16(product::AppId));
    qtMessages = qInstallMessageHandler(endOnFatal);
    rt::Application app(argc, argv);
    qInstallMessageHandler(qtMessages);
    app.setWindowIcon(windowIcon());
    rt::QtServices qt(mdlMain::ApplicationTitle);
    rt::Forms forms(qt.services());
    if (alongside)
        QTimer::singleShot(0, &app, [&] { alongside(forms, qt.services()); });
    return app.run(qt.services(), [&forms] { mdlMain::Main(forms); });
}

} // namespace

int runProgram(int& argc, char** argv,
               const std::function<void(rt::Forms&, rt::Services&)>& alongside) {
    rt::shareOneHeap();
    rt::survivePipesClosed();
    terminating = std::set_terminate(endOnLostMemory);
    rt::disableSessionBusAutolaunch();
    // What fails before the error reporter is there, or before the event loop runs (memory
    // running out while the application is made): no box can be shown yet.
    try {
        return run(argc, argv, alongside);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "quibbet", error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: failed to start\n", argc > 0 ? argv[0] : "quibbet");
    }
    return 1;
}

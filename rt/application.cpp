#include "rt/application.h"

#include "rt/accessibility.h"
#include "rt/fontconfiguration.h"
#include "rt/fonts.h"
#include "rt/form.h"
#include "rt/services.h"
#include "rt/values/runtimeerror.h"

#include <QAccessible>

namespace rt {

namespace {

// The font configuration loads while QApplication makes its connection to the window system and
// loads its plugins.
int& startingFontConfiguration(int& argc) {
    startLoadingFontConfiguration();
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(startingFontConfiguration(argc), argv) {
    finishLoadingFontConfiguration();
    setFont(defaultFont());
    QAccessible::installFactory(accessibleInterface);
}

int Application::run(Services& services, const std::function<void()>& startUp) {
    // notify reports through this pointer, so an exception caught while run is not active gets no
    // report.
    m_services = &services;
    dispatch(services, nullptr, startUp);
    // A quit requested before exec() has no effect on it, so a program that start-up has ended
    // must not enter the loop.
    const int status = services.program.hasEnded() ? services.program.exitStatus() : exec();
    m_services = nullptr;
    return status;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Showing a box from inside notify can recurse into painting; report on the next turn
        // of the event loop instead.
        if (Services* services = m_services) {
            QMetaObject::invokeMethod(
                this,
                [services] {
                    services->errors.unhandled(RuntimeError(RuntimeError::Kind::Internal), nullptr);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
}

} // namespace rt

#include "application.h"

#include "fonts.h"
#include "form.h"
#include "runtimeerror.h"
#include "services.h"

#include <QAccessibleWidget>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace rt {

namespace {

// Read with Qt's own PNG reader and nothing else: left to find a reader itself, QImageReader
// (and QIcon from a file name) loads every image plugin to ask it, before the first window.
QImage iconImage() {
    QImageReader reader(QStringLiteral(":/assets/quibbet.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A form is a plain QWidget window, which Qt exposes as an anonymous client area; screen
// readers announce a window by its frame role, so each form is exposed as a window.
QAccessibleInterface* formAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("rt::Form") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    setFont(defaultFont());
    setWindowIcon(QIcon(QPixmap::fromImage(iconImage())));
    QAccessible::installFactory(formAccessible);
}

int Application::run(Services& services, const std::function<void()>& startUp) {
    m_services = &services;
    dispatch(services, startUp);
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
                    services->errors.unhandled(RuntimeError(RuntimeError::Kind::Internal));
                },
                Qt::QueuedConnection);
        }
        return false;
    }
}

} // namespace rt

#include "rt/application.h"

#include "rt/announcer.h"
#include "rt/fonts.h"
#include "rt/form.h"
#include "rt/image.h"
#include "rt/label.h"
#include "rt/line.h"
#include "rt/runtimeerror.h"
#include "rt/services.h"
#include "rt/textbox.h"
#include "rt/textboxaccessible.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rt {

namespace {

// A label reads as static text named by its caption.
class LabelAccessible final : public QAccessibleWidget {
public:
    explicit LabelAccessible(Label* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const Label*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// An announcer is a notification of its window, named by what it says; it has no place among
// the window's controls.
class AnnouncerAccessible final : public QAccessibleObject {
public:
    explicit AnnouncerAccessible(Announcer* announcer)
        : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? static_cast<const Announcer*>(object())->text()
                                         : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// A form, a picture and a line are plain QWidgets, which Qt exposes as anonymous client areas:
// screen readers announce a window by its frame role, and a picture and a line by theirs.
QAccessibleInterface* accessible(const QString& className, QObject* object) {
    if (!object)
        return nullptr;
    if (className == QLatin1String("rt::Announcer"))
        return new AnnouncerAccessible(static_cast<Announcer*>(object));
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("rt::Form"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("rt::Label"))
        return new LabelAccessible(static_cast<Label*>(object));
    if (className == QLatin1String("rt::TextBox"))
        return new TextBoxAccessible(static_cast<TextBox*>(object));
    if (className == QLatin1String("rt::Image"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("rt::Line"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    return nullptr;
}

} // namespace

void disableSessionBusAutolaunch() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The bus that libdbus takes when no address is given: a socket of the user's there, not a
    // link to one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (!runtime.isEmpty() && ::lstat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid())
        return;
    // An address of a kind that libdbus does not know: connecting to it fails at once, and
    // nothing is autolaunched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    setFont(defaultFont());
    QAccessible::installFactory(accessible);
}

int Application::run(Services& services, const std::function<void()>& startUp) {
    m_services = &services;
    dispatch(services, nullptr, startUp);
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

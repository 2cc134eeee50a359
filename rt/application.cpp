#include "application.h"

#include "fonts.h"
#include "form.h"
#include "label.h"
#include "runtimeerror.h"
#include "services.h"

#include <QAccessibleWidget>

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

// A form is a plain QWidget window, which Qt exposes as an anonymous client area; screen
// readers announce a window by its frame role, so each form is exposed as a window.
QAccessibleInterface* accessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("rt::Form"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("rt::Label"))
        return new LabelAccessible(static_cast<Label*>(object));
    return nullptr;
}

} // namespace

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

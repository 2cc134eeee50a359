#include "rt/forms.h"

#include "rt/form.h"
#include "rt/services.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace rt {

Forms::Forms(Services& services)
    : m_services(services) {}

Forms::~Forms() {
    for (auto it = m_loaded.crbegin(); it != m_loaded.crend(); ++it)
        delete it->form.data();
    for (const QPointer<Form>& form : std::as_const(m_unloaded))
        delete form.data();
}

Form* Forms::find(const QMetaObject& type) const {
    for (const Loaded& loaded : m_loaded) {
        if (loaded.type == &type && loaded.form)
            return loaded.form.data();
    }
    return nullptr;
}

Form* Forms::load(const QMetaObject& type, Form* form) {
    // Forms whose windows the user closed have gone by themselves.
    m_loaded.removeIf([](const Loaded& loaded) { return loaded.form.isNull(); });
    // Closing a window unloads its form, as the title bar's close does.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Registered before its load runs: the load may already reach the form through here.
    m_loaded.append({&type, form});
    form->load();
    return form;
}

void Forms::openOnProgramsScreen(Form& form) const {
    QScreen* screen = m_services.screens.screen();
    form.setScreen(screen);
    // A window manager puts a new window on the monitor of its own choice (openbox: the first
    // one), and Qt, with none, centres it on the screen its window was made for.
    if (QGuiApplication::screens().size() < 2 || form.testAttribute(Qt::WA_Moved))
        return;
    QRect place(QPoint(), form.size());
    place.moveCenter(screen->availableGeometry().center());
    form.move(place.topLeft());
}

void Forms::showLoaded(Form& form) {
    form.show();
}

void Forms::unload(const QMetaObject& type) {
    Form* closing = find(type);
    if (!closing)
        return;
    m_loaded.removeIf([closing](const Loaded& loaded) { return loaded.form == closing; });
    m_unloaded.append(closing);
    // The form is deleted later, on the event loop; its memory is free only after that.
    QObject::connect(closing, &QObject::destroyed,
                     [] { QTimer::singleShot(0, &releaseFreedMemory); });
    closing->close();
}

} // namespace rt

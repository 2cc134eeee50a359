#pragma once

#include <QList>
#include <QPointer>

struct QMetaObject;

namespace rt {

class Form;
struct Services;

// The registry of a program's forms: one instance of each form type, made on its first show and
// gone once its window has closed. It knows no form type in advance: any F that derives from
// Form, has Q_OBJECT and is constructible as F(Forms&, Services&) can be shown. Owns the forms
// that are still open when it is destroyed, and deletes them newest first.
class Forms {
public:
    explicit Forms(Services& services);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // Makes the instance on first use and runs its load before it is visible, then shows it
    // modeless with no owner. Returns at once. A run-time error in the load leaves the form
    // loaded but not shown. A form shown for the first time opens on the screen the program is
    // seen on (rt::ScreenService), made for that screen's scale; where there are several
    // screens, a form that has not placed its window itself opens in the middle of that one,
    // not where the window system would choose.
    template <typename F> void show() {
        Form* form = find(F::staticMetaObject);
        if (!form) {
            releaseFreedMemory();
            form = load(F::staticMetaObject, new F(*this, m_services));
            openOnProgramsScreen(*form);
        }
        showLoaded(*form);
    }

    // Closes the window; the instance goes away, and once it has, the memory it freed is given
    // back to the system where the C library allows. Does nothing for a form that is not loaded.
    template <typename F> void unload() { unload(F::staticMetaObject); }

    // The loaded instance, or null.
    template <typename F> F* instance() const { return static_cast<F*>(find(F::staticMetaObject)); }

private:
    struct Loaded {
        const QMetaObject* type;
        QPointer<Form> form;
    };

    Form* find(const QMetaObject& type) const;
    // Gives the heap's free pages back to the system, where the C library allows: one file for
    // each (freedmemory_glibc.cpp, freedmemory_other.cpp).
    static void releaseFreedMemory();
    // Registers the new instance, then runs its load; returns it.
    Form* load(const QMetaObject& type, Form* form);
    void openOnProgramsScreen(Form& form) const;
    static void showLoaded(Form& form);
    void unload(const QMetaObject& type);

    Services& m_services;
    // In the order of their first show.
    QList<Loaded> m_loaded;
    // Unloaded forms whose deferred deletion may still be pending.
    QList<QPointer<Form>> m_unloaded;
};

} // namespace rt

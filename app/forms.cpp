/*
 * Keeps one slot per form type, which show() fills and unload() empties. A closed form is deleted
 * on a later turn of the event loop, so the slots are QPointers that turn null by themselves, and
 * the destructor deletes whatever the loop never reached.
 */
#include "forms.h"

#include "explosion/frmbomb.h"
#include "game/frmmain.h"
#include "start/frmindex.h"

Forms::Forms(rt::Services& services)
    : m_services(services) {}

Forms::~Forms() {
    delete m_bomb.data();
    delete m_main.data();
    delete m_index.data();
    for (const QPointer<QWidget>& form : std::as_const(m_unloaded))
        delete form.data();
}

template <typename F> QPointer<F>& Forms::slot() {
    if constexpr (std::is_same_v<F, frmIndex>)
        return m_index;
    else if constexpr (std::is_same_v<F, frmMain>)
        return m_main;
    else
        return m_bomb;
}

template <typename F> void Forms::show() {
    QPointer<F>& form = slot<F>();
    if (!form) {
        // Stored before load() runs, so that instance() already finds the form from inside it.
        form = new F(*this, m_services);
        // Closing a window unloads its form, as the title bar's close does.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->load();
    }
    form->show();
}

template <typename F> void Forms::unload() {
    QPointer<F>& form = slot<F>();
    if (!form)
        return;
    F* closing = form.data();
    // Emptied before close(), so that a show() made during the closing builds a new form.
    form.clear();
    m_unloaded.append(closing);
    closing->close();
}

template <typename F> F* Forms::instance() const {
    return const_cast<Forms*>(this)->slot<F>().data();
}

// The templates are defined only here, so a new form type needs its own instantiations and a
// branch in slot().
template void Forms::show<frmIndex>();
template void Forms::show<frmMain>();
template void Forms::show<frmBomb>();
template void Forms::unload<frmIndex>();
template void Forms::unload<frmMain>();
template void Forms::unload<frmBomb>();
template frmIndex* Forms::instance<frmIndex>() const;
template frmMain* Forms::instance<frmMain>() const;
template frmBomb* Forms::instance<frmBomb>() const;

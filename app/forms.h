#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace rt {
struct Services;
}
class frmIndex;
class frmMain;
class frmBomb;

// The registry of the program's three screens: one instance of each, made on its first show.
// Owns what is still open when it is destroyed.
class Forms {
public:
    explicit Forms(rt::Services& services);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // Makes the instance on first use and runs its load before it is visible, then shows it
    // modeless with no owner. Returns at once.
    template <typename F> void show();
    // Closes the window; the instance goes away. Does nothing for a form that is not loaded.
    template <typename F> void unload();
    // The loaded instance, or null.
    template <typename F> F* instance() const;

private:
    template <typename F> QPointer<F>& slot();

    rt::Services& m_services;
    QPointer<frmIndex> m_index;
    QPointer<frmMain> m_main;
    QPointer<frmBomb> m_bomb;
    // Unloaded forms whose deferred deletion may still be pending.
    QList<QPointer<QWidget>> m_unloaded;
};

/*
 * Writes the Motif window hints straight to the X server over Qt's own XCB connection, where the
 * build has XCB; otherwise the function is empty. Where a step on the way yields nothing, it
 * returns and leaves the window's hints as they were.
 */
#include "windowhints.h"

#include <QWidget>

#ifdef QUIBBET_HAVE_XCB
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace rt {

#ifdef QUIBBET_HAVE_XCB

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
enum : std::uint32_t { HasFunctions = 1U << 0, HasDecorations = 1U << 1 };
enum : std::uint32_t { MayMove = 1U << 2, MayMinimise = 1U << 3, MayClose = 1U << 5 };
enum : std::uint32_t {
    DrawBorder = 1U << 1,
    DrawTitle = 1U << 3,
    DrawMenu = 1U << 4,
    DrawMinimise = 1U << 5,
};

} // namespace

void offerMinimiseAndCloseOnly(QWidget& window) {
    // Other platforms (offscreen, for one) may answer for X11 too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    // Waits for the server's answer. XCB allocates the reply with malloc, so it is released with
    // free, and the name's length leaves out the closing zero.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom)
        return;
    // Resizing and maximising are offered by having their bits absent from both masks.
    const std::uint32_t hints[5] = {HasFunctions | HasDecorations, MayMove | MayMinimise | MayClose,
                                    DrawBorder | DrawTitle | DrawMenu | DrawMinimise, 0, 0};
    // Replaces the whole property, including what Qt wrote there.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    // XCB buffers requests; this sends the change now.
    xcb_flush(connection);
}

#else

void offerMinimiseAndCloseOnly(QWidget&) {}

#endif

} // namespace rt

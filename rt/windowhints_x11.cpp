// The window hints on X11, written with XCB and its RandR extension.
#include "rt/windowhints.h"

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <type_traits>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace rt {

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

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// The program's connection to the X server; null on other platforms, which (offscreen, for
// one) may answer for X11 too, without a connection.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

namespace {

// _MOTIF_WM_HINTS, asked for once: the request goes out with the first form's hints to come
// (prepareWindowHints), and its answer is there by the time the form's window is shown.
struct MotifAtom {
    xcb_connection_t* connection = nullptr; // the one the request went out on
    xcb_intern_atom_cookie_t request{};
    bool answered = false;
    xcb_atom_t atom = XCB_ATOM_NONE;
};
MotifAtom motif;

void askForMotifAtom(xcb_connection_t* connection) {
    if (motif.connection == connection)
        return;
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    motif = {connection, xcb_intern_atom(connection, 0, sizeof name - 1, name)};
    xcb_flush(connection);
    // The next application's connection, should there be one, asks anew.
    QObject::connect(qApp, &QObject::destroyed, [] { motif = {}; });
}

xcb_atom_t motifAtom(xcb_connection_t* connection) {
    askForMotifAtom(connection);
    if (!motif.answered) {
        motif.answered = true;
        if (const auto reply = own(xcb_intern_atom_reply(connection, motif.request, nullptr)))
            motif.atom = reply->atom;
    }
    return motif.atom;
}

} // namespace

void prepareWindowHints() {
    if (xcb_connection_t* connection = x11Connection())
        askForMotifAtom(connection);
}

void offerMinimiseAndCloseOnly(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_atom_t atom = motifAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return;
    const std::uint32_t hints[5] = {HasFunctions | HasDecorations, MayMove | MayMinimise | MayClose,
                                    DrawBorder | DrawTitle | DrawMenu | DrawMinimise, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom, atom,
                        32, 5, hints);
    xcb_flush(connection);
}

namespace {

// The X server fills what the program leaves undrawn with the window's ground colour.
void setGround(xcb_connection_t* connection, xcb_window_t window, const QColor& colour) {
    const auto attributes = own(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes)
        return;
    const QRgba64 wide = colour.rgba64();
    const auto pixel = own(xcb_alloc_color_reply(
        connection,
        xcb_alloc_color(connection, attributes->colormap, wide.red(), wide.green(), wide.blue()),
        nullptr));
    if (!pixel)
        return;
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &pixel->pixel);
}

// The part of libxcb-randr that the cover uses. Only the explosion screen needs it: opened then,
// the start-up neither loads it nor searches it for the symbols of every library loaded after
// it. Null where it cannot be opened; the window then keeps the size Qt gave it.
struct RandR {
    xcb_extension_t* id;
    decltype(&xcb_randr_get_monitors) getMonitors;
    decltype(&xcb_randr_get_monitors_reply) getMonitorsReply;
    decltype(&xcb_randr_get_monitors_monitors_iterator) monitors;
    decltype(&xcb_randr_monitor_info_next) next;
};

const RandR* randr() {
    static const std::optional<RandR> opened = []() -> std::optional<RandR> {
        // Kept open to the program's end, as a library it links would be.
        void* library = dlopen(QUIBBET_XCB_RANDR_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        const auto symbol = [library](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        RandR found{};
        if (!symbol(found.id, "xcb_randr_id") ||
            !symbol(found.getMonitors, "xcb_randr_get_monitors") ||
            !symbol(found.getMonitorsReply, "xcb_randr_get_monitors_reply") ||
            !symbol(found.monitors, "xcb_randr_get_monitors_monitors_iterator") ||
            !symbol(found.next, "xcb_randr_monitor_info_next"))
            return std::nullopt;
        return found;
    }();
    return opened ? &*opened : nullptr;
}

// The window that a window's _NET_SUPPORTING_WM_CHECK names, if it has one.
std::optional<xcb_window_t> checkWindowOf(xcb_connection_t* connection, xcb_atom_t check,
                                          xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    const auto property = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error));
    // Taken here, the error of a window that is gone does not reach Qt's warnings.
    std::free(error);
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
}

// A window manager of the EWMH runs: the root window names a window that names itself. One that
// has ended may leave the root's property behind, naming a window that has gone with it.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
    const auto atom = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    if (!atom)
        return false;
    const std::optional<xcb_window_t> named = checkWindowOf(connection, atom->atom, root);
    return named && checkWindowOf(connection, atom->atom, *named) == named;
}

} // namespace

void followScreenPixels(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto place = own(xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, xcb_window_t(window.winId())), nullptr));
    if (!place || windowManagerRuns(connection, place->root))
        return;
    coverScreenPixels(window);
}

void coverScreenPixels(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    const QScreen* screen = window.screen();
    if (!connection || !screen)
        return;
    const auto xWindow = xcb_window_t(window.winId());
    setGround(connection, xWindow, window.palette().color(QPalette::Window));
    xcb_flush(connection);
    const RandR* const library = randr();
    if (!library)
        return;
    // A request of an extension that the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, library->id);
    if (!extension || !extension->present)
        return;
    const auto place =
        own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xWindow), nullptr));
    if (!place)
        return;
    // Monitors came with RandR 1.5; an older server answers with an error.
    const auto monitors = own(library->getMonitorsReply(
        connection, library->getMonitors(connection, place->root, 1), nullptr));
    if (!monitors)
        return;
    // Qt keeps a screen's place in the X server's pixels and divides only its size by the
    // scale, rounded.
    const QRect shown = screen->geometry();
    const qreal scale = screen->devicePixelRatio();
    for (auto it = library->monitors(monitors.get()); it.rem; library->next(&it)) {
        const xcb_randr_monitor_info_t& monitor = *it.data;
        if (monitor.x != shown.x() || monitor.y != shown.y() ||
            std::lround(monitor.width / scale) != shown.width() ||
            std::lround(monitor.height / scale) != shown.height())
            continue;
        const std::uint32_t geometry[4] = {std::uint32_t(monitor.x), std::uint32_t(monitor.y),
                                           monitor.width, monitor.height};
        xcb_configure_window(connection, xWindow,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
        xcb_flush(connection);
        return;
    }
}

namespace {

// Watches one window's _NET_FRAME_EXTENTS: left, right, top and bottom, in the X server's pixels.
// A child of the window, it goes with it.
class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget& window, xcb_connection_t* connection, std::function<void(QMargins)> told)
        : QObject(&window)
        , m_window(window)
        , m_connection(connection)
        , m_id(xcb_window_t(window.winId()))
        , m_told(std::move(told)) {
        static constexpr char name[] = "_NET_FRAME_EXTENTS";
        if (const auto reply = own(xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr)))
            m_atom = reply->atom;
        qApp->installNativeEventFilter(this);
    }

    ~FrameWatch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (m_atom == XCB_ATOM_NONE || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == m_id && change->atom == m_atom &&
            change->state == XCB_PROPERTY_NEW_VALUE)
            QMetaObject::invokeMethod(this, &FrameWatch::tell, Qt::QueuedConnection);
        return false;
    }

private:
    void tell() {
        const auto reply = own(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_id, m_atom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
            xcb_get_property_value_length(reply.get()) != 4 * sizeof(std::uint32_t))
            return;
        const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const qreal ratio = m_window.devicePixelRatioF();
        const auto inPoints = [ratio](std::uint32_t pixels) {
            return int(std::lround(pixels / ratio));
        };
        m_told(QMargins(inPoints(sides[0]), inPoints(sides[2]), inPoints(sides[1]),
                        inPoints(sides[3])));
    }

    QWidget& m_window;
    xcb_connection_t* m_connection;
    xcb_window_t m_id;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    std::function<void(QMargins)> m_told;
};

} // namespace

void watchFrame(QWidget& window, std::function<void(QMargins)> onFrame) {
    if (xcb_connection_t* connection = x11Connection())
        new FrameWatch(window, connection, std::move(onFrame));
}

} // namespace rt

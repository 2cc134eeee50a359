// The X probe: starts a program on the X display in $DISPLAY and watches the root
// window for the top-level windows it maps, so that times are measured from the X server's own
// notifications rather than by polling. Keys are typed with xdotool.
//
//   quibbet-xprobe paint W H RRGGBB -- PROGRAM [ARGS]
//       microseconds from spawning PROGRAM to the first frame of its W × H top-level window
//       that shows text on a box of the colour RRGGBB (hexadecimal): the window's pixels are
//       read back from the X server after each Damage event on it. Needs the Damage extension
//       (built only where libxcb-damage is found).
//   quibbet-xprobe animate W H SECONDS SERVER -- PROGRAM [ARGS]
//       waits for the program's first window and, unless that is W × H, presses Enter on it and
//       waits for a W × H one; 1.5 s later measures SECONDS of CPU time of the program's threads
//       and of process SERVER (the X server; 0 for none), ends PROGRAM; prints
//       "cpu_ms=… server_ms=…"
//   quibbet-xprobe peak -- PROGRAM [ARGS]
//       plays as "game" does until a window covering the screen is the newest (none when the
//       first one does), reads the program's peak resident set (VmHWM) 0.5 s later, ends
//       PROGRAM; prints "hwm_kb=… keys=…"
//   quibbet-xprobe game W H IDLE -- PROGRAM [ARGS]
//       waits for the W × H window (the first one, whatever its size, when W is 0), presses
//       Enter on it, measures IDLE seconds of CPU on the window that opens, then presses Enter
//       on whatever window is newest until a window covering the screen maps (the explosion),
//       and Enter there ("終了"); prints
//       "cpu_ms=… maxrss_kb=… keys=… ended=key|failure|signal" (signal: it had to be ended)
//
// CPU time is summed over a process's threads from /proc/PID/task/*/sched (nanosecond
// accounting), falling back to /proc/PID/stat (clock ticks) where the kernel has no such file.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#ifdef QUIBBET_XPROBE_DAMAGE
#include <xcb/damage.h>
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Timeout = std::chrono::seconds(30);

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "quibbet-xprobe: %s\n", why.c_str());
    std::exit(2);
}

struct Display {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;

    Display() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            die("cannot connect to the X display");
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    ~Display() { xcb_disconnect(c); }

    // The program's top-level windows that are mapped now, oldest first.
    std::vector<xcb_window_t> shown;

    // The next X event, or null when the deadline passes first.
    xcb_generic_event_t* next(Clock::time_point deadline) {
        for (;;) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(c))
                return e;
            if (xcb_connection_has_error(c))
                die("X connection lost");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, int(std::min<long>(left.count(), 50)));
        }
    }

    // Keeps the list of shown windows up to date; returns the window that event maps, if any.
    xcb_window_t track(const xcb_generic_event_t* e) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            if (!map->override_redirect) {
                shown.push_back(map->window);
                return map->window;
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            std::erase(shown, reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            std::erase(shown, reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window);
        }
        return 0;
    }

    // Takes the X events in until a top-level window maps; with W and H given, only one of that
    // size counts. Returns the window, or 0 when the deadline passes first.
    xcb_window_t waitMap(int w, int h, Clock::time_point deadline) {
        while (xcb_generic_event_t* e = next(deadline)) {
            const xcb_window_t mapped = track(e);
            std::free(e);
            if (mapped && matches(mapped, w, h))
                return mapped;
        }
        return 0;
    }

    bool matches(xcb_window_t window, int w, int h) {
        if (w <= 0)
            return true;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (!g)
            return false;
        const bool same = g->width == w && g->height == h;
        std::free(g);
        return same;
    }

    bool covers(xcb_window_t window) {
        return matches(window, screen->width_in_pixels, screen->height_in_pixels);
    }
};

pid_t spawn(char** argv) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        die(std::string("cannot start ") + argv[0]);
    return pid;
}

void run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = 0;
    waitpid(spawn(argv.data()), &status, 0);
}

void press(xcb_window_t window) {
    run({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", "Return"});
}

double cpuMs(pid_t pid) {
    double total = 0;
    bool precise = false;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* d = readdir(dir)) {
            if (d->d_name[0] == '.')
                continue;
            std::ifstream sched(tasks + "/" + d->d_name + "/sched");
            for (std::string line; std::getline(sched, line);) {
                if (line.rfind("se.sum_exec_runtime", 0) == 0) {
                    total += std::stod(line.substr(line.find(':') + 1));
                    precise = true;
                }
            }
        }
        closedir(dir);
    }
    if (precise)
        return total;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; rest >> field && i <= 15; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The process's peak resident set so far, in kB (VmHWM in /proc/PID/status).
long peakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    die("no VmHWM for the program");
}

long finish(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Presses Enter on the window and waits for a W × H window (any with W 0) to map.
xcb_window_t openNext(Display& x, pid_t pid, xcb_window_t from, int w, int h) {
    press(from);
    const xcb_window_t next = x.waitMap(w, h, Clock::now() + Timeout);
    if (!next) {
        finish(pid);
        die("no window opened on Enter");
    }
    return next;
}

// Enter always goes to the newest window: the game screen's "＋", or the OK of the hand-over
// box that a used-up turn opens. Returns the window covering the screen (the explosion).
xcb_window_t playToExplosion(Display& x, pid_t pid, xcb_window_t game, int& keys) {
    xcb_window_t newest = game;
    for (; keys < 200 && !x.covers(newest); ++keys) {
        press(newest);
        x.waitMap(0, 0, Clock::now() + std::chrono::milliseconds(150));
        newest = x.shown.empty() ? game : x.shown.back();
    }
    if (!x.covers(newest)) {
        finish(pid);
        die("the explosion screen did not open");
    }
    return newest;
}

#ifdef QUIBBET_XPROBE_DAMAGE
// Whether the w × h pixels (32 bits each, blue in the lowest byte) show a box of the colour
// with text in it: enough pixels of exactly that colour, and dark ones inside the box they span.
bool showsTextOn(const uint8_t* data, int w, int h, uint32_t colour) {
    const auto at = [&](int x, int y) {
        const uint8_t* p = data + (std::size_t(y) * w + x) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    int left = w, right = -1, top = h, bottom = -1;
    long filled = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y) == colour) {
                ++filled;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (filled < 200)
        return false;
    long ink = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint32_t p = at(x, y);
            ink += (p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff) < 3 * 128;
        }
    return ink >= 20;
}

bool painted(Display& x, xcb_window_t window, int w, int h, uint32_t colour) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        x.c, xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
    if (!image) // not viewable yet
        return false;
    if (xcb_get_image_data_length(image) != w * h * 4 ||
        xcb_get_setup(x.c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        die("the window's pixels are not 32-bit, least significant byte first");
    const bool shows = showsTextOn(xcb_get_image_data(image), w, h, colour);
    std::free(image);
    return shows;
}

// Every top-level window gets a damage record as it is created, before anything can be drawn
// in it; each report is acknowledged at once, so that the next drawing reports again.
long long firstPaint(Display& x, char** program, int w, int h, uint32_t colour) {
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x.c, &xcb_damage_id);
    if (!damage || !damage->present)
        die("the X server has no Damage extension");
    std::free(xcb_damage_query_version_reply(
        x.c, xcb_damage_query_version(x.c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const int damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;

    const auto start = Clock::now();
    const pid_t pid = spawn(program);
    while (xcb_generic_event_t* e = x.next(start + Timeout)) {
        const auto when = Clock::now();
        const int type = e->response_type & 0x7f;
        xcb_window_t check = x.track(e);
        if (type == XCB_CREATE_NOTIFY) {
            auto* created = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (!created->override_redirect)
                xcb_damage_create(x.c, xcb_generate_id(x.c), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(x.c);
        } else if (type == damageNotify) {
            auto* report = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            xcb_damage_subtract(x.c, report->damage, XCB_NONE, XCB_NONE);
            if (report->geometry.width == w && report->geometry.height == h)
                check = report->drawable;
        }
        std::free(e);
        if (check && x.matches(check, w, h) && painted(x, check, w, h, colour)) {
            finish(pid);
            return std::chrono::duration_cast<std::chrono::microseconds>(when - start).count();
        }
    }
    finish(pid);
    die("the window never showed text on its box");
}
#endif

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    std::size_t dashes = 0;
    while (dashes < a.size() && a[dashes] != "--")
        ++dashes;
    if (a.empty() || dashes + 1 >= a.size())
        die("usage: see the head of xprobe.cpp");
    char** program = argv + 1 + dashes + 1;
    const std::string mode = a[0];
    const auto number = [&](std::size_t i) {
        if (i >= dashes)
            die("too few arguments for " + mode);
        return std::atof(a[i].c_str());
    };

    Display x;
    if (mode == "paint") {
#ifdef QUIBBET_XPROBE_DAMAGE
        if (dashes < 4)
            die("too few arguments for paint");
        const auto colour = uint32_t(std::stoul(a[3], nullptr, 16));
        std::printf("%lld\n", firstPaint(x, program, int(number(1)), int(number(2)), colour));
        return 0;
#else
        die("built without the Damage extension (libxcb-damage)");
#endif
    }

    const pid_t pid = spawn(program);
    const int w = mode == "peak" ? 0 : int(number(1));
    const int h = mode == "peak" ? 0 : int(number(2));
    const xcb_window_t first = x.waitMap(mode == "game" ? w : 0, h, Clock::now() + Timeout);
    if (!first) {
        finish(pid);
        die("no window mapped");
    }

    if (mode == "animate") {
        const double seconds = number(3);
        const auto server = pid_t(number(4));
        if (!x.matches(first, w, h))
            openNext(x, pid, first, w, h);
        // Past the first ticks, whose pictures are decoded for the first time.
        sleepFor(1.5);
        const double before = cpuMs(pid), serverBefore = server ? cpuMs(server) : 0;
        sleepFor(seconds);
        const double cpu = cpuMs(pid) - before;
        const double serverCpu = server ? cpuMs(server) - serverBefore : 0;
        finish(pid);
        std::printf("cpu_ms=%.3f server_ms=%.3f\n", cpu, serverCpu);
        return 0;
    }
    if (mode == "peak") {
        int keys = 0;
        if (!x.covers(first))
            playToExplosion(x, pid, openNext(x, pid, first, 0, 0), keys);
        sleepFor(0.5);
        const long hwm = peakKb(pid);
        finish(pid);
        std::printf("hwm_kb=%ld keys=%d\n", hwm, keys);
        return 0;
    }
    if (mode == "game") {
        const double idle = number(3);
        const xcb_window_t game = openNext(x, pid, first, 0, 0);
        // Past the first ticks, whose pictures are decoded for the first time.
        sleepFor(1.5);
        const double before = cpuMs(pid);
        sleepFor(idle);
        const double cpu = cpuMs(pid) - before;

        int keys = 0;
        const xcb_window_t explosion = playToExplosion(x, pid, game, keys);
        // "終了" has the focus on the explosion screen: Enter ends the program itself.
        sleepFor(0.5);
        press(explosion);
        const char* ended = "signal";
        int status = 0;
        rusage usage{};
        for (int i = 0; i < 100; ++i) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "key" : "failure";
                break;
            }
            sleepFor(0.05);
        }
        const long maxrss = std::string(ended) == "signal" ? finish(pid) : usage.ru_maxrss;
        std::printf("cpu_ms=%.3f maxrss_kb=%ld keys=%d ended=%s\n", cpu, maxrss, keys, ended);
        return 0;
    }
    finish(pid);
    die("unknown mode " + mode);
}

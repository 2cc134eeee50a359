// The X probe: starts a program on the X display in $DISPLAY and watches the root
// window for the top-level windows it maps, so that the time to the first window is measured
// from the X server's own notification rather than by polling. Keys are typed with xdotool.
//
//   quibbet-xprobe startup W H -- PROGRAM [ARGS]
//       microseconds from spawning PROGRAM to the map of its W × H top-level window
//   quibbet-xprobe hold W H SECONDS IDLE -- PROGRAM [ARGS]
//       waits for the W × H window, stays IDLE seconds measuring CPU, then the rest of SECONDS,
//       ends PROGRAM; prints "cpu_ms=… maxrss_kb=…"
//   quibbet-xprobe game W H IDLE -- PROGRAM [ARGS]
//       the same start, then Enter on the start window, IDLE seconds of CPU measured on the
//       game screen, then Enter on whatever window is newest until a window covering the
//       screen maps (the explosion), and Enter there ("終了"); prints
//       "cpu_ms=… maxrss_kb=… keys=… ended=key|failure|signal" (signal: it had to be ended)
//
// CPU time is summed over the program's threads from /proc/PID/task/*/sched (nanosecond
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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

    // Takes the X events in until a top-level window maps; with W and H given, only one of that
    // size counts. Returns the window, or 0 when the deadline passes first.
    xcb_window_t waitMap(int w, int h, Clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                xcb_window_t found = 0;
                const int type = e->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY) {
                    auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (!map->override_redirect) {
                        shown.push_back(map->window);
                        if (matches(map->window, w, h))
                            found = map->window;
                    }
                } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
                    const xcb_window_t gone =
                        type == XCB_UNMAP_NOTIFY
                            ? reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window
                            : reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window;
                    std::erase(shown, gone);
                }
                std::free(e);
                if (found)
                    return found;
            }
            if (xcb_connection_has_error(c))
                die("X connection lost");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return 0;
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, int(std::min<long>(left.count(), 50)));
        }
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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    std::size_t dashes = 0;
    while (dashes < a.size() && a[dashes] != "--")
        ++dashes;
    if (a.empty() || dashes + 1 >= a.size())
        die("usage: see the head of quibbet-xprobe.cpp");
    char** program = argv + 1 + dashes + 1;
    const std::string mode = a[0];
    const int w = std::atoi(a.at(1).c_str());
    const int h = std::atoi(a.at(2).c_str());
    const auto timeout = std::chrono::seconds(30);

    Display x;
    const auto start = Clock::now();
    const pid_t pid = spawn(program);
    const xcb_window_t first = x.waitMap(w, h, start + timeout);
    const auto mapped = Clock::now();
    if (!first) {
        finish(pid);
        die("no window mapped");
    }

    if (mode == "startup") {
        finish(pid);
        std::printf(
            "%lld\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::microseconds>(mapped - start).count()));
        return 0;
    }
    if (mode == "hold") {
        const double seconds = std::atof(a.at(3).c_str());
        const double idle = std::atof(a.at(4).c_str());
        sleepFor(1.0);
        const double before = cpuMs(pid);
        sleepFor(idle);
        const double cpu = cpuMs(pid) - before;
        sleepFor(std::max(0.0, seconds - idle));
        std::printf("cpu_ms=%.3f maxrss_kb=%ld\n", cpu, finish(pid));
        return 0;
    }
    if (mode == "game") {
        const double idle = std::atof(a.at(3).c_str());
        press(first);
        const xcb_window_t game = x.waitMap(0, 0, Clock::now() + timeout);
        if (!game) {
            finish(pid);
            die("the game screen did not open");
        }
        // Past the first ticks, whose pictures are decoded for the first time.
        sleepFor(1.5);
        const double before = cpuMs(pid);
        sleepFor(idle);
        const double cpu = cpuMs(pid) - before;

        // Enter always goes to the newest window: the game screen's "＋", or the OK of the
        // hand-over box that a used-up turn opens.
        int keys = 0;
        const int sw = x.screen->width_in_pixels, sh = x.screen->height_in_pixels;
        xcb_window_t newest = game;
        for (; keys < 200 && !x.matches(newest, sw, sh); ++keys) {
            press(x.shown.empty() ? game : x.shown.back());
            x.waitMap(0, 0, Clock::now() + std::chrono::milliseconds(150));
            newest = x.shown.empty() ? game : x.shown.back();
        }
        if (!x.matches(newest, sw, sh)) {
            finish(pid);
            die("the explosion screen did not open");
        }
        // "終了" has the focus on the explosion screen: Enter ends the program itself.
        sleepFor(0.5);
        press(newest);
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
    die("unknown mode " + mode);
}

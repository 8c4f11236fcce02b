// The timing half of bench/cold_start (which starts the server and primes the data folder first).
//   cold_start_runs RUNS TOBRIN DATA_DIR RESOURCES_DIR BASE_URL OUT_DIR [DISPLAY]
// Alternates RUNS starts of `TOBRIN --screenshot` (the home tab with its channel list painted) with
// RUNS bare curl posts of the same channel-list request, and prints the medians of their wall and
// processor times, Tobrin's peak memory and the ratio of the wall medians on the last line. With
// DISPLAY (an X server such as Xvfb), it also times RUNS starts of the desktop window to its first
// frame showing on that display. Each run is a process of its own, timed from before fork() to its
// reaping (for the window: to the first painted pixel seen through the X server).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef TOBRIN_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// What the application sends for the first page of the channel list.
const char* const kListBody = "os=ios&n=1&perPage=15&ajax=1";

struct Run {
    double wall = 0;    // ms
    double cpu = 0;     // ms, user + system
    long peakKiB = 0;   // resident
    int status = 0;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

pid_t spawn(const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

Run reap(pid_t pid, Clock::time_point start) {
    Run r;
    rusage use{};
    int status = 0;
    wait4(pid, &status, 0, &use);
    r.wall = ms(Clock::now() - start);
    r.cpu = use.ru_utime.tv_sec * 1e3 + use.ru_utime.tv_usec / 1e3 + use.ru_stime.tv_sec * 1e3 + use.ru_stime.tv_usec / 1e3;
    r.peakKiB = use.ru_maxrss;
    r.status = status;
    return r;
}

Run timed(const std::vector<std::string>& argv) {
    auto start = Clock::now();
    return reap(spawn(argv, true), start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
std::vector<double> pick(const std::vector<Run>& runs, F f) {
    std::vector<double> v;
    for (auto& r : runs) v.push_back(f(r));
    return v;
}

bool failed(const Run& r) { return !WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0; }

#ifdef TOBRIN_HAVE_X11
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Starts the window front end and waits until a pixel in the middle of its window is painted (the
// window starts black). Returns the time to that, or a negative number when it does not come.
double windowFirstFrame(Display* dpy, const std::vector<std::string>& argv) {
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    auto start = Clock::now();
    pid_t pid = spawn(argv, true);
    const auto deadline = start + std::chrono::seconds(20);
    Window shown = 0;
    double result = -1;
    while (Clock::now() < deadline) {
        while (!shown && XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify) shown = e.xmap.window;
        }
        if (shown) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, shown, &a) && a.map_state == IsViewable) {
                if (XImage* img = XGetImage(dpy, shown, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap)) {
                    unsigned long pixel = XGetPixel(img, 0, 0);
                    XDestroyImage(img);
                    if ((pixel & 0xffffff) != 0) {
                        result = ms(Clock::now() - start);
                        break;
                    }
                }
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSelectInput(dpy, root, NoEventMask);
    return result;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: cold_start_runs RUNS TOBRIN DATA_DIR RESOURCES_DIR BASE_URL OUT_DIR [DISPLAY]\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    std::string tobrin = argv[2], data = argv[3], resources = argv[4], base = argv[5], out = argv[6];
    std::string display = argc > 7 ? argv[7] : "";

    std::vector<Run> app, bare;
    for (int i = 0; i < runs; ++i) {
        std::string png = out + "/home-" + std::to_string(i) + ".png";
        app.push_back(timed({tobrin, "--data-dir", data, "--resources-dir", resources, "--screenshot", png}));
        bare.push_back(timed({"curl", "-s", "-o", "/dev/null", "--fail", "-X", "POST", "-H",
                              "Content-Type: application/x-www-form-urlencoded", "--data-binary", kListBody,
                              base + "Public/adlist"}));
        if (failed(app.back()) || failed(bare.back())) {
            std::fprintf(stderr, "run %d failed (tobrin status %d, curl status %d)\n", i, app.back().status,
                         bare.back().status);
            return 1;
        }
    }
    auto wall = [](const Run& r) { return r.wall; };
    auto cpu = [](const Run& r) { return r.cpu; };
    auto peak = [](const Run& r) { return r.peakKiB / 1024.0; };
    double appWall = median(pick(app, wall)), bareWall = median(pick(bare, wall));
    std::printf("runs: %d of each, alternating\n", runs);
    std::printf("tobrin --screenshot (home tab, list painted): median wall %.1f ms, cpu %.1f ms\n", appWall,
                median(pick(app, cpu)));
    auto peaks = pick(app, peak);
    std::printf("tobrin peak memory: median %.1f MiB, max %.1f MiB\n", median(peaks),
                *std::max_element(peaks.begin(), peaks.end()));
    std::printf("curl POST Public/adlist: median wall %.1f ms, cpu %.1f ms\n", bareWall, median(pick(bare, cpu)));

    if (!display.empty()) {
#ifdef TOBRIN_HAVE_X11
        setenv("DISPLAY", display.c_str(), 1);
        XSetErrorHandler(ignoreXErrors);
        if (Display* dpy = XOpenDisplay(display.c_str())) {
            std::vector<double> frames;
            for (int i = 0; i < runs; ++i) {
                double t = windowFirstFrame(dpy, {tobrin, "--data-dir", data, "--resources-dir", resources});
                if (t < 0) {
                    std::printf("window: no first frame seen\n");
                    frames.clear();
                    break;
                }
                frames.push_back(t);
            }
            if (!frames.empty()) std::printf("window first frame (Xvfb): median %.1f ms\n", median(frames));
            XCloseDisplay(dpy);
        } else {
            std::printf("window: cannot open display %s\n", display.c_str());
        }
#else
        std::printf("window: not measured (built without X11)\n");
#endif
    } else {
        std::printf("window: not measured (no Xvfb)\n");
    }
    std::printf("ratio: %.2f\n", appWall / bareWall);
    return 0;
}

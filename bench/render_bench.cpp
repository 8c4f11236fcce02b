// Painting the real home tab (the application launched through the test harness, its channel list
// from the scripted server) at scale 2, frame after frame into one surface as the desktop window
// does. Goal: 2 ms or less a frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/painter.h"
#include "screenshots/scenes.h"

int main() {
    auto h = shots::launch(shots::laterLaunch());
    if (!h->shows("zaz－渠道4")) {
        std::fprintf(stderr, "render_bench: the home tab did not show its list\n");
        return 1;
    }
    const double scale = 2;
    ui::Rect bounds = h->window().frame();
    render::Painter painter(scale);
    render::Bitmap frame(int(bounds.width * scale), int(bounds.height * scale), scale);
    const ui::Color black = ui::Color::black();

    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    painter.paint(frame, h->window(), black);  // images decoded, fonts loaded, texts laid out
    double first = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    for (int i = 0; i < 20; ++i) painter.paint(frame, h->window(), black);

    const int frames = 500;
    std::vector<double> ms;
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        auto start = clock::now();
        painter.paint(frame, h->window(), black);
        ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double m : ms) mean += m;
    mean /= frames;
    double median = ms[frames / 2], p95 = ms[frames * 95 / 100];
    std::printf("render_bench: the home tab at scale 2 (%dx%d px), %d frames\n", int(bounds.width * scale),
                int(bounds.height * scale), frames);
    std::printf("  first frame %.3f ms\n", first);
    std::printf("  mean %.3f ms   median %.3f ms   p95 %.3f ms   (goal: 2 ms a frame: %s)\n", mean, median, p95,
                median <= 2.0 ? "met" : "missed");
    if (const char* out = std::getenv("RENDER_BENCH_PNG")) frame.writePng(out);
    return 0;
}

// Painting real screens (the application launched through the test harness, the server scripted)
// at scale 2, frame after frame into one surface as the desktop window does:
//   - the home tab with its channel list (goal: 2 ms or less a frame);
//   - the lucky wheel mid-spin, the clock moving 4 ms between frames so that every frame shows
//     the wheel at another angle, as a spin does (goal: 1.5 ms or less a frame).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "render/painter.h"
#include "render/presentation.h"
#include "screenshots/scenes.h"

namespace {

struct Result {
    double first, min, mean, median, p95;
};

// `between` runs before each frame, outside the time measured.
Result measure(test::AppHarness& h, int frames, const std::function<void()>& between) {
    const double scale = 2;
    ui::Rect bounds = h.window().frame();
    render::Painter painter(scale);
    render::Bitmap frame(int(bounds.width * scale), int(bounds.height * scale), scale);
    const ui::Color black = ui::Color::black();

    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    painter.paint(frame, h.window(), black);  // images decoded, fonts loaded, texts laid out
    double first = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    for (int i = 0; i < 20; ++i) painter.paint(frame, h.window(), black);

    std::vector<double> ms;
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        between();
        auto start = clock::now();
        painter.paint(frame, h.window(), black);
        ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double m : ms) mean += m;
    mean /= frames;
    return {first, ms.front(), mean, ms[ms.size() / 2], ms[ms.size() * 95 / 100]};
}

void report(const char* what, const Result& r, int frames, double goal) {
    std::printf("render_bench: %s at scale 2, %d frames\n", what, frames);
    std::printf("  first frame %.3f ms   fastest %.3f ms (the cost with the machine to itself)\n", r.first, r.min);
    std::printf("  mean %.3f ms   median %.3f ms   p95 %.3f ms   (goal: %.1f ms a frame: %s)\n", r.mean, r.median,
                r.p95, goal, r.median <= goal ? "met" : "missed");
}

}  // namespace

int main() {
    const int frames = 500;
    {
        auto h = shots::launch(shots::laterLaunch());
        if (!h->shows("zaz－渠道4")) {
            std::fprintf(stderr, "render_bench: the home tab did not show its list\n");
            return 1;
        }
        report("the home tab", measure(*h, frames, [] {}), frames, 2.0);
        if (const char* out = std::getenv("RENDER_BENCH_PNG")) render::writePng(h->window(), out);
    }
    {
        auto h = shots::launch(shots::laterLaunch(), [](test::FakeServer& s) {
            s.script("User/lottery", test::Reply::envelope(1, "", {{"lottery", 2000}, {"restcoin", "2480"}}));
        });
        h->tapTab(2);
        h->tap("幸运抽奖");
        h->advance(1);
        h->tap("zhuanPan_jiantou");
        h->tapAlertButton("确定抽奖");
        h->advance(0.25);
        // 20 warm-up frames and 500 measured, 4 ms apart: within the 2.5 s spin.
        auto& clock = h->clock();
        auto between = [&clock] { clock.advanceSeconds(0.004); };
        Result r = measure(*h, frames, between);
        if (!render::hasMovingContent(h->window(), render::clockSeconds())) {
            std::fprintf(stderr, "render_bench: the wheel stopped before the last frame was painted\n");
            return 1;
        }
        report("the lucky wheel mid-spin", r, frames, 1.5);
    }
    return 0;
}

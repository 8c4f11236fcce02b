// How long a page's runaway script holds the main thread, and what the memory budget lets it take.
// Goal: every runaway is stopped within 250 ms past its time limit, and the process stays small.
// Also the engine's speed on a plain loop (the time check's price).
//
// Numbers (8-core build machine at load average 37, RelWithDebInfo, limit 0.5 s, budget 16 MB):
// loops and slow comparators +0 to +4 ms; heavy built-in calls, a caught runaway pattern and text
// doubling about +50 ms (stopped at their next allocation); an array growing to the budget again and
// again about +130 ms (the engine collects its whole heap several times before an allocation fails).
// Largest resident size 23 MB. A plain loop ran at 3 to 4 million iterations a second under that load.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ui/page_script.h"

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

long maxResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main() {
    const ui::PageScript::Limits limits{0.5, 16u << 20};
    struct Runaway {
        const char* name;
        const char* source;
    } runaways[] = {
        {"empty loop", "for (;;) {}"},
        {"loop through catch and finally", "for (;;) { try { for (;;) {} } finally { continue; } }"},
        {"heavy built-in calls", "for (;;) new Array(100000).join('x')"},
        {"runaway pattern, caught", "for (;;) { try { /(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa') } catch (e) {} }"},
        {"sort with a slow comparator", "var a = []; for (var i = 0; i < 5000; i++) a.push(i);"
                                        "a.sort(function (x, y) { for (var k = 0; k < 1000; k++) {} return y - x; })"},
        {"array growing, caught", "for (;;) { try { var a = []; for (;;) a.push('grow' + a.length) } catch (e) {} }"},
        {"text doubling, caught", "for (;;) { try { var t = 'ab'; for (;;) t = t + t } catch (e) {} }"},
    };
    int failures = 0;
    std::printf("page_script_bench: time limit %.1f s, memory budget %zu MB\n", limits.seconds, limits.bytes >> 20);
    for (auto& r : runaways) {
        ui::PageScript page("http://127.0.0.1/", nullptr, limits);
        auto start = std::chrono::steady_clock::now();
        page.evaluate(r.source);
        double held = seconds(std::chrono::steady_clock::now() - start);
        double over = held - limits.seconds;
        bool ok = page.isStopped() && over < 0.25;
        failures += ok ? 0 : 1;
        std::printf("  %-32s held %.3f s (%+.0f ms past the limit) %s\n", r.name, held, over * 1000,
                    ok ? "" : "<- over the goal");
    }

    ui::PageScript page("http://127.0.0.1/", nullptr, {30, 16u << 20});
    auto start = std::chrono::steady_clock::now();
    std::string count = page.evaluate("var n = 0; for (var i = 0; i < 20000000; i++) n += i; i");
    double loop = seconds(std::chrono::steady_clock::now() - start);
    std::printf("  plain loop: %s iterations in %.3f s (%.1f million a second)\n", count.c_str(), loop,
                20.0 / loop);
    std::printf("  largest resident size of the process: %ld MB\n", maxResidentKb() / 1024);
    return failures ? 1 : 0;
}

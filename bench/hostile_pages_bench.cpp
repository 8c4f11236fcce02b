// Hostile pages on the promotion screen, each in a process of its own (the application launched
// through the test harness, page scripts at their default budget of 1 s): how long the page holds
// the main thread while it loads, how long the application then takes to answer the user (the
// page's own taps, "返回", the page gone), and the process's largest resident size.
// Goals: the answer within 2 s of the page finishing or being cut off; the process under 100 MiB.
//
// Numbers (8-core build machine at load average 40, release build): the application alone 23 to
// 26 MiB. Deep nesting loads in 0.05 s (30,000 spans) and 0.1 s (200,000 divs) and takes 3 to 8 MiB
// more; the page of reopened formatting is cut at the parser's budget after 0.27 s, at 55 MiB; an
// ordinary page of 20,000 paragraphs loads in 0.4 s at 40 MiB, one paragraph of 3 MB in 0.45 s at
// 54 MiB. The script pages hold the thread for their page's second (20 scripts of 0.9 s: 1.03 s;
// the setter: 0.95 s at load, then 0.15 s for the 30 shares together; the navigation flood:
// 1.03 s, one navigation). Every answer came within 0.15 s.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/content/AppMarket/PromoteWebController.h"
#include "support/app_harness.h"
#include "support/hostile_pages.h"
#include "sys/runloop.h"
#include "ui/web_view.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace hostile = test::hostile;

struct Fixture {
    const char* name;
    std::function<std::string()> page;  // made in the process that measures it
    std::function<void(test::AppHarness&)> use = nullptr;
};

std::vector<Fixture> fixtures() {
    auto html = [](std::string page) { return [page] { return page; }; };
    return {
        {"ordinary page of 20,000 paragraphs",
         [] {
             std::string flat;
             for (int i = 0; i < 20000; ++i) flat += "<p>第" + std::to_string(i) + "段</p>";
             return flat;
         }},
        {"one paragraph of 3 MB", [] { return "<p>" + std::string(3u << 20, 'a') + "</p>"; }},
        {"one paragraph of 1 MB of words",
         [] {
             std::string words;
             while (words.size() < (1u << 20)) words += "积分 word ";
             return "<p>" + words + "</p>";
         }},
        {"30,000 nested spans", hostile::deepSpans},
        {"200,000 nested divs", hostile::deepDivs},
        {"formatting reopened 2.4 million times", hostile::reopenedFormatting},
        {"result with a looping toString", html(std::string("<script>") + hostile::kLoopingResult + "</script>")},
        {"thrown value with a looping toString", html(std::string("<script>") + hostile::kLoopingThrow + "</script>")},
        {"looping finalizer", html(std::string("<script>") + hostile::kLoopingFinalizer + "</script>")},
        {"20 scripts of 0.9 s", [] { return hostile::manyScripts(20, 900); }},
        {"setter of 0.9 s on myjs, 30 shares", [] { return hostile::slowSetter(900); },
         [](test::AppHarness& h) {
             for (int i = 0; i < 30; ++i) h.tap("分享给好友");
         }},
        {"location.href set in a loop", html(hostile::kNavigationFlood)},
    };
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long maxResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One fixture, in this process: prints its line, returns whether it met the goals.
bool measure(const Fixture& f) {
    test::HarnessOptions o;
    o.launch = false;
    auto h = std::make_unique<test::AppHarness>(o);
    h->server().script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", nlohmann::json::array()}}));
    h->server().script("Page/promote", test::Reply::text(f.page()));
    h->launch();
    const long before = maxResidentKb();

    auto start = Clock::now();
    auto screen = std::dynamic_pointer_cast<PromoteWebController>(h->open("PromoteWebController"));
    if (!screen) return false;
    bool loaded = sys::RunLoop::main().runUntil(
        [&] { return !screen->webView()->isLoading() && !sys::RunLoop::main().hasReadyWork(); }, 120s);
    double load = seconds(Clock::now() - start);

    auto finished = Clock::now();
    if (f.use) f.use(*h);
    h->runUntilIdle();
    h->tap("返回");
    h->advance(1);
    std::weak_ptr<PromoteWebController> gone = screen;
    screen.reset();
    h->runUntilIdle();
    double answer = seconds(Clock::now() - finished);
    const long peak = maxResidentKb();
    bool ok = loaded && gone.expired() && h->bottomBarVisible() && answer < 2 && peak < 100 * 1024;
    std::printf("  %-40s load %6.3f s   answer %6.3f s   resident %3ld MiB before, %3ld MiB at most %s\n", f.name,
                load, answer, before / 1024, peak / 1024, ok ? "" : "<- goal missed");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    auto all = fixtures();
    if (argc == 2) return measure(all.at(static_cast<size_t>(std::atoi(argv[1])))) ? 0 : 1;
    std::printf("hostile_pages_bench: the promotion screen, page scripts at 1 s a page\n");
    std::fflush(stdout);
    int failures = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        std::string command = "'" + std::string(argv[0]) + "' " + std::to_string(i);
        int rc = std::system(command.c_str());
        if (rc != 0) {
            ++failures;
            if (!WIFEXITED(rc)) std::printf("  %-40s ended abnormally\n", all[i].name);
        }
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}

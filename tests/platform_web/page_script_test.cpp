#include "ui/page_script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/hostile_pages.h"
#include "sys/clock.h"

namespace {

using namespace std::chrono_literals;
using ui::PageScript;
namespace hostile = test::hostile;

const char* const kPage = "http://127.0.0.1/index.php/Page/promote";

// A page whose navigations are written down instead of followed.
struct Page {
    std::vector<std::string> navigations;
    PageScript script;
    explicit Page(PageScript::Limits limits = {})
        : script(kPage, [this](const std::string& url) { navigations.push_back(url); }, limits) {}
};

TEST(PageScript, WindowLocationAndDocumentLocation) {
    Page page;
    struct Case {
        const char* source;
        const char* result;
    } cases[] = {
        {"window === this", "true"},
        {"window.window === window", "true"},
        {"var shared = 7; window.shared", "7"},
        {"window.later = 'w'; later", "w"},
        {"location.href", kPage},
        {"document.location.href", kPage},
        {"window.location === document.location", "true"},
        {"String(location)", kPage},
        {"'a' + 'b'", "ab"},
        {"1 + 1", "2"},
        {"undefined", ""},
        {"null", ""},
        {"encodeURIComponent('a b/c')", "a%20b%2Fc"},
        // Only the page objects the application's pages use are there, and nothing of the engine's own.
        {"typeof alert + typeof XMLHttpRequest + typeof setTimeout", "undefinedundefinedundefined"},
        {"typeof Duktape + typeof Proxy + typeof CBOR", "undefinedundefinedundefined"},
        // Only plain values come back as text: making text of an object would run the page's code.
        {"({ toString: function () { return 'mine'; } })", ""},
        {"[1, 2]", ""},
        {"false", "false"},
        {"0.5", "0.5"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(page.script.evaluate(c.source), c.result) << c.source;
        EXPECT_EQ(page.script.lastError(), "") << c.source;
    }
    EXPECT_TRUE(page.navigations.empty());

    // Each page starts afresh.
    Page next;
    EXPECT_EQ(next.script.evaluate("typeof shared"), "undefined");
    EXPECT_EQ(PageScript("", nullptr).evaluate("location.href"), "about:blank");
}

TEST(PageScript, EveryWayOfSettingTheLocationAsksToNavigate) {
    Page page;
    page.script.evaluate("location.href = 'qovad://service/?sharePath=' + encodeURIComponent('a b/c')");
    page.script.evaluate("window.location = 'detail?id=2'");
    page.script.evaluate("document.location.href = 'http://h/x'");
    page.script.evaluate("document.location = 42");
    EXPECT_EQ(page.navigations, (std::vector<std::string>{"qovad://service/?sharePath=a%20b%2Fc", "detail?id=2",
                                                          "http://h/x", "42"}));
    // The page still reads its own address: nothing has loaded yet.
    EXPECT_EQ(page.script.evaluate("location.href"), kPage);
    // The native navigation is out of the page's reach.
    EXPECT_EQ(page.script.evaluate("typeof go + typeof set"), "undefinedundefined");
}

TEST(PageScript, ErrorsAreReportedAndLeaveThePageWorking) {
    Page page;
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"throw new Error('boom')", "Error: boom"},
        {"nosuch()", "ReferenceError"},
        {"function (", "SyntaxError"},
        // A lone surrogate cannot be encoded: nothing navigates.
        {"location.href = 'qovad://service/?sharePath=' + encodeURIComponent('\\uD800')", "URIError"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(page.script.evaluate(c.source), "") << c.source;
        EXPECT_EQ(page.script.lastError().rfind(c.error, 0), 0u) << c.source << ": " << page.script.lastError();
        EXPECT_EQ(page.script.evaluate("'still here'"), "still here");
    }
    EXPECT_TRUE(page.navigations.empty());
    EXPECT_FALSE(page.script.isStopped());
}

TEST(PageScript, HandlersRunAsFunctionBodiesAndFalseCancels) {
    Page page;
    struct Case {
        const char* body;
        bool proceed;
    } cases[] = {
        {"clicked = (typeof clicked == 'number' ? clicked : 0) + 1", true},
        {"return false;", false},
        {"clicked++; return false", false},
        {"return 0", true},
        {"return typeof event == 'undefined'", true},
        // A handler that fails does not cancel the default action.
        {"throw new Error('x'); return false", true},
    };
    for (auto& c : cases) EXPECT_EQ(page.script.runHandler(c.body), c.proceed) << c.body;
    EXPECT_EQ(page.script.evaluate("clicked"), "2");
    EXPECT_TRUE(page.script.runHandler("location.href = 'b.html'"));
    EXPECT_EQ(page.navigations, (std::vector<std::string>{"b.html"}));
}

// Runs source (a handler's body when handler is set) in a page whose time is read from a clock the
// test moves, on a thread of its own, and shows that the engine cuts it when that clock passes the
// page's limit and not before. The engine reads the clock every few instructions: most of a real
// second of standing still short of the limit is ample time for it to have cut the loop wrongly.
void expectCutAtTheLimit(const std::string& source, bool handler = false) {
    SCOPED_TRACE(source);
    auto clock = std::make_shared<sys::ManualClock>();
    const double limit = 0.2;
    Page page({limit, 16u << 20, clock});
    std::promise<void> ended;
    auto done = ended.get_future();
    std::thread runner([&] {
        if (handler)
            EXPECT_TRUE(page.script.runHandler(source));
        else
            EXPECT_EQ(page.script.evaluate("var before = 1; " + source), "");
        ended.set_value();
    });
    EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout) << "cut while the clock stood still";
    clock->advanceSeconds(limit - 0.001);
    EXPECT_EQ(done.wait_for(400ms), std::future_status::timeout) << "cut before the limit";
    clock->advanceSeconds(0.002);
    // Only a broken limit waits here: a long wait, then the clock runs far enough for any limit.
    if (done.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "not cut once the clock had passed the limit";
        clock->advanceSeconds(3600);
    }
    runner.join();
    EXPECT_NE(page.script.lastError().find("timeout"), std::string::npos) << page.script.lastError();
    EXPECT_TRUE(page.script.isStopped());
    EXPECT_EQ(page.script.evaluate("before"), "");
    EXPECT_TRUE(page.script.runHandler("return false"));
}

TEST(PageScript, ALoopThatNeverEndsIsCutAtItsLimitAndThePageRunsNoMore) {
    const char* loops[] = {
        "for (;;) {}",
        "while (true) { try { for (;;) {} } catch (e) {} }",
        "try { for (;;) {} } finally { for (;;) {} }",
        "function f() { for (;;) {} } [3, 1, 2].sort(function (a, b) { f(); return a - b; })",
        // Heavy built-in calls between two instructions, and a runaway pattern caught each time.
        "for (;;) new Array(100000).join('x')",
        "for (;;) { try { /(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa') } catch (e) {} }",
    };
    for (const char* source : loops) expectCutAtTheLimit(source);
    // A handler loops the same way; the link it belongs to still goes.
    expectCutAtTheLimit("for (;;) {} return false", true);
}

// A page's scripts share one budget for as long as it is shown: scripts, handlers and what the
// application evaluates in it (the promotion page's bridge) each stay under it, yet together they
// stop once they have spent it.
TEST(PageScript, AllThePageScriptsShareOneBudget) {
    struct Case {
        const char* name;
        std::function<bool(Page&)> run;  // one piece of work of 0.1 s; whether it ran to its end
    } cases[] = {
        {"inline scripts", [](Page& p) { return p.script.evaluate(hostile::busyFor(100) + "; 'done'") == "done"; }},
        {"handlers",
         [](Page& p) { return !p.script.runHandler(hostile::busyFor(100) + "; return false"); }},
        {"a setter the bridge runs",
         [](Page& p) {
             return p.script.evaluate("window.myjs = {}; myjs.runOnAndroidJavaScript = function () {}; 'set'") == "set";
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page({0.25, 16u << 20});
        ASSERT_EQ(page.script.evaluate("var myjs; Object.defineProperty(window, 'myjs', { get: function () { return {}; },"
                                       " set: function (v) { " + hostile::busyFor(100) + " } }); 'ready'"),
                  "ready");
        int completed = 0;
        for (int i = 0; i < 20; ++i) completed += c.run(page) ? 1 : 0;
        // Each piece took at least 0.1 s of real time: at most two fit in 0.25 s, however busy the machine.
        EXPECT_LE(completed, 2);
        EXPECT_TRUE(page.script.isStopped());
        EXPECT_NE(page.script.lastError().find("timeout"), std::string::npos) << page.script.lastError();
        EXPECT_EQ(page.script.evaluate("'afterwards'"), "");
    }
    // A fresh page has its own budget.
    Page next({0.25, 16u << 20});
    EXPECT_EQ(next.script.evaluate("'fresh'"), "fresh");
}

// Nothing of a page runs outside its time: not the text of a result or a thrown value (the
// engine is asked only for plain values, and names errors while the time still runs), and not an
// object's finalizer when the page goes away. Each case runs in a child process that an alarm
// ends if the page would hold it for ever.
TEST(PageScript, NothingOfThePageRunsOutsideItsTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::string source;
        const char* shown;  // what the child prints: the result, then the last error
    } cases[] = {
        {"a result whose toString never ends", hostile::kLoopingResult, "\\[\\]\\[\\]"},
        {"a thrown value whose toString never ends", hostile::kLoopingThrow, "\\[\\]\\[Error: uncaught object\\]"},
        {"an error whose name never ends",
         "var e = new Error('x'); Object.defineProperty(e, 'name', { get: function () { for (;;) {} } }); throw e",
         "\\[\\]\\[RangeError: execution timeout\\]"},
        {"an error of its own", "throw new TypeError('bad')", "\\[\\]\\[TypeError: bad\\]"},
        {"a thrown number", "throw 42", "\\[\\]\\[42\\]"},
        {"an object with a finalizer that never ends", hostile::kLoopingFinalizer,
         "\\[\\]\\[ReferenceError: identifier 'Duktape' undefined\\]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                alarm(30);
                {
                    Page page({0.2, 16u << 20});
                    std::string result = page.script.evaluate(c.source);
                    std::fprintf(stderr, "[%s][%s]\n", result.c_str(), page.script.lastError().c_str());
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), c.shown);
    }
}

TEST(PageScript, AnArrayThatGrowsForEverRunsOutOfItsBudget) {
    // Time enough that only the memory budget can stop the growth.
    Page page({30, 2u << 20});
    const char* grow = "var kept = []; for (;;) kept.push('kept' + kept.length)";
    EXPECT_EQ(page.script.evaluate(grow), "");
    EXPECT_NE(page.script.lastError().find("alloc"), std::string::npos) << page.script.lastError();
    EXPECT_FALSE(page.script.isStopped());
    // The page goes on once it lets go of what it held.
    EXPECT_EQ(page.script.evaluate("kept = null; [1, 2, 3].join('-')"), "1-2-3");

    // A script that catches the failure and grows again runs until its time is up.
    Page stubborn({0.2, 4u << 20});
    EXPECT_EQ(stubborn.script.evaluate("var s = []; for (;;) { try { s.push(new Array(1000).join('y') + s.length) }"
                                       " catch (e) { s = [] } }"),
              "");
    EXPECT_TRUE(stubborn.script.isStopped());

    // A page that keeps all it could get still cannot take the engine down: even the text of the
    // next script finds no room, and that is only an error.
    Page full({30, 4u << 20});
    EXPECT_EQ(full.script.evaluate("var all = []; for (;;) all.push('full' + all.length)"), "");
    const std::string big = "'" + std::string(1u << 20, 'z') + "'.length";
    EXPECT_EQ(full.script.evaluate(big), "");
    EXPECT_NE(full.script.lastError().find("alloc"), std::string::npos) << full.script.lastError();
    EXPECT_EQ(full.script.evaluate("all = null; 'room again'"), "room again");
    EXPECT_EQ(full.script.evaluate(big), std::to_string(1u << 20));

    // Doubling a text fails at once instead of taking the machine's memory.
    Page doubling({30, 4u << 20});
    EXPECT_EQ(doubling.script.evaluate("var t = 'ab'; for (;;) t = t + t"), "");
    EXPECT_NE(doubling.script.lastError().find("alloc"), std::string::npos) << doubling.script.lastError();
}

}  // namespace

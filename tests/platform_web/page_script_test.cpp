#include "ui/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::PageScript;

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
        // Only the page objects the application's pages use are there.
        {"typeof alert + typeof XMLHttpRequest + typeof setTimeout", "undefinedundefinedundefined"},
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

TEST(PageScript, ALoopThatNeverEndsIsStoppedAndThePageRunsNoMore) {
    const char* loops[] = {
        "for (;;) {}",
        "while (true) { try { for (;;) {} } catch (e) {} }",
        "try { for (;;) {} } finally { for (;;) {} }",
        "function f() { for (;;) {} } [3, 1, 2].sort(function (a, b) { f(); return a - b; })",
        // Heavy built-in calls between two instructions, and a runaway pattern caught each time.
        "for (;;) new Array(100000).join('x')",
        "for (;;) { try { /(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa') } catch (e) {} }",
    };
    for (const char* source : loops) {
        Page page({0.1, 16u << 20});
        EXPECT_EQ(page.script.evaluate("var before = 1; " + std::string(source)), "") << source;
        EXPECT_NE(page.script.lastError().find("timeout"), std::string::npos) << source << ": "
                                                                               << page.script.lastError();
        EXPECT_TRUE(page.script.isStopped());
        EXPECT_EQ(page.script.evaluate("before"), "");
        EXPECT_TRUE(page.script.runHandler("return false"));
    }
    // A handler loops the same way.
    Page page({0.1, 16u << 20});
    EXPECT_TRUE(page.script.runHandler("for (;;) {} return false"));
    EXPECT_TRUE(page.script.isStopped());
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

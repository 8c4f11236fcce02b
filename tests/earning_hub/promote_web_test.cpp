// The promotion page: the in-app browser titled "推广有奖", whose pages hand the application a share
// path through the bridge script it installs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "code/content/AppMarket/PromoteWebController.h"
#include "code/utility/account/AccountController.h"
#include "services/analytics.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "support/hostile_pages.h"
#include "sys/runloop.h"
#include "ui/navigation_controller.h"

namespace {

using namespace std::chrono_literals;

// The page calls the bridge from a function of its own <script> (through a script link) and from
// onclick handlers; it also has an ordinary link and addresses of the scheme written out.
const char* const kPromotePage =
    "<title>推广</title><script>function share() { myjs.runOnAndroidJavaScript('a b/c'); }</script>"
    "<p>邀请好友</p>"
    "<a href='javascript:share()'>脚本分享</a>"
    "<button onclick=\"myjs.runOnAndroidJavaScript('按钮/分享')\">按钮分享</button>"
    "<button onclick=\"myjs.runOnAndroidJavaScript('\\uD800')\">坏字符</button>"
    "<a href='qovad://other/path?x=1&sharePath=%E4%BD%A0&y=2'>别处</a>"
    "<a href='qovad://service/?sharePath=%zz'>坏转义</a>"
    "<a href='qovad://service/?sharePath=%FF'>非UTF8</a>"
    "<a href='qovad://service'>无查询</a>"
    "<a href='qovad:?share'>短查询</a>"
    "<a href='#top' onclick='window.myjs = undefined'>断开</a>"
    "<a href='next'>下一页</a>";

const char* const kNextPage =
    "<title>第二页</title><button onclick=\"myjs.runOnAndroidJavaScript('第二页')\">再分享</button>";

class PromoteWebTest : public test::AppTest {
protected:
    void SetUp() override { start({}); }
    void start(const test::HarnessOptions& o) {
        AppTest::start(o, [](test::FakeServer& s) {
            s.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", nlohmann::json::array()}}));
            s.script("Page/promote", test::Reply::text(kPromotePage));
            s.script("Page/next", test::Reply::text(kNextPage));
        });
    }
    std::shared_ptr<PromoteWebController> open() {
        auto screen = std::dynamic_pointer_cast<PromoteWebController>(h->open("PromoteWebController"));
        EXPECT_TRUE(screen);
        if (screen) settle(screen);
        return screen;
    }
    // Waits (real time) until the page under way has loaded and everything it set off has run.
    void settle(const std::shared_ptr<PromoteWebController>& screen) {
        ASSERT_TRUE(sys::RunLoop::main().runUntil(
            [&] { return !screen->webView()->isLoading() && !sys::RunLoop::main().hasReadyWork(); }, 10s));
        h->runUntilIdle();
        h->advance(1);  // the push
    }
    std::vector<std::string> createPackageLabels() const {
        std::vector<std::string> out;
        for (auto& e : h->analyticsEvents())
            if (e.id == "createPackage") out.push_back(e.label.value_or("<none>"));
        return out;
    }
    void logIn(const std::string& id) { AppTest::logIn(nlohmann::ordered_json{{"id", id}, {"nickname", "阿明"}}); }
};

TEST_F(PromoteWebTest, TheBrowserTitledWithShareAndBackShowsTheBar) {
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "推广有奖");
    EXPECT_TRUE(h->shows("推广有奖"));
    EXPECT_TRUE(h->shows("邀请好友"));
    EXPECT_EQ(h->server().lastRequestTo("Page/promote").method, "GET");
    EXPECT_FALSE(h->bottomBarVisible());
    EXPECT_EQ(screen->sharePath(), std::nullopt);
    // The bar below the page, as in the in-app browser: refresh on again after the load, back off.
    EXPECT_TRUE(screen->refreshBtn()->isEnabled());
    EXPECT_FALSE(screen->preBtn()->isEnabled());

    // "分享" does nothing yet: no request, no event, the page stays.
    const size_t requests = h->server().requestCount();
    h->tap("分享");
    h->runUntilIdle();
    EXPECT_EQ(h->server().requestCount(), requests);
    EXPECT_TRUE(createPackageLabels().empty());
    EXPECT_EQ(h->topScreen(), screen);

    h->tap("返回");
    h->advance(1);
    EXPECT_NE(h->topScreen(), screen);
    EXPECT_TRUE(h->bottomBarVisible());
}

TEST_F(PromoteWebTest, TheBridgeReportsASharePathAndNothingLoads) {
    auto screen = open();
    ASSERT_TRUE(screen);
    struct Case {
        const char* tap;
        std::optional<std::string> sharePath;
    } cases[] = {
        // From a function of the page's <script>: the text as the page gave it.
        {"脚本分享", "a b/c"},
        // From an onclick handler; a second report replaces the first.
        {"按钮分享", "按钮/分享"},
        // Any address of the scheme, the key wherever it stands in the query.
        {"别处", "你"},
        // A bad escape, bytes that are not UTF-8, no query or no key: no path, still caught.
        {"坏转义", std::nullopt},
        {"非UTF8", std::nullopt},
        {"无查询", std::nullopt},
        {"短查询", std::nullopt},
    };
    const size_t pages = h->server().requestCountTo("Page/promote");
    for (auto& c : cases) {
        SCOPED_TRACE(c.tap);
        screen->setSharePath("before");
        services::Analytics::shared().clear();
        h->tap(c.tap);
        settle(screen);
        EXPECT_EQ(screen->sharePath(), c.sharePath);
        // Logged out: the empty label.
        EXPECT_EQ(createPackageLabels(), std::vector<std::string>{""});
        EXPECT_TRUE(h->shows("邀请好友"));
        EXPECT_FALSE(screen->webView()->canGoBack());
    }
    EXPECT_EQ(h->server().requestCountTo("Page/promote"), pages);

    // A text the bridge cannot encode navigates nowhere.
    services::Analytics::shared().clear();
    screen->setSharePath("kept");
    h->tap("坏字符");
    settle(screen);
    EXPECT_EQ(screen->sharePath(), "kept");
    EXPECT_TRUE(createPackageLabels().empty());
}

TEST_F(PromoteWebTest, TheBridgeIsThereAgainAfterALinkAndNamesTheUser) {
    logIn("42");
    auto screen = open();
    ASSERT_TRUE(screen);
    // The page drops the bridge, then asks to jump inside itself: the approval installs it again.
    h->tap("断开");
    settle(screen);
    EXPECT_TRUE(createPackageLabels().empty());
    h->tap("按钮分享");
    settle(screen);
    EXPECT_EQ(screen->sharePath(), "按钮/分享");
    // An ordinary link loads and records nothing.
    h->tap("下一页");
    settle(screen);
    EXPECT_TRUE(h->shows("再分享"));
    EXPECT_TRUE(screen->preBtn()->isEnabled());
    EXPECT_EQ(h->server().requestCountTo("Page/next"), 1u);
    EXPECT_EQ(createPackageLabels(), std::vector<std::string>{"42"});

    h->tap("再分享");
    settle(screen);
    EXPECT_EQ(screen->sharePath(), "第二页");
    EXPECT_EQ(createPackageLabels(), (std::vector<std::string>{"42", "42"}));
    EXPECT_TRUE(h->shows("再分享"));
}

TEST_F(PromoteWebTest, PagesWhoseScriptsNeverEndAreStoppedAndTheAppAnswers) {
    struct Case {
        const char* name;
        const char* script;
        double seconds;
        const char* error;
    } cases[] = {
        {"a loop for ever", "for (;;) {}", 0.1, "timeout"},
        // Time enough that only the memory budget can stop it.
        {"an array growing for ever", "var a = []; for (;;) a.push('grow' + a.length);", 30, "alloc"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.reset();
        test::HarnessOptions o;
        o.settings["script_time_limit"] = c.seconds;
        o.settings["script_memory_limit"] = 2;
        start(o);
        h->server().script("Page/promote", test::Reply::text(std::string("<p>仍可使用</p><script>") + c.script +
                                                             "</script><a href='next'>下一页</a>"));
        auto screen = open();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(h->shows("仍可使用"));
        EXPECT_TRUE(screen->refreshBtn()->isEnabled()) << "the load was reported finished";
        EXPECT_NE(screen->webView()->lastScriptError().find(c.error), std::string::npos)
            << screen->webView()->lastScriptError();
        // The page's links and the screen's buttons still answer, and the next page has the bridge.
        h->tap("下一页");
        settle(screen);
        h->tap("再分享");
        settle(screen);
        EXPECT_EQ(screen->sharePath(), "第二页");
        h->tap("返回");
        h->advance(1);
        EXPECT_TRUE(h->bottomBarVisible());
    }
}

// Hostile promotion pages: whatever a page does, once it has finished loading or its scripts have
// been cut off, the application answers within 2 s (real time): the user's taps on the page and
// "返回" are handled and the page goes away. The page's scripts have a quarter of a second here.
TEST_F(PromoteWebTest, AfterAHostilePageTheAppAnswersWithinTwoSeconds) {
    namespace hostile = test::hostile;
    struct Case {
        const char* name;
        std::string page;
        const char* shows;  // a text the page shows, or nullptr when it shows nothing
        // What the user does on the page before leaving it, and what is checked afterwards.
        std::function<void(test::AppHarness&)> use = nullptr;
        std::function<void(test::AppHarness&, PromoteWebController&)> check = nullptr;
    } cases[] = {
        {"30,000 nested spans", hostile::deepSpans(), "最深处"},
        {"200,000 nested divs", hostile::deepDivs(), "最深处"},
        // Past the parser's budget the page shows nothing.
        {"formatting reopened in 20,000 paragraphs", "<p>前言</p>" + hostile::reopenedFormatting(), nullptr, nullptr,
         [](test::AppHarness& h, PromoteWebController&) { EXPECT_FALSE(h.shows("前言")); }},
        {"a result whose toString never ends",
         std::string("<p>结果</p><script>") + hostile::kLoopingResult + "</script>", "结果"},
        {"a thrown value whose toString never ends",
         std::string("<p>抛出</p><script>") + hostile::kLoopingThrow + "</script>", "抛出"},
        {"a finalizer that never ends", std::string("<p>终结</p><script>") + hostile::kLoopingFinalizer + "</script>",
         "终结"},
        {"20 scripts of 0.1 s", hostile::manyScripts(20, 100), "多个脚本", nullptr,
         [](test::AppHarness&, PromoteWebController& screen) {
             EXPECT_NE(screen.webView()->lastScriptError().find("timeout"), std::string::npos)
                 << screen.webView()->lastScriptError();
         }},
        {"a setter of 0.1 s on myjs and 30 shares", hostile::slowSetter(100), "设置器",
         [](test::AppHarness& h) {
             for (int i = 0; i < 30; ++i) h.tap("分享给好友");
         },
         [](test::AppHarness& h, PromoteWebController& screen) {
             // The application's own scheme is still caught every time; the page's setter stopped.
             EXPECT_EQ(screen.sharePath(), "x");
             size_t shares = 0;
             for (auto& e : h.analyticsEvents()) shares += e.id == "createPackage";
             EXPECT_EQ(shares, 30u);
         }},
        {"location.href set in a loop", hostile::kNavigationFlood, "导航", nullptr,
         [](test::AppHarness& h, PromoteWebController& screen) {
             // One navigation, the latest: one share recorded, and the event file stays small.
             size_t shares = 0;
             for (auto& e : h.analyticsEvents()) shares += e.id == "createPackage";
             EXPECT_EQ(shares, 1u);
             EXPECT_NE(screen.sharePath(), "0");
             EXPECT_LT(std::filesystem::file_size(h.dataDir() / "analytics.jsonl"), 4096u);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.reset();
        test::HarnessOptions o;
        o.settings["script_time_limit"] = 0.25;
        start(o);
        services::Analytics::shared().clear();
        h->server().script("Page/promote", test::Reply::text(c.page));
        auto screen = open();
        ASSERT_TRUE(screen);
        if (c.shows) {
            EXPECT_TRUE(h->shows(c.shows));
        }
        EXPECT_TRUE(screen->refreshBtn()->isEnabled()) << "the load was reported finished";

        auto finished = std::chrono::steady_clock::now();
        if (c.use) c.use(*h);
        if (c.check) c.check(*h, *screen);
        h->tap("返回");
        h->advance(1);
        EXPECT_NE(h->topScreen(), screen);
        // The page goes with its screen.
        std::weak_ptr<PromoteWebController> gone = screen;
        screen.reset();
        h->runUntilIdle();
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(h->bottomBarVisible());
        EXPECT_LT(std::chrono::steady_clock::now() - finished, 2s);
    }
}

TEST(PromoteSharePath, TheValueOfTheKeyDecoded) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    } cases[] = {
        {"qovad://service/?sharePath=a%20b%2Fc", "a b/c"},
        {"qovad://service/?sharePath=", ""},
        {"qovad://service/?sharePath=a+b", "a+b"},
        {"qovad://service/?x=1&sharePath=%E4%BD%A0&y=2#frag", "你"},
        {"qovad://service/?sharePath=1&sharePath=2", "1"},
        {"qovad://service/?sharePathX=1", std::nullopt},
        {"qovad://service/?share", std::nullopt},
        {"qovad://service/", std::nullopt},
        {"qovad://service/?sharePath=%E4%BD", std::nullopt},
        {"qovad://service/?sharePath=100%", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(PromoteWebController::sharePathOf(c.url), c.path) << c.url;
}

}  // namespace

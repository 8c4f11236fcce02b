#include "ui/web_view.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/cookie_store.h"
#include "support/hostile_pages.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/application.h"
#include "ui/gesture.h"
#include "ui/input.h"
#include "ui/window.h"

namespace {

using namespace std::chrono_literals;
using ui::WebView;
using ui::WebViewNavigationType;

// A small site on a loopback port: two linked pages, a page that sets a cookie, a 404 page and a
// plain text file. Every request's path and Cookie header are recorded.
class Site {
public:
    Site() {
        server_.Get("/index.php/Page/agreement", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_header("Set-Cookie", "PHPSESSID=s1; path=/");
            res.set_content(
                "<html><head><title>注册协议</title></head><body><h2>服务条款</h2><p>第一条 遵守规则。</p>"
                "<p><a href='detail?id=2'>下一页</a> <a href='qovad://service/?sharePath=x'>分享</a>"
                " <a href=\"javascript:myjs.run('a')\">脚本</a></p></body></html>",
                "text/html; charset=utf-8");
        });
        server_.Get("/index.php/Page/detail", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("<title>详情</title><p>详情 " + req.get_param_value("id") + "</p><a href='/missing'>坏链接</a>",
                            "text/html");
        });
        // Inline scripts, onclick handlers and script links.
        server_.Get("/index.php/Page/scripted", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(
                "<title>脚本页</title><script>var count = 0; function go(id) { location.href = 'detail?id=' + id; }"
                "</script><p id='top'>文字</p><a href='javascript:go(3)'>三</a>"
                "<button onclick='count++; return false'>计数</button>"
                "<a href='detail?id=4' onclick='return false'>不去</a>"
                "<a href='detail?id=5' onclick='count += 10'>去五</a><a href='#top'>顶部</a>"
                "<script>count = count + 100;</script>",
                "text/html");
        });
        server_.Get("/index.php/Page/onward", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("<p>马上离开</p><script>location.href = 'detail?id=9';</script>", "text/html");
        });
        // Scripts that would never end: one loops, one grows an array.
        server_.Get("/index.php/Page/loop", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("<p>还在</p><script>for (;;) {}</script><a href='detail?id=6'>下一页</a>", "text/html");
        });
        server_.Get("/index.php/Page/grow", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("<p>还在</p><script>var a = []; for (;;) a.push('page' + a.length);</script>"
                            "<a href='detail?id=7'>下一页</a>",
                            "text/html");
        });
        server_.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.status = 404;
            res.set_content("<p>页面不存在</p>", "text/html");
        });
        server_.Get("/plain.txt", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("a <b>not markup</b>", "text/plain");
        });
        // One request a connection, so stopping the server never waits on an idle keep-alive.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~Site() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::pair<std::string, std::string>> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void note(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        requests_.emplace_back(req.path, req.get_header_value("Cookie"));
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> requests_;
};

// Records every delegate call as one line, in order; approval follows `allow`.
struct Recorder : ui::WebViewDelegate {
    std::vector<std::string> events;
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };
    bool webView_shouldStartLoadWithRequest_navigationType(WebView&, const std::string& url,
                                                           WebViewNavigationType type) override {
        events.push_back("ask " + std::to_string(static_cast<int>(type)) + " " + url);
        return allow(url);
    }
    void webViewDidStartLoad(WebView& w) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView& w) override { events.push_back("finish " + w.currentURL()); }
    void webView_didFailLoadWithError(WebView&, const std::string&) override { events.push_back("fail"); }
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("tobrin-web-" + std::to_string(::getpid()));
        sys::Settings::shared().reset();
        sys::Settings::shared().set("data_dir", dir_.string());
        sys::Settings::shared().set("log_level", "off");
        net::CookieStore::shared().clear();
        ui::Application::shared().reset();
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
        web = std::make_shared<WebView>(ui::Rect{0, 0, 320, 380});
        window->addSubview(web);
        rec = std::make_shared<Recorder>();
        web->setDelegate(rec);
    }
    void TearDown() override {
        web.reset();
        window.reset();
        ui::Application::shared().reset();
        sys::Settings::shared().reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Turns the run loop until the web view has no load under way and nothing is queued.
    void settle() {
        ASSERT_TRUE(sys::RunLoop::current().runUntil(
            [&] { return !web->isLoading() && !sys::RunLoop::current().hasReadyWork(); }, 10s));
    }
    std::shared_ptr<ui::Label> link(const std::string& text) {
        for (auto& l : web->linkViews())
            if (l->text() == text) return l;
        return nullptr;
    }
    // A tap through the one input path, at the view's centre in the window.
    void tap(const std::shared_ptr<ui::View>& v) {
        ASSERT_TRUE(v);
        ASSERT_TRUE(ui::Input::tap(v));
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& v : web->scrollView()->subviews()) {
            auto label = std::dynamic_pointer_cast<ui::Label>(v);
            out.push_back(label ? label->text() : "");
        }
        return out;
    }

    Site site;
    std::shared_ptr<ui::Window> window;
    std::filesystem::path dir_;
    std::shared_ptr<WebView> web;
    std::shared_ptr<Recorder> rec;
};

TEST_F(WebViewTest, LoadsLaysOutFollowsLinksAndGoesBack) {
    const std::string first = site.url("/index.php/Page/agreement");
    web->loadRequest(first);
    // Nothing is reported inside the call: the start comes from the run loop.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 5 " + first}));
    EXPECT_TRUE(web->isLoading());
    settle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 5 " + first, "start", "finish " + first}));
    EXPECT_EQ(web->title(), "注册协议");
    // The title names the page; the body shows only the body.
    EXPECT_EQ(texts(), (std::vector<std::string>{"服务条款", "第一条 遵守规则。", "下一页", "分享", "脚本"}));
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    // Laid out top to bottom inside the width, the content as tall as the items.
    auto subs = web->scrollView()->subviews();
    for (size_t i = 1; i < subs.size(); ++i) EXPECT_GT(subs[i]->frame().y, subs[i - 1]->frame().y);
    EXPECT_LE(subs[0]->frame().maxX(), 320);
    EXPECT_GE(web->scrollView()->contentSize().height, subs.back()->frame().maxY());

    rec->events.clear();
    tap(link("下一页"));
    settle();
    const std::string second = site.url("/index.php/Page/detail?id=2");
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 0 " + second, "start", "finish " + second}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"详情 2", "坏链接"}));
    EXPECT_TRUE(web->canGoBack());

    rec->events.clear();
    web->goBack();
    settle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 2 " + first, "start", "finish " + first}));
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    settle();
    EXPECT_EQ(web->currentURL(), second);
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    // A 404 page still shows its body; following a new link drops the forward entries.
    web->goBack();
    settle();
    tap(link("下一页"));
    settle();
    tap(link("坏链接"));
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"页面不存在"}));
    EXPECT_EQ(web->history(), (std::vector<std::string>{first, second, site.url("/missing")}));
    EXPECT_EQ(web->historyIndex(), 2);
}

TEST_F(WebViewTest, CookieOfThePageGoesBackWithTheNextRequest) {
    // A cookie set by the request layer's login is carried by the page request, and the page's own
    // cookie by the next one: one store.
    net::Cookie c;
    c.name = "login";
    c.value = "u1";
    c.domain = "127.0.0.1";
    net::CookieStore::shared().add(c);
    web->loadRequest(site.url("/index.php/Page/agreement"));
    settle();
    tap(link("下一页"));
    settle();
    auto reqs = site.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].second.find("login=u1"), std::string::npos);
    EXPECT_NE(reqs[1].second.find("PHPSESSID=s1"), std::string::npos);
    EXPECT_NE(reqs[1].second.find("login=u1"), std::string::npos);
}

TEST_F(WebViewTest, RefusedApprovalLoadsNothing) {
    web->loadRequest(site.url("/index.php/Page/agreement"));
    settle();
    rec->events.clear();
    rec->allow = [](const std::string& url) { return url.rfind("qovad:", 0) != 0; };
    tap(link("分享"));
    settle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 0 qovad://service/?sharePath=x"}));
    EXPECT_EQ(site.requests().size(), 1u);
    EXPECT_EQ(web->title(), "注册协议");
    // Refusing the very first request leaves the view empty and idle.
    auto other = std::make_shared<WebView>(ui::Rect{0, 0, 320, 100});
    auto no = std::make_shared<Recorder>();
    no->allow = [](const std::string&) { return false; };
    other->setDelegate(no);
    other->loadRequest(site.url("/plain.txt"));
    EXPECT_FALSE(other->isLoading());
    sys::RunLoop::current().drain();
    EXPECT_EQ(no->events.size(), 1u);
    EXPECT_EQ(site.requests().size(), 1u);
}

TEST_F(WebViewTest, ReloadAsksAndFetchesAgain) {
    const std::string first = site.url("/index.php/Page/agreement");
    web->loadRequest(first);
    settle();
    rec->events.clear();
    web->reload();
    settle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 3 " + first, "start", "finish " + first}));
    EXPECT_EQ(site.requests().size(), 2u);
    EXPECT_FALSE(web->canGoBack());  // a reload adds no history entry
}

TEST_F(WebViewTest, FailureIsReportedAndKeepsThePage) {
    web->loadRequest(site.url("/index.php/Page/agreement"));
    settle();
    rec->events.clear();
    // A port that is bound but not listening: the connection is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    web->navigate("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x");
    settle();
    ::close(fd);
    ASSERT_EQ(rec->events.size(), 3u);
    EXPECT_EQ(rec->events[1], "start");
    EXPECT_EQ(rec->events[2], "fail");
    EXPECT_EQ(web->title(), "注册协议");
    EXPECT_EQ(web->history().size(), 1u);
    // An address the view cannot fetch fails the same way.
    rec->events.clear();
    web->navigate("ftp://127.0.0.1/x");
    settle();
    EXPECT_EQ(rec->events.back(), "fail");
}

TEST_F(WebViewTest, ScriptLinksRunInThePageAndStopAbandonsALoad) {
    web->loadRequest(site.url("/index.php/Page/agreement"));
    settle();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("window.myjs = { run: function (s) { window.got = s; } }; 1 + 1"),
              "2");
    rec->events.clear();
    tap(link("脚本"));
    settle();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("got"), "a");
    EXPECT_TRUE(rec->events.empty());
    // Percent escapes of the address are undone before it runs.
    web->navigate("javascript:window.got%20=%20'b%2Fc'");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("got"), "b/c");

    web->loadRequest(site.url("/plain.txt"));
    web->stopLoading();
    settle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 5 " + site.url("/plain.txt")}));
    EXPECT_EQ(web->title(), "注册协议");
}

TEST_F(WebViewTest, InlineScriptsOnclickHandlersAndScriptNavigation) {
    const std::string page = site.url("/index.php/Page/scripted");
    web->loadRequest(page);
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"文字", "三", "计数", "不去", "去五", "顶部"}));
    // Both inline scripts ran, in document order, before the finish.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("count"), "100");
    const size_t fetched = site.requests().size();

    rec->events.clear();
    tap(link("计数"));
    tap(link("不去"));
    settle();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("count"), "101");
    EXPECT_TRUE(rec->events.empty()) << "a handler returning false cancels the link";

    // A jump inside the page is approved and loads nothing.
    tap(link("顶部"));
    settle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 0 " + page + "#top"}));
    EXPECT_EQ(site.requests().size(), fetched);

    // A script's navigation goes through the approval like a link, as navigation type Other.
    rec->events.clear();
    tap(link("三"));
    EXPECT_TRUE(rec->events.empty()) << "the navigation is posted, not run inside the script";
    settle();
    const std::string three = site.url("/index.php/Page/detail?id=3");
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 5 " + three, "start", "finish " + three}));
    EXPECT_EQ(texts()[0], "详情 3");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("typeof count"), "undefined") << "a new page starts afresh";

    // A handler that lets the link go: it runs, then the link loads.
    web->goBack();
    settle();
    rec->events.clear();
    tap(link("去五"));
    settle();
    const std::string five = site.url("/index.php/Page/detail?id=5");
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 0 " + five, "start", "finish " + five}));

    // A script that navigates while its page loads: the finish comes first, then the approval.
    rec->events.clear();
    const std::string onward = site.url("/index.php/Page/onward");
    web->loadRequest(onward);
    settle();
    const std::string nine = site.url("/index.php/Page/detail?id=9");
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask 5 " + onward, "start", "finish " + onward,
                                                     "ask 5 " + nine, "start", "finish " + nine}));
}

TEST_F(WebViewTest, APageScriptThatNeverEndsLeavesTheViewWorking) {
    struct Case {
        const char* path;
        double seconds;
        const char* error;
        const char* next;
    } cases[] = {
        {"/index.php/Page/loop", 0.1, "timeout", "详情 6"},
        // Time enough that only the memory budget stops it.
        {"/index.php/Page/grow", 30, "alloc", "详情 7"},
    };
    for (auto& c : cases) {
        sys::Settings::shared().set("script_time_limit", c.seconds);
        sys::Settings::shared().set("script_memory_limit", 2);
        rec->events.clear();
        web->loadRequest(site.url(c.path));
        settle();
        EXPECT_EQ(rec->events.back(), "finish " + site.url(c.path)) << c.path;
        EXPECT_EQ(texts(), (std::vector<std::string>{"还在", "下一页"})) << c.path;
        EXPECT_NE(web->lastScriptError().find(c.error), std::string::npos) << c.path << ": " << web->lastScriptError();
        tap(link("下一页"));
        settle();
        EXPECT_EQ(texts()[0], c.next) << c.path;
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("'new page ' + (1 + 1)"), "new page 2") << c.path;
    }
}

// A page that asks to navigate again and again before its first request is followed: only the
// latest address is asked for, once, and a page that spends its time in many scripts is stopped.
TEST_F(WebViewTest, OnlyThePagesLatestNavigationIsFollowedAndItsScriptsShareOneBudget) {
    sys::Settings::shared().set("script_time_limit", 0.25);
    rec->allow = [](const std::string& url) { return url.rfind("qovad:", 0) != 0; };
    web->loadHTMLString(test::hostile::kNavigationFlood, site.url("/"));
    settle();
    std::vector<std::string> asked;
    for (auto& e : rec->events)
        if (e.rfind("ask 5 qovad:", 0) == 0) asked.push_back(e);
    ASSERT_EQ(asked.size(), 1u) << "the first of them: " << (asked.empty() ? "" : asked.front());
    EXPECT_NE(asked[0], "ask 5 qovad://service/?sharePath=0") << "the latest, not the first";
    EXPECT_NE(web->lastScriptError().find("timeout"), std::string::npos) << web->lastScriptError();
    EXPECT_EQ(texts(), std::vector<std::string>{"导航"});

    rec->events.clear();
    web->loadHTMLString("<p>两次</p><script>location.href = 'detail?id=1'; location.href = 'detail?id=2';</script>",
                        site.url("/index.php/Page/"));
    settle();
    const std::string two = site.url("/index.php/Page/detail?id=2");
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "finish " + site.url("/index.php/Page/"), "ask 5 " + two,
                                                     "start", "finish " + two}));

    // Twenty scripts of 0.1 s each: not twenty times the budget.
    web->loadHTMLString(test::hostile::manyScripts(20, 100), site.url("/"));
    settle();
    EXPECT_EQ(texts(), std::vector<std::string>{"多个脚本"});
    EXPECT_NE(web->lastScriptError().find("timeout"), std::string::npos) << web->lastScriptError();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("'more'"), "");
}

TEST_F(WebViewTest, PlainTextAndInlineHtml) {
    web->loadRequest(site.url("/plain.txt"));
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"a <b>not markup</b>"}));
    web->loadHTMLString("<h1>本地</h1><a href='/index.php/Page/detail?id=7'>去</a>", site.url("/"));
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"本地", "去"}));
    tap(link("去"));
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"详情 7", "坏链接"}));
}

TEST_F(WebViewTest, LateAnswerAfterTheViewHasGoneIsDropped) {
    web->loadRequest(site.url("/index.php/Page/agreement"));
    sys::RunLoop::current().runOnce();  // the start
    web.reset();
    EXPECT_TRUE(sys::RunLoop::current().runUntil([] { return !sys::RunLoop::current().hasReadyWork(); }, 30s));
    // Nothing after the start reached the delegate.
    for (auto& e : rec->events) EXPECT_NE(e.rfind("finish", 0), 0u);
}

}  // namespace

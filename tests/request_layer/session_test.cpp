// The request layer inside the running application: an ended session opens the login screen on
// the current tab, loads on background threads hand their alerts and screens to the main thread,
// the update check at start-up, and the application-state events.
#include <gtest/gtest.h>

#include <thread>

#include "code/content/PersonMsg/LoginViewController.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "services/analytics.h"
#include "support/app_harness.h"
#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/control.h"

namespace {

using Json = nlohmann::ordered_json;
using test::AlertInfo;
using test::AppHarness;
using test::HarnessOptions;
using test::Reply;

const char* const kNetTitle = "网络错误";
const char* const kNetMessage = "请检查您的网络或稍后重试";

// Counts the LoginViewController instances on one tab's navigation stack; tests compare the count
// before and after, so screens pushed earlier do not matter.
int loginScreensOn(const AppHarness& h, int tab) {
    int n = 0;
    for (auto& vc : h.stack(tab))
        if (std::dynamic_pointer_cast<LoginViewController>(vc)) ++n;
    return n;
}

// Keeps only title and message, so row tables can list the alerts they expect without the other
// AlertInfo fields.
std::vector<std::pair<std::string, std::string>> titlesAndMessages(const std::vector<AlertInfo>& alerts) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& a : alerts) out.emplace_back(a.title, a.message);
    return out;
}

// A launched application with the start-up's own alerts out of the way.
struct Launched {
    // Scripts the ad list as an empty array and runs the start-up to idle, then dismisses its
    // alerts and clears the request log. After that, each test sees only its own alerts and
    // requests.
    AppHarness h;
    Launched() {
        h.server().script("Public/adlist", Reply::envelope(1, "", Json::array()));
        h.runUntilIdle();
        ui::AlertView::dismissAll();
        h.server().clearRequests();
    }
};

// The three entry points that react differently to an ended session: a user action with a view, a
// load without one, and a dictionary post.
enum class Helper { Action, Load, Dict };

struct SessionRow {
    const char* name;
    Json reply;
    Helper helper;
    std::vector<std::pair<std::string, std::string>> alerts;
    // How many login screens the row expects on the current tab after the request.
    int loginPushes;
    // True when the caller gets the server's reply back; false means it gets a null Json.
    bool callerGetsReply;
};

// Status 700, as a number or as text, is handled per entry point. A user action shows the reply's
// info as an alert with an empty title, and only when info is present, then pushes one login
// screen. A load pushes one with no alert. A dictionary post returns the reply and pushes nothing.
TEST(EndedSession, OpensTheLoginScreenOnTheCurrentTab) {
    const Json withInfo = Json::parse(R"({"status":700,"info":"登录已过期"})");
    const Json asText = Json::parse(R"({"status":"700","info":"登录已过期"})");
    const Json noInfo = Json::parse(R"({"status":700,"data":null})");
    const SessionRow rows[] = {
        {"user action, number", withInfo, Helper::Action, {{"", "登录已过期"}}, 1, false},
        {"user action, text", asText, Helper::Action, {{"", "登录已过期"}}, 1, false},
        {"user action, no info", noInfo, Helper::Action, {}, 1, false},
        {"load, number", withInfo, Helper::Load, {}, 1, false},
        {"load, text", asText, Helper::Load, {}, 1, false},
        {"load, no info", noInfo, Helper::Load, {}, 1, false},
        {"dictionary post hands it back", withInfo, Helper::Dict, {}, 0, true},
        {"dictionary post, text", asText, Helper::Dict, {}, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Launched app;
        auto& h = app.h;
        h.tapTab(2);  // the login screen goes on the current tab, whichever it is
        h.runUntilIdle();
        ui::AlertView::dismissAll();
        const int before = loginScreensOn(h, 2);
        h.server().script("User/x", Reply::json(row.reply));
        auto view = h.tab(2)->view();
        const std::string url = kURLBase() + "User/x";

        Json got;
        switch (row.helper) {
            case Helper::Action: got = NetUtility::getDataWithURLStr_andPostStr_andView(url, "a=1", view); break;
            case Helper::Load: got = NetUtility::getDataWithURLStr_andPostStr(url, "a=1"); break;
            case Helper::Dict: got = NetUtility::getDataWithURLStr_andPostDict_andView(url, Json{{"a", "1"}}, view); break;
        }
        h.runUntilIdle();
        // A user action or a load gives the caller null on an ended session, so screens do not go
        // on to read its data.
        EXPECT_EQ(got, row.callerGetsReply ? row.reply : Json());
        EXPECT_EQ(titlesAndMessages(h.alerts()), row.alerts);
        EXPECT_EQ(loginScreensOn(h, 2) - before, row.loginPushes);
        EXPECT_EQ(loginScreensOn(h, 0), 0);
        EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    }
}

// Ended-session replies are not merged: two loads in a row push two login screens, one for each
// reply.
TEST(EndedSession, TwoRepliesInARowPushTwoLoginScreens) {
    Launched app;
    auto& h = app.h;
    h.server().script("User/x", Reply::envelope(700, "请登录"));
    const int before = loginScreensOn(h, 0);
    NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "User/x", std::nullopt);
    NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "User/x", std::nullopt);
    h.runUntilIdle();
    EXPECT_EQ(loginScreensOn(h, 0) - before, 2);
}

// A load on a background thread: its alerts, the login screen and the indicator are handed to the
// main thread, so none of them is there before the main loop has run.
TEST(BackgroundLoad, HandsAlertsAndLoginScreenToTheMainThread) {
    struct Case {
        const char* name;
        bool serverDown;
        Reply reply;
        std::vector<std::pair<std::string, std::string>> alerts;
        int loginPushes;
    };
    // A dropped connection and an unreachable server both end in the same network alert, while an
    // ended session shows no alert and pushes one login screen.
    const Case cases[] = {
        {"failed connection", false, Reply::dropped(), {{kNetTitle, kNetMessage}}, 0},
        {"server down", true, Reply::envelope(1), {{kNetTitle, kNetMessage}}, 0},
        {"ended session", false, Reply::envelope(700, "请登录"), {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launched app;
        auto& h = app.h;
        const int before = loginScreensOn(h, 0);
        h.server().script("Coinlog/index", c.reply);
        std::string url = kURLBase() + "Coinlog/index";
        if (c.serverDown) {
            // gone is destroyed at the end of this block, so url is left pointing at the address
            // of a server that has been torn down.
            test::FakeServer gone;
            url = gone.baseUrl() + "Coinlog/index";
        }
        // got starts as an object, so the is_null check below proves the loader's call replaced it
        // with null.
        Json got = Json::object();
        std::thread loader([&] { got = NetUtility::getDataWithURLStr_andPostStr(url, "p=1"); });
        loader.join();  // the main loop has not turned meanwhile
        EXPECT_TRUE(got.is_null());
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        EXPECT_EQ(loginScreensOn(h, 0), before);

        h.runUntilIdle();
        EXPECT_EQ(titlesAndMessages(h.alerts()), c.alerts);
        EXPECT_EQ(loginScreensOn(h, 0) - before, c.loginPushes);
        EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    }
}

// ---- The update check ----

struct UpdateRow {
    const char* name;
    std::string network;
    Reply reply;
    bool alert;              // the update alert shows
    std::string opened;      // what its button opens ("" nothing)
    bool networkAlert;       // the transport's alert
    bool kept;               // the reply is kept
    int loginPushes;
};

// Only the http, itms-apps and itms-services addresses in these rows are opened by the update
// button; data:, file:, javascript: and scheme-less addresses leave the alert with nothing to
// open. Status 0 keeps the reply but shows no alert, and status 700 pushes a login screen.
TEST(UpdateCheck, AlertAndWhatItsButtonOpens) {
    const Json newer = Json::parse(R"({"status":1,"info":"发现新版本 2.0","url":"http://example.com/app"})");
    const UpdateRow rows[] = {
        {"status 1 with a url", "on", Reply::json(newer), true, "http://example.com/app", false, true, 0},
        {"status 1 as text", "on",
         Reply::json(Json::parse(R"({"status":"1","info":"新版本","url":"http://example.com/t"})")), true,
         "http://example.com/t", false, true, 0},
        {"status 1 without a url", "on", Reply::json(Json::parse(R"({"status":1,"info":"新版本"})")), true, "",
         false, true, 0},
        {"status 1 with the phone's store address", "on",
         Reply::json(Json::parse(R"({"status":1,"info":"新版本","url":"itms-apps://itunes.apple.com/app/id1"})")), true,
         "itms-apps://itunes.apple.com/app/id1", false, true, 0},
        {"status 1 with the phone's install address", "on",
         Reply::json(Json::parse(
             R"({"status":1,"info":"新版本","url":"itms-services://?action=download-manifest&url=https://a.b/t.plist"})")),
         true, "itms-services://?action=download-manifest&url=https://a.b/t.plist", false, true, 0},
        {"status 1 with inline content", "on",
         Reply::json(Json::parse(R"({"status":1,"info":"新版本","url":"data:text/html,x"})")), true, "", false, true, 0},
        {"status 1 with an address without a scheme", "on",
         Reply::json(Json::parse(R"({"status":1,"info":"新版本","url":"example.com/app"})")), true, "", false, true, 0},
        {"status 1 with a file address", "on",
         Reply::json(Json::parse(R"({"status":1,"info":"新版本","url":"file:///etc/passwd"})")), true, "", false, true, 0},
        {"status 1 with a script address", "on",
         Reply::json(Json::parse(R"j({"status":1,"info":"新版本","url":"javascript:alert(1)"})j")), true, "", false, true,
         0},
        {"status 0", "on", Reply::json(Json::parse(R"({"status":0,"info":"已是最新","url":"http://x"})")), false, "",
         false, true, 0},
        {"status 700", "on", Reply::envelope(700, "请登录"), false, "", false, false, 1},
        {"a top-level array", "on", Reply::json(Json::array({1, 2})), false, "", false, false, 0},
        {"no network", "off", Reply::json(newer), false, "", false, false, 0},
        {"failed connection", "on", Reply::dropped(), false, "", true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HarnessOptions options;
        options.launch = false;
        options.network = row.network;
        // The version text holds a space, so the expected body below checks that it is sent as %20
        // ahead of os and ajax.
        options.settings["bundle_version"] = "1.2 beta";
        AppHarness h(options);
        h.server().script("Public/enterapp", row.reply);
        h.server().script("Public/adlist", Reply::envelope(1, "", Json::array()));
        h.launch();
        h.runUntilIdle();

        auto sent = h.server().requestsTo("Public/enterapp");
        // With the network off the check is never sent, which is why that row also keeps no reply
        // and shows no network alert.
        if (row.network == "off") {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].body, "version=1.2%20beta&os=ios&ajax=1");
        }

        std::vector<AlertInfo> updateAlerts, networkAlerts;
        for (auto& a : h.alerts()) {
            // Alerts are sorted by title, so the update alert and the transport's network alert
            // are counted apart from any other start-up alert.
            if (a.title == "更新通知") updateAlerts.push_back(a);
            if (a.title == kNetTitle) networkAlerts.push_back(a);
        }
        EXPECT_EQ(networkAlerts.size(), row.networkAlert ? 1u : 0u);
        // The reply is kept for status 1 and status 0 objects only; a status 700 reply, an array,
        // a dropped connection or no network leave versionDict empty.
        EXPECT_EQ(h.app()->versionDict().has_value(), row.kept);
        EXPECT_EQ(loginScreensOn(h, 0), row.loginPushes);
        ASSERT_EQ(updateAlerts.size(), row.alert ? 1u : 0u);
        if (!row.alert) continue;
        EXPECT_EQ(updateAlerts[0].message, reply::info(*h.app()->versionDict()));
        EXPECT_EQ(updateAlerts[0].buttons, std::vector<std::string>{"立即更新"});
        h.tapAlertButton("立即更新");
        h.runUntilIdle();
        EXPECT_EQ(h.openedURLs(), row.opened.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{row.opened});
    }
}

// A kept update address must not leak into a remote notification's alert. Its title and message
// are fixed whatever the payload says, and cancelling it opens nothing.
TEST(UpdateCheck, NotificationAlertOpensNothingEvenWithAKeptAddress) {
    HarnessOptions options;
    options.launch = false;
    AppHarness h(options);
    h.server().script("Public/enterapp",
                      Reply::json(Json::parse(R"({"status":0,"info":"","url":"http://example.com/app"})")));
    h.launch();
    ASSERT_TRUE(h.app()->versionDict().has_value());
    ui::AlertView::dismissAll();
    ui::Application::shared().deliverRemoteNotification(Json{{"aps", {{"alert", "anything"}}}});
    h.runUntilIdle();
    auto top = h.topAlert();
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->title, "通知");
    EXPECT_EQ(top->message, "我的信息");
    h.tapAlertButton("取消");
    h.runUntilIdle();
    EXPECT_TRUE(h.openedURLs().empty());
}

// On a first launch the guide is shown and the update check waits: five seconds pass with no
// request, and the guide's only button sends it.
TEST(UpdateCheck, FirstLaunchSendsNothingUntilTheGuideButton) {
    HarnessOptions options;
    options.launchedBefore = false;
    AppHarness h(options);
    h.advance(5);
    EXPECT_EQ(h.server().requestCountTo("Public/enterapp"), 0u);
    ASSERT_TRUE(h.app()->guideView());
    std::vector<std::shared_ptr<ui::Button>> buttons;
    std::function<void(const std::shared_ptr<ui::View>&)> collect = [&](const std::shared_ptr<ui::View>& v) {
        if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) buttons.push_back(b);
        for (auto& c : v->subviews()) collect(c);
    };
    collect(h.app()->guideView());
    ASSERT_EQ(buttons.size(), 1u);
    // 3 * 320 = 960 is the origin of the fourth page of a guide paged by 320-wide views.
    h.app()->guideView()->setBoundsOrigin({3 * 320.0, 0});  // the guide's last page
    h.tap(buttons[0]);
    h.runUntilIdle();
    EXPECT_EQ(h.server().requestCountTo("Public/enterapp"), 1u);
}

// Going to the background logs quitApp twice, each as a plain event with no label. Coming back to
// the foreground logs nothing.
TEST(ApplicationState, BackgroundRecordsQuitAppTwiceForegroundNothing) {
    AppHarness h;
    const auto before = h.analyticsIds();
    ui::Application::shared().enterBackground();
    h.runUntilIdle();
    auto after = h.analyticsIds();
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after[after.size() - 2], "quitApp");
    EXPECT_EQ(after.back(), "quitApp");
    for (auto& e : h.analyticsEvents())
        if (e.id == "quitApp") {
            EXPECT_EQ(e.kind, "event");
            EXPECT_FALSE(e.label.has_value());
        }
    ui::Application::shared().enterForeground();
    h.runUntilIdle();
    EXPECT_EQ(h.analyticsIds().size(), after.size());
}

}  // namespace

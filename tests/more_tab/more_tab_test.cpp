// The More tab: its rows and what each does, the orange highlight that goes 0.1 s after a tap, and
// the version check against the fake server.
#include "code/content/More/ChouJiangViewController.h"
#include "code/content/More/HeroViewController.h"
#include "code/content/More/RichListViewController.h"
#include "code/content/More/MoreViewController.h"
#include "code/content/More/WeeklyRankViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/utility/webview/QVWebViewController.h"
#include "more_fixture.h"
#include "sys/settings.h"

namespace {

using moretest::Json;

class MoreTab : public moretest::MoreTest {
protected:
    std::shared_ptr<MoreViewController> more() {
        h->tapTab(2);
        h->advance(1);
        auto screen = h->topScreenAs<MoreViewController>();
        EXPECT_TRUE(screen) << h->screenText();
        return screen;
    }
    // The update alert's answer; what it opened.
    std::vector<std::string> answerUpdate(const std::string& button) {
        services::Analytics::shared().clear();
        const size_t before = h->openedURLs().size();
        h->tapAlertButton(button);
        auto all = h->openedURLs();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
};

TEST_F(MoreTab, RowsAndIcons) {
    auto screen = more();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "精彩更多");
    auto table = screen->tableView();
    EXPECT_EQ(rowNames(*table),
              (std::vector<std::string>{"上周财富榜", "上周英雄榜", "通知公告", "幸运抽奖", "版本更新"}));
    const char* icons[] = {"more_icon_richList", "more_icon_heroList", "more_icon_tzgg", "more_icon_xycj",
                           "more_icon_updata"};
    int i = 0;
    for (int s = 0; s < 2; ++s) {
        for (int r = 0; r < (s == 0 ? 2 : 3); ++r, ++i) {
            auto cell = table->cellForRowAtIndexPath({s, r});
            ASSERT_TRUE(cell);
            auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(MoreViewController::kIconTag));
            ASSERT_TRUE(icon && icon->image()) << icons[i];
            EXPECT_EQ(icon->image()->name, icons[i]);
            EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
        }
    }
    EXPECT_TRUE(h->bottomBarVisible());
}

// A touched row shows orange with white text, and loses both 0.1 s after the tap ("版本更新"
// here, with a reply that shows nothing, so the More tab stays in view).
TEST_F(MoreTab, ATouchedRowIsOrangeForATenthOfASecond) {
    ASSERT_TRUE(more());
    h->server().script("Version/check", test::Reply::json(Json::array()));
    const std::string name = "版本更新";
    EXPECT_TRUE(isWhite(rowColour(name)));
    h->tap(name);
    EXPECT_TRUE(h->topScreenAs<MoreViewController>());
    EXPECT_FALSE(h->topAlert()) << alertText();
    auto label = std::dynamic_pointer_cast<ui::Label>(h->find(name));
    ASSERT_TRUE(label);
    EXPECT_TRUE(isOrange(rowColour(name))) << rowColour(name).describe();
    EXPECT_EQ(label->currentTextColor(), ui::Color::white());
    h->advance(0.09);
    EXPECT_TRUE(isOrange(rowColour(name)));
    h->advance(0.01);
    EXPECT_TRUE(isWhite(rowColour(name))) << rowColour(name).describe();
    EXPECT_EQ(label->currentTextColor(), ui::Color::black());
    EXPECT_EQ(h->server().requestCountTo("Version/check"), 1u);
    EXPECT_TRUE(h->analyticsEvents().empty());
}

// The ranking rows open their ranking: the event with the current user id, the ranking pushed
// (animated) with its header and rows; the row has lost its highlight when the user comes back.
TEST_F(MoreTab, TheRankingRowsOpenTheirRanking) {
    struct Case {
        const char* row;
        const char* event;
        const char* body;
        const char* middleHeader;
        bool loggedIn;
        const char* label;
    };
    const Case cases[] = {
        {"上周财富榜", "banksSort", "type=lastweekmoney&ajax=1", "周积分", true, "1001"},
        {"上周英雄榜", "herosSort", "type=lastweekhero&ajax=1", "用户数", true, "1001"},
        {"上周财富榜", "banksSort", "type=lastweekmoney&ajax=1", "周积分", false, ""},
    };
    h->server().script("Rank/index",
                       test::Reply::envelope(1, "", {{"data", Json::array({{{"uid", "10001"}, {"content", "350"}, {"rank", "1"}}})},
                                                     {"total", 1}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.loggedIn ? ", logged in" : ", logged out"));
        if (c.loggedIn) logIn();
        else AccountController::logout();
        auto screen = more();
        ASSERT_TRUE(screen);
        services::Analytics::shared().clear();
        h->server().clearRequests();
        h->tap(c.row);
        // Pushed, with the slide still running.
        ASSERT_TRUE(h->tab(2)->contentView()->animationForKey("transition"));
        EXPECT_EQ(h->tab(2)->contentView()->animationForKey("transition")->animation.transitionType, "push");
        h->advance(1);
        auto ranking = h->topScreenAs<WeeklyRankViewController>();
        ASSERT_TRUE(ranking) << h->screenText();
        EXPECT_EQ(ranking->title(), c.row);
        for (const char* text : {"Tobrin号", c.middleHeader, "名次", "10001", "350", "第1名"})
            EXPECT_TRUE(h->shows(text)) << text << "\n" << h->screenText();
        ASSERT_EQ(h->server().requestCountTo("Rank/index"), 1u);
        EXPECT_EQ(h->server().lastRequestTo("Rank/index").body, c.body);
        ASSERT_EQ(h->analyticsEvents().size(), 1u);
        EXPECT_EQ(h->analyticsEvents()[0].id, c.event);
        EXPECT_EQ(h->analyticsEvents()[0].label, std::optional<std::string>(c.label));
        EXPECT_FALSE(h->bottomBarVisible());

        h->tap("返回");
        h->advance(1);
        EXPECT_EQ(h->topScreen(), screen);
        EXPECT_TRUE(h->bottomBarVisible());
        EXPECT_TRUE(isWhite(rowColour(c.row))) << rowColour(c.row).describe();
    }
}

// "通知公告" records "announce" with the current user id and opens the announcements page;
// "幸运抽奖" pushes the wheel. Coming back shows the bottom bar again.
TEST_F(MoreTab, AnnouncementsAndTheWheel) {
    struct Case {
        const char* name;
        bool loggedIn;
        const char* label;
    };
    const Case cases[] = {{"logged out", false, ""}, {"logged in", true, "1001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loggedIn) logIn();
        services::Analytics::shared().clear();
        h->server().clearRequests();
        ASSERT_TRUE(more());
        h->tap("通知公告");
        h->advance(1);
        auto web = h->topScreenAs<QVWebViewController>();
        ASSERT_TRUE(web) << h->screenText();
        EXPECT_EQ(web->title(), "通知公告");
        EXPECT_EQ(web->urlStr(), h->server().baseUrl() + "Content/lists/pid/1");
        ASSERT_EQ(h->analyticsEvents().size(), 1u);
        EXPECT_EQ(h->analyticsEvents()[0].id, "announce");
        EXPECT_EQ(h->analyticsEvents()[0].label, std::optional<std::string>(c.label));
        EXPECT_FALSE(h->bottomBarVisible());
        h->tap("返回");
        h->advance(1);
        EXPECT_TRUE(h->topScreenAs<MoreViewController>());
        EXPECT_TRUE(h->bottomBarVisible());

        h->tap("幸运抽奖");
        h->advance(1);
        EXPECT_TRUE(h->topScreenAs<ChouJiangViewController>()) << h->screenText();
        EXPECT_FALSE(h->bottomBarVisible());
        h->tap("返回");
        h->advance(1);
        EXPECT_TRUE(h->topScreenAs<MoreViewController>());
        EXPECT_TRUE(h->bottomBarVisible());
        // Only the page went out, fetched by the browser as it loads.
        EXPECT_TRUE(h->server().waitForRequests(1));
        EXPECT_EQ(h->server().requestCount(), 1u);
        EXPECT_EQ(h->server().requestCountTo("Content/lists/pid/1"), 1u);
    }
}

// "版本更新": Version/check under the overlay with the build version, escaped, and the OS; the
// update alert on status 1, the reply's info otherwise; "立即更新" records "updateVersion" and opens
// the reply's address outside the application when it has a scheme and is no script, inline
// content or local file.
TEST_F(MoreTab, VersionCheck) {
    struct Case {
        const char* name;
        test::Reply reply;
        bool networkOff;
        const char* alert;                // title|message|buttons, after the check
        std::vector<std::string> opened;  // after "立即更新"
    };
    const char* kNewer = "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]";
    auto newer = [](Json url) {
        Json r{{"status", 1}, {"info", "发现新版本 1.1，请立即更新"}, {"data", {{"con", "不是这段"}}}};
        if (!url.is_null()) r["url"] = url;
        return test::Reply::json(r);
    };
    const Case cases[] = {
        {"newer, https", newer("https://dl.example.com/tobrin.ipa"), false,
         "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]", {"https://dl.example.com/tobrin.ipa"}},
        {"newer, http", newer("http://dl.example.com/t?a=1&b=2"), false,
         "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]", {"http://dl.example.com/t?a=1&b=2"}},
        {"newer, no url", newer(nullptr), false, "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]", {}},
        {"newer, a number for url", newer(12345), false, "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]", {}},
        // The phone's own update addresses, and any other scheme the system opens.
        {"newer, itms-services", newer("itms-services://?action=download-manifest&url=https://dl.example.com/t.plist"),
         false, kNewer, {"itms-services://?action=download-manifest&url=https://dl.example.com/t.plist"}},
        {"newer, itms-apps", newer("itms-apps://itunes.apple.com/app/id123456"), false, kNewer,
         {"itms-apps://itunes.apple.com/app/id123456"}},
        {"newer, a scheme in capitals", newer("HTTPS://DL.EXAMPLE.COM/T"), false, kNewer, {"HTTPS://DL.EXAMPLE.COM/T"}},
        // Never a local file, a script or inline content, however it is written.
        {"newer, a file", newer("file:///etc/passwd"), false, kNewer, {}},
        {"newer, a file in capitals", newer("FILE:///etc/passwd"), false, kNewer, {}},
        {"newer, a script", newer("javascript:alert(1)"), false, kNewer, {}},
        {"newer, a script in mixed case", newer("JavaScript:alert(1)"), false, kNewer, {}},
        {"newer, inline content", newer("data:text/html;base64,PHNjcmlwdD4="), false, kNewer, {}},
        // No scheme: nothing to hand over.
        {"newer, no scheme", newer("dl.example.com/tobrin.ipa"), false, kNewer, {}},
        {"newer, a relative address", newer("//dl.example.com/tobrin.ipa"), false, kNewer, {}},
        {"newer, a space before the script", newer(" javascript:alert(1)"), false, kNewer, {}},
        {"newer, a scheme and nothing after it", newer("itms-apps:"), false, kNewer, {}},
        {"newer, an empty url", newer(""), false, kNewer, {}},
        {"current", test::Reply::envelope(0, "当前已是最新版本"), false, "|当前已是最新版本|[确定]", {}},
        {"status given as text", test::Reply::json({{"status", "1"}, {"info", "有新版"}, {"url", "http://a.b/c"}}), false,
         "更新通知|有新版|[立即更新][暂不更新]", {"http://a.b/c"}},
        {"no session", test::Reply::envelope(700, "请先登录"), false, "|请先登录|[确定]", {}},
        {"another status", test::Reply::json({{"status", 2}, {"info", "暂无更新"}, {"url", "http://a.b/c"}}), false,
         "|暂无更新|[确定]", {}},
        {"not a dictionary", test::Reply::json(Json::array({1, 2})), false, "<no alert>", {}},
        {"no network", newer("http://a.b/c"), true, "网络错误|请检查您的网络或稍后重试|[确定]", {}},
    };
    auto screen = more();
    ASSERT_TRUE(screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->server().clearRequests();
        h->server().script("Version/check", c.reply);
        if (c.networkOff) sys::Settings::shared().set("network", "off");
        h->tap("版本更新");
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(h->server().requestCountTo("Version/check"), c.networkOff ? 0u : 1u);
        if (!c.networkOff) {
            EXPECT_EQ(h->server().lastRequestTo("Version/check").body, "version=1.0%20beta%263&os=ios&ajax=1");
        }
        auto alert = h->topAlert();
        if (alert) {
            EXPECT_EQ(alert->tag == 888, alert->buttons.size() == 2);
        }
        if (alert && alert->tag == 888) {
            EXPECT_EQ(answerUpdate("立即更新"), c.opened);
            EXPECT_EQ(h->analyticsIds(), std::vector<std::string>{"updateVersion"});
        } else {
            EXPECT_TRUE(c.opened.empty());
        }
        dismissAlerts();
        sys::Settings::shared().set("network", "on");
        if (h->topScreenAs<LoginViewController>()) {
            h->tap("返回");
            h->advance(1);
        }
        h->tapTab(2);
        ASSERT_EQ(h->topScreen(), screen);
    }
}

// A check that fails leaves the address of the last good one: the update alert still up from
// that check opens it. (The failing check is run while that alert waits, as only the screen's own
// operation can.)
TEST_F(MoreTab, AFailedCheckKeepsTheEarlierAddress) {
    struct Case {
        const char* name;
        test::Reply reply;
        bool networkOff;
    };
    const Case cases[] = {
        {"status 0", test::Reply::envelope(0, "当前已是最新版本"), false},
        {"not a dictionary", test::Reply::json(Json::array({1})), false},
        {"failed connection", test::Reply::dropped(), false},
        {"no network", test::Reply::json({{"status", 1}, {"info", "新"}, {"url", "https://b.example/2"}}), true},
        {"ended session", test::Reply::envelope(700, "请先登录"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = more();
        ASSERT_TRUE(screen);
        h->server().script("Version/check",
                           test::Reply::json({{"status", 1}, {"info", "新"}, {"url", "https://a.example/1"}}));
        h->tap("版本更新");
        auto update = h->topAlertView();
        ASSERT_TRUE(update && update->tag() == 888) << alertText();

        h->server().script("Version/check", c.reply);
        if (c.networkOff) sys::Settings::shared().set("network", "off");
        screen->updateVersion();
        h->runUntilIdle();
        sys::Settings::shared().set("network", "on");
        // What the failure showed goes first; then the waiting update alert's "立即更新".
        while (h->topAlertView() && h->topAlertView() != update) h->tapAlertButton(0);
        ASSERT_EQ(h->topAlertView(), update);
        EXPECT_EQ(answerUpdate("立即更新"), std::vector<std::string>{"https://a.example/1"});
        if (h->topScreenAs<LoginViewController>()) {
            h->tap("返回");
            h->advance(1);
        }
    }
}

// "暂不更新" opens nothing and records nothing; "立即更新" records the logged-in user's id.
TEST_F(MoreTab, TheUpdateAlertsAnswers) {
    logIn();
    ASSERT_TRUE(more());
    h->server().script("Version/check", test::Reply::json({{"status", 1}, {"info", "新"}, {"url", "https://a.example/1"}}));
    h->tap("版本更新");
    EXPECT_TRUE(answerUpdate("暂不更新").empty());
    EXPECT_TRUE(h->analyticsEvents().empty());
    EXPECT_FALSE(h->topAlert());

    h->tap("版本更新");
    EXPECT_EQ(answerUpdate("立即更新"), std::vector<std::string>{"https://a.example/1"});
    ASSERT_EQ(h->analyticsEvents().size(), 1u);
    EXPECT_EQ(h->analyticsEvents()[0].label, std::optional<std::string>("1001"));
}

}  // namespace

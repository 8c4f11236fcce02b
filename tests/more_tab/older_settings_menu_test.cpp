// The older settings menu: its eight rows and what each opens, its version check (the message from
// data.con) and its immediate logout, against the fake server.
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/Setting/SettingViewController.h"
#include "code/utility/webview/QVWebViewController.h"
#include "more_fixture.h"
#include "ui/navigation_controller.h"

namespace {

using moretest::Json;

// Opens the older menu by name before each test and keeps it in menu_, so each test starts with
// the menu on top and can check that backing out returns to this same object.
class SettingsMenu : public moretest::MoreTest {
protected:
    void SetUp() override {
        MoreTest::SetUp();
        // If the name opens anything but a SettingViewController, the cast is null and the fatal
        // assertion in SetUp keeps the test body from running.
        menu_ = std::dynamic_pointer_cast<SettingViewController>(h->open("SettingViewController"));
        ASSERT_TRUE(menu_);
    }
    // The row scrolled into view, as a person would, then tapped.
    void tapRow(const std::string& name) {
        // Row names come back flattened in section order. The index s * 3 + r matches that only
        // while every earlier section holds three rows: 版本更新 at section 2, row 0 is name 6.
        auto table = menu_->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto cell = table->cellForRowAtIndexPath({s, r});
                // A row whose cell comes back null is passed over, so a name carried only by such
                // a row ends in the failure below.
                if (!cell || rowNames(*table)[static_cast<size_t>(s * 3 + r)] != name) continue;
                ui::Rect rect = table->rectForRowAtIndexPath({s, r});
                // Puts the row's top 20 points below the visible top, clamped to the table's
                // range: a row at y = 300 gives offset 280, one at y = 10 gives 0.
                table->setContentOffset({0, std::min(table->maximumOffset().y, std::max(0.0, rect.y - 20))});
                h->tap(cell);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }
    // Compared with the harness's top screen to prove that a pushed page or login screen was
    // popped back to this menu.
    std::shared_ptr<SettingViewController> menu_;
};

TEST_F(SettingsMenu, EightRowsInThreeSections) {
    EXPECT_EQ(menu_->title(), "精彩更多");
    auto table = menu_->tableView();
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    EXPECT_EQ(rowNames(*table), (std::vector<std::string>{"通知公告", "推广教程", "常见问题", "关于程序", "分享到...",
                                                          "联系客服", "版本更新", "注销帐号"}));
    const char* icons[] = {"t_ico_announce", "t_ico_invitetech", "t_ico_problem", "t_ico_about",
                           "t_ico_share",    "t_ico_connect",    "t_ico_update",  "t_ico_logout"};
    for (int i = 0; i < 8; ++i) {
        // Flat index i maps to section i / 3, row i % 3: i = 7 gives section 2, row 1, the logout
        // row.
        auto cell = table->cellForRowAtIndexPath({i / 3, i % 3});
        ASSERT_TRUE(cell);
        auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(SettingViewController::kIconTag));
        ASSERT_TRUE(icon && icon->image()) << icons[i];
        EXPECT_EQ(icon->image()->name, icons[i]);
    }
    EXPECT_TRUE(menu_->navigationItem().leftBarButtonItem() == nullptr);
    EXPECT_TRUE(menu_->navigationItem().rightBarButtonItem() == nullptr);
}

// The five page rows open their page in the in-app browser ("联系客服", the sixth row, the fifth
// page); the share row does nothing; every touched row loses its highlight 0.1 s later.
TEST_F(SettingsMenu, PagesOpenInTheBrowser) {
    struct Case {
        const char* row;
        // The path is appended to the server's base URL to give the page address.
        const char* path;  // nullptr: nothing opens
    };
    const Case cases[] = {
        {"通知公告", "Content/lists/pid/1"}, {"推广教程", "Content/lists/pid/2"}, {"常见问题", "Content/lists/pid/3"},
        {"关于程序", "Page/about"},          {"联系客服", "Page/connect"},        {"分享到...", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        h->server().clearRequests();
        tapRow(c.row);
        // The share row pushes nothing, so its highlight is checked straight after the tap and
        // again once the full 0.1 s has run, with no request sent.
        if (!c.path) {
            EXPECT_TRUE(isOrange(rowColour(c.row))) << rowColour(c.row).describe();
            h->advance(0.1);
            EXPECT_EQ(h->topScreen(), menu_);
            EXPECT_EQ(h->server().requestCount(), 0u);
            EXPECT_TRUE(isWhite(rowColour(c.row)));
            continue;
        }
        h->advance(1);
        auto web = h->topScreenAs<QVWebViewController>();
        ASSERT_TRUE(web) << h->screenText();
        EXPECT_EQ(web->title(), c.row);
        EXPECT_EQ(web->urlStr(), h->server().baseUrl() + c.path);
        // The page is fetched by the browser as it loads.
        EXPECT_TRUE(h->server().waitForRequests(1));
        EXPECT_EQ(h->server().requestCountTo(c.path), 1u);
        h->tap("返回");
        h->advance(1);
        ASSERT_EQ(h->topScreen(), menu_);
        EXPECT_TRUE(isWhite(rowColour(c.row))) << rowColour(c.row).describe();
    }
    // Unlike the More tab's announcements row, none of these rows records an analytics event.
    EXPECT_TRUE(h->analyticsEvents().empty());
}

// Version/check with the build version alone, escaped; on status 1 the alert shows data.con, and
// "立即更新" opens the reply's address outside the application (not a script, inline content or
// a local file, nor an address without a scheme).
TEST_F(SettingsMenu, VersionCheck) {
    struct Case {
        const char* name;
        test::Reply reply;
        const char* alert;
        std::vector<std::string> opened;
    };
    auto newer = [](Json url) {
        // The message goes in data.con and a different text in info, so the alert shows which
        // field the menu reads; a null url leaves the key out.
        Json r{{"status", 1}, {"info", "不是这段"}, {"data", {{"con", "发现新版本 1.1，请立即更新"}}}};
        if (!url.is_null()) r["url"] = url;
        return test::Reply::json(r);
    };
    const Case cases[] = {
        {"newer", newer("https://dl.example.com/tobrin.ipa"), "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]",
         {"https://dl.example.com/tobrin.ipa"}},
        {"newer, no url", newer(nullptr), "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]", {}},
        {"newer, the phone's install address", newer("itms-services://?action=download-manifest&url=https://a.b/t.plist"),
         "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]",
         {"itms-services://?action=download-manifest&url=https://a.b/t.plist"}},
        {"newer, another scheme", newer("sms:10086"), "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]",
         {"sms:10086"}},
        {"newer, inline content", newer("data:text/html,<b>x</b>"), "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]",
         {}},
        {"newer, no scheme", newer("dl.example.com/tobrin.ipa"), "更新通知|发现新版本 1.1，请立即更新|[立即更新][暂不更新]",
         {}},
        {"newer without data", test::Reply::json({{"status", 1}, {"info", "有新版"}}), "更新通知||[立即更新][暂不更新]",
         {}},
        {"current", test::Reply::envelope(0, "当前已是最新版本"), "|当前已是最新版本|[确定]", {}},
        {"another status",
         test::Reply::json({{"status", 2}, {"info", "暂无更新"}, {"url", "https://dl.example.com/tobrin.ipa"}}),
         "|暂无更新|[确定]", {}},
        {"not a dictionary", test::Reply::text("oops"), "<no alert>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->server().clearRequests();
        h->server().script("Version/check", c.reply);
        tapRow("版本更新");
        EXPECT_EQ(alertText(), c.alert);
        // Every case sends the same body: the build version escaped (space as %20, & as %26) and
        // ajax=1, with no os field.
        EXPECT_EQ(h->server().lastRequestTo("Version/check").body, "version=1.0%20beta%263&ajax=1");
        // Button 0 is 立即更新 on the update alert and 确定 on the others. One tap answers the alert
        // and, on the update alert, opens whatever address the menu accepts; only URLs opened
        // since before are compared.
        const size_t before = h->openedURLs().size();
        auto alert = h->topAlert();
        if (alert) {
            // Tag 888 marks exactly the two-button update alert; every one-button alert carries
            // tag 0.
            EXPECT_EQ(alert->tag, alert->buttons.size() == 2 ? 888 : 0);
            h->tapAlertButton(0);
        }
        auto opened = h->openedURLs();
        EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end()), c.opened);
        EXPECT_FALSE(h->topAlert());
        EXPECT_TRUE(h->analyticsEvents().empty());
    }
    // "暂不更新" opens nothing.
    h->server().script("Version/check", newer("https://dl.example.com/tobrin.ipa"));
    tapRow("版本更新");
    const size_t before = h->openedURLs().size();
    h->tapAlertButton("暂不更新");
    EXPECT_EQ(h->openedURLs().size(), before);
}

// "注销帐号" logs out at once: on status 1 the state is cleared before the alert (tag 999), whose
// button opens a login screen without delegate on this menu's navigation controller.
TEST_F(SettingsMenu, Logout) {
    struct Case {
        const char* name;
        test::Reply reply;
        bool loggedOut;
        const char* alert;
    };
    const Case cases[] = {
        {"accepted", test::Reply::envelope(1, "您已安全退出"), true, "|您已安全退出|[确定]"},
        {"refused", test::Reply::envelope(0, "退出失败"), false, "|退出失败|[确定]"},
        {"not a dictionary", test::Reply::text(""), false, "<no alert>"},
        {"failed connection", test::Reply::dropped(), false, "网络错误|请检查您的网络或稍后重试|[确定]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Logs in again for each case, because the accepted case clears the account.
        logIn();
        h->server().clearRequests();
        h->server().script("Public/logout", c.reply);
        tapRow("注销帐号");
        ASSERT_EQ(h->server().requestCountTo("Public/logout"), 1u);
        // The logout request carries no form fields, not even ajax=1.
        EXPECT_EQ(h->server().lastRequestTo("Public/logout").body, "");
        EXPECT_EQ(alertText(), c.alert);
        // Read while the alert is still up, so an accepted logout must clear both the login flag
        // and the account info before showing it, and any other reply must keep both.
        EXPECT_EQ(AccountController::isLogin(), !c.loggedOut);
        EXPECT_EQ(AccountController::getAccountInfo() == nullptr, c.loggedOut);
        auto alert = h->topAlert();
        if (c.loggedOut) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag, SettingViewController::kLogoutAlertTag);
            EXPECT_EQ(h->topScreen(), menu_);
        }
        dismissAlerts();
        // Lets the login push that follows the dismissed alert finish.
        h->advance(1);
        auto login = h->topScreenAs<LoginViewController>();
        EXPECT_EQ(login != nullptr, c.loggedOut);
        if (login) {
            // The login screen has no delegate and sits on the menu's own navigation controller,
            // so 返回 pops straight back to the menu.
            EXPECT_FALSE(login->delegate());
            EXPECT_EQ(login->navigationController(), menu_->navigationController());
            h->tap("返回");
            h->advance(1);
        }
        ASSERT_EQ(h->topScreen(), menu_);
        EXPECT_TRUE(h->analyticsEvents().empty());
    }
}

}  // namespace

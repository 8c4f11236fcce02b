#include <atomic>
#include <future>
#include <thread>

#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/ModifyMoneyPassViewController.h"
#include "code/content/PersonMsg/ModifyPersonPassViewController.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "code/content/Setting/SysFunction.h"
#include "settings_fixture.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/label.h"

namespace {

using accounttest::Json;
using accounttest::SettingsTest;
using namespace std::chrono_literals;

constexpr const char* kQuestion = "提现密码将通过短信发送到您的注册手机上，确定找回吗？";

class SettingsMenuTest : public SettingsTest {
protected:
    // "找回提现密码", then the answer to the question.
    void askForMoneyPass(const std::string& answer) {
        tapRow("找回提现密码");
        auto question = h->topAlert();
        ASSERT_TRUE(question) << h->screenText();
        EXPECT_EQ(question->title, "系统提示");
        EXPECT_EQ(question->message, kQuestion);
        EXPECT_EQ(question->buttons, (std::vector<std::string>{"确定", "取消"}));
        h->tapAlertButton(answer);
    }
    ui::TableViewCellPtr cell(int row) { return menu()->tableView()->cellForRowAtIndexPath({0, row}); }
    std::shared_ptr<ui::Label> rowLabel(int row) {
        return std::dynamic_pointer_cast<ui::Label>(cell(row)->contentView()->viewWithTag(1002));
    }
};

TEST_F(SettingsMenuTest, RowsAndTheBottomBar) {
    EXPECT_EQ(menu()->title(), "个人设置");
    EXPECT_FALSE(h->bottomBarVisible());
    const char* names[] = {"个人资料修改", "登陆密码修改", "提现密码修改", "找回提现密码"};
    for (int row = 0; row < 4; ++row) {
        ASSERT_TRUE(h->shows(names[row])) << h->screenText();
        EXPECT_EQ(rowLabel(row)->text(), names[row]);
        EXPECT_EQ(cell(row)->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
        // Only the recovery row is red.
        EXPECT_EQ(rowLabel(row)->textColor(), row == 3 ? ui::Color::red() : ui::Color::black()) << names[row];
    }

    // Each row opens its screen; coming back keeps the bar hidden.
    struct Row {
        const char* name;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
    };
    const Row rows[] = {
        {"个人资料修改", [](auto s) { return std::dynamic_pointer_cast<BaseSettingViewController>(s) != nullptr; }},
        {"登陆密码修改", [](auto s) { return std::dynamic_pointer_cast<ModifyPersonPassViewController>(s) != nullptr; }},
        {"提现密码修改", [](auto s) { return std::dynamic_pointer_cast<ModifyMoneyPassViewController>(s) != nullptr; }},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        tapRow(r.name);
        EXPECT_TRUE(r.opened(h->topScreen())) << h->screenText();
        EXPECT_FALSE(h->bottomBarVisible());
        // A screen may show the bar as it leaves (the profile editor's back does): the menu
        // hides it again as it reappears.
        h->app()->showBottomView();
        h->tap("返回");
        h->advance(1);
        EXPECT_EQ(h->topScreen(), menu());
        EXPECT_FALSE(h->bottomBarVisible());
    }
    // "返回" pops the menu and shows the bar again.
    h->tap("返回");
    h->advance(1);
    EXPECT_EQ(h->topScreen(), centre());
    EXPECT_TRUE(h->bottomBarVisible());
    EXPECT_TRUE(h->shows("zaz粉丝"));
}

TEST_F(SettingsMenuTest, TouchedRowTurnsOrangeAndLetsGoAfterATenthOfASecond) {
    const ui::Color orange{1.0, 165 / 255.0, 0, 1};
    // The question over the menu, and a screen pushed above it: the row lets go all the same.
    for (int row : {3, 1}) {
        SCOPED_TRACE(row);
        if (row == 3) {
            h->tap("找回提现密码");
            h->tapAlertButton("取消");
        } else {
            h->tap("登陆密码修改");
        }
        ASSERT_TRUE(cell(row)->isSelected());
        ASSERT_TRUE(cell(row)->selectedBackgroundView());
        EXPECT_EQ(cell(row)->selectedBackgroundView()->backgroundColor(), orange);
        h->advance(0.09);
        EXPECT_TRUE(cell(row)->isSelected());
        h->advance(0.02);
        EXPECT_FALSE(cell(row)->isSelected());
        EXPECT_FALSE(menu()->tableView()->indexPathForSelectedRow());
    }
}

TEST_F(SettingsMenuTest, RecoveryRepliesAllCloseTheWindow) {
    struct Case {
        const char* name;
        test::Reply reply;
        bool offline;
        const char* alertTitle;    // nullptr: no alert
        const char* alertMessage;
        bool event;                // "findMoneyPass" recorded
        bool loginPushed;
    };
    const Case cases[] = {
        {"sent", test::Reply::envelope(1, "提现密码已发送"), false, "", "提现密码已发送", true, false},
        {"refused", test::Reply::envelope(0, "今日短信已达上限"), false, "", "今日短信已达上限", true, false},
        {"no info", test::Reply::json({{"status", 0}}), false, nullptr, nullptr, true, false},
        {"not JSON", test::Reply::text("<html></html>"), false, nullptr, nullptr, false, false},
        {"offline", test::Reply::envelope(1, "提现密码已发送"), true, "网络错误", "请检查您的网络或稍后重试", false, false},
        {"transfer fails", test::Reply::dropped(), false, "网络错误", "请检查您的网络或稍后重试", false, false},
        {"ended session", test::Reply::envelope(700, "请重新登录"), false, "", "请重新登录", false, true},
    };
    size_t sent = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        services::Analytics::shared().clear();
        if (!c.offline) h->server().scriptOnce("User/getpaypass", c.reply);
        sys::Settings::shared().set("network", c.offline ? "off" : "on");
        askForMoneyPass("确定");
        sys::Settings::shared().set("network", "on");
        if (!c.offline) ++sent;
        ASSERT_EQ(h->server().requestCountTo("User/getpaypass"), sent);
        if (!c.offline) {
            EXPECT_EQ(h->server().lastRequestTo("User/getpaypass").body, "");
        }
        if (c.alertTitle) {
            ASSERT_EQ(h->alerts().size(), 1u);
            EXPECT_EQ(h->topAlert()->title, c.alertTitle);
            EXPECT_EQ(h->topAlert()->message, c.alertMessage);
        } else {
            EXPECT_FALSE(h->topAlert()) << alertMessage();
        }
        if (c.event) {
            auto events = h->analyticsEvents();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].id, "findMoneyPass");
            EXPECT_EQ(events[0].label, "1001");
        } else {
            EXPECT_TRUE(h->analyticsIds().empty());
        }
        EXPECT_EQ(h->topScreenAs<LoginViewController>() != nullptr, c.loginPushed);
        dismissAll();
        if (c.loginPushed) {
            h->tap("返回");
            h->advance(1);
        }
        ASSERT_EQ(h->topScreen(), menu());

        // Whatever came back, the window is closed for 60 seconds: the question still comes,
        // "确定" is refused and nothing goes out.
        h->advance(50);
        askForMoneyPass("确定");
        EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
        dismissAll();
        EXPECT_EQ(h->server().requestCountTo("User/getpaypass"), sent);
        h->advance(10);
        EXPECT_EQ(isTimer, 1);
    }
    // "取消" sends nothing, open window or not.
    askForMoneyPass("取消");
    EXPECT_FALSE(h->topAlert());
    EXPECT_EQ(h->server().requestCountTo("User/getpaypass"), sent);
    EXPECT_EQ(isTimer, 1);
}

// The window closes as the request goes out: the server holds the request while 8 seconds pass on
// the application's clock, and a second "确定" reaches the menu meanwhile.
TEST_F(SettingsMenuTest, WindowClosesBeforeTheRequestGoesOut) {
    sys::Settings::shared().set("request_timeout", 60);  // the application's own: the wait is no failure
    std::atomic<int> served{0};
    h->server().script("User/getpaypass", [&](const test::RecordedRequest&) {
        if (++served == 1) {
            // Run on the main thread while it waits for this reply.
            auto done = std::make_shared<std::promise<void>>();
            sys::RunLoop::main().post([&, done] {
                h->clock().advanceSeconds(8);
                ui::AlertView again("系统提示", kQuestion);
                menu()->alertView_clickedButtonAtIndex(again, 0);
                done->set_value();
            });
            done->get_future().wait();
        }
        return test::Reply::envelope(1, "提现密码已发送");
    });
    askForMoneyPass("确定");
    std::vector<std::string> messages;
    for (auto& a : h->alerts()) messages.push_back(a.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"60秒内只能发送一次短信", "提现密码已发送"}));
    EXPECT_EQ(h->server().requestCountTo("User/getpaypass"), 1u);
    dismissAll();

    // Closed until 60 seconds after the reply: 55 s after it (63 s after the request) "确定" is
    // still refused.
    h->advance(54);
    askForMoneyPass("确定");  // a second on the clock with the tap
    EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
    dismissAll();
    EXPECT_EQ(h->server().requestCountTo("User/getpaypass"), 1u);
    // The same window as the login screen's password recovery and registration; its timer outlives
    // the menu.
    h->tap("返回");
    h->advance(1);
    EXPECT_EQ(isTimer, 0);
    h->advance(5);
    EXPECT_EQ(isTimer, 1);
}

// The settings' shared alert: no title, the text, the single button "确定" and no delegate, from
// the main thread at once and from any other thread on the main thread.
TEST_F(SettingsMenuTest, SysFunctionShowsATextWithOneButton) {
    struct Case {
        const char* name;
        bool otherThread;
        std::string text;
    };
    const Case cases[] = {
        {"on the main thread", false, "设置已保存"},
        {"from another thread", true, "网络已恢复 & 100%"},
        {"an empty text", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dismissAll();
        if (c.otherThread) {
            std::thread([&] { SysFunction::AlertWithMessage(c.text); }).join();
            EXPECT_FALSE(h->topAlert()) << "shown off the main thread";
            h->runUntilIdle();
        } else {
            SysFunction::AlertWithMessage(c.text);
        }
        ASSERT_EQ(h->alerts().size(), 1u);
        auto alert = h->topAlert();
        EXPECT_EQ(alert->title, "");
        EXPECT_EQ(alert->message, c.text);
        EXPECT_EQ(alert->buttons, std::vector<std::string>{"确定"});
        EXPECT_EQ(h->topAlertView()->delegate(), nullptr);
        // The one button closes it and nothing else happens.
        h->tapAlertButton("确定");
        EXPECT_FALSE(h->topAlert());
        EXPECT_TRUE(menu());
        EXPECT_EQ(h->topScreen(), menu());
    }
}

// The layouts by system version: below 7 the menu, the profile editor and the two password
// screens keep their tables at the top left at their own heights; from 7 on each table is inset
// 10 points at the sides, H - 88 high, without scroll indicators. (W 320 and H 460 on this screen.)
class SettingsLayouts : public SettingsTest {
public:
    // Each case launches its own application, on its own system version.
    void SetUp() override {}
};

TEST_F(SettingsLayouts, TablesBySystemVersion) {
    struct Screen {
        const char* row;  // the menu's row that opens it; nullptr for the menu itself
        ui::Rect below7;
    };
    const Screen screens[] = {
        {nullptr, {0, 0, 320, 410}},
        {"个人资料修改", {0, 0, 320, 220}},
        {"登陆密码修改", {0, 0, 320, 140}},
        {"提现密码修改", {0, 0, 320, 140}},
    };
    const ui::Rect from7{10, 0, 300, 372};
    const char* kNote = "*填写邀请人奖励10分。如果没有邀请人请留空，邀请人一旦设定不得设置，请您仔细核对以上信息。";
    for (const std::string version : {"6.1", "7.0"}) {
        auto o = options();
        o.systemVersion = version;
        start(o);
        loginFromCentre(accounttest::record());
        h->tap("mine_setinfo_normal");
        h->advance(1);
        ASSERT_TRUE(menu()) << h->screenText();
        const bool ios7 = version == "7.0";
        for (const auto& screen : screens) {
            SCOPED_TRACE(version + " " + (screen.row ? screen.row : "个人设置"));
            if (screen.row) tapRow(screen.row);
            auto top = h->topScreen();
            ASSERT_TRUE(top);
            std::shared_ptr<ui::TableView> table;
            for (auto& v : top->view()->subviews())
                if (auto found = std::dynamic_pointer_cast<ui::TableView>(v)) table = found;
            ASSERT_TRUE(table) << h->screenText();
            EXPECT_EQ(table->frame(), ios7 ? from7 : screen.below7);
            EXPECT_EQ(table->showsVerticalScrollIndicator(), !ios7);
            EXPECT_EQ(table->showsHorizontalScrollIndicator(), !ios7);
            if (screen.row && std::string(screen.row) == "个人资料修改") {
                auto note = h->find(kNote);
                ASSERT_TRUE(note) << h->screenText();
                EXPECT_EQ(note->frame(), (ui::Rect{10, 215, 300, 60}));
            }
            if (screen.row) {
                h->tap("返回");
                h->advance(1);
                ASSERT_EQ(h->topScreen(), menu());
            }
        }
    }
}

}  // namespace

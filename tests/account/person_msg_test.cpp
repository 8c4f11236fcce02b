#include "account_fixture.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"

namespace {

using accounttest::AccountTest;
using accounttest::Json;
using accounttest::record;

class PersonMsgTest : public AccountTest {
protected:
    std::string rowText(int section, int row, int tag) {
        auto cell = centre()->tableView()->cellForRowAtIndexPath({section, row});
        if (!cell) return "<no cell>";
        auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(tag));
        return label ? label->text() : "<no label>";
    }
    // The last row lies below the fold of the small screen: scroll to it, as a person would.
    void tapSwitchRow() {
        auto table = centre()->tableView();
        table->setContentOffset(table->maximumOffset());
        h->tap("更换帐号");
    }
    bool hasRightButton() { return centre()->navigationItem().rightBarButtonItem() != nullptr; }
};

TEST_F(PersonMsgTest, LoggedOutFacePushesTheLoginScreenOnce) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->delegate(), std::static_pointer_cast<LoginDelegate>(centre()));
    h->tap("返回");
    h->advance(1);
    EXPECT_EQ(h->topScreen(), centre());
    EXPECT_FALSE(centre()->loginBtn()->isHidden());
    EXPECT_TRUE(centre()->tableView()->isHidden());
    EXPECT_FALSE(hasRightButton());
    EXPECT_TRUE(h->bottomBarVisible());
    // Coming back to the tab does not push it again; the big button does.
    h->tapTab(0);
    h->tapTab(1);
    EXPECT_EQ(h->topScreen(), centre());
    h->tap(centre()->loginBtn());
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<LoginViewController>());
}

TEST_F(PersonMsgTest, LoggedInFaceShowsTheRecord) {
    loginFromCentre(record());
    ASSERT_EQ(h->topScreen(), centre());
    EXPECT_TRUE(centre()->loginBtn()->isHidden());
    EXPECT_FALSE(centre()->tableView()->isHidden());
    EXPECT_TRUE(hasRightButton());
    EXPECT_TRUE(h->shows("zaz粉丝"));
    EXPECT_TRUE(h->shows("1001"));
    struct Row {
        int section, row;
        const char* name;
        const char* value;
    };
    const Row rows[] = {{1, 0, "总积分", "120"}, {1, 1, "已兑积分", "20"}, {1, 2, "未兑积分", "100"},
                        {2, 0, "积分明细", "7"}, {2, 1, "兑换记录", "2"},  {2, 2, "推广明细", "3"}};
    for (auto& r : rows) {
        EXPECT_EQ(rowText(r.section, r.row, 102), r.name);
        EXPECT_EQ(rowText(r.section, r.row, 105), r.value);
    }
    auto countLabel = std::dynamic_pointer_cast<ui::Label>(
        centre()->tableView()->cellForRowAtIndexPath({2, 1})->contentView()->viewWithTag(105));
    EXPECT_EQ(countLabel->textColor(), ui::Color::blue());
    EXPECT_EQ(centre()->tableView()->cellForRowAtIndexPath({2, 1})->accessoryType(),
              ui::TableViewCellAccessoryType::DisclosureIndicator);

    // A points row does nothing; a record row hides the bar and opens its list.
    h->tap("总积分");
    EXPECT_EQ(h->topScreen(), centre());
    h->tap("兑换记录");
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<MoneyRecordViewController>());
    EXPECT_FALSE(h->bottomBarVisible());
}

// Counts the server sends as numbers show as written, a decimal to its last digit.
TEST_F(PersonMsgTest, NumbersInTheRecordShowAsWritten) {
    Json numbers = record();
    numbers["coin"] = 1234567.25;
    numbers["costcoin"] = 20;
    numbers["restcoin"] = -0.5;
    numbers["coinnum"] = 0;
    loginFromCentre(numbers);
    ASSERT_EQ(h->topScreen(), centre());
    EXPECT_EQ(rowText(1, 0, 105), "1234567.25");
    EXPECT_EQ(rowText(1, 1, 105), "20");
    EXPECT_EQ(rowText(1, 2, 105), "-0.5");
    EXPECT_EQ(rowText(2, 0, 105), "0");
    tapSwitchRow();
    EXPECT_EQ(alertMessage(), "确定退出Tobrin？您已经有1234567.25个积分了，只要再做两三个任务就能兑换了");
}

// What a server sends is shown as a person writes it: a huge count in plain digits, never in an
// exponent, and an info that is an object or an array never as JSON (its alert has no message).
TEST_F(PersonMsgTest, RawDataNeverShows) {
    const std::string huge = "1" + std::string(308, '0');
    Json numbers = record();
    numbers["coin"] = 1e308;
    loginFromCentre(numbers);
    ASSERT_EQ(h->topScreen(), centre());
    EXPECT_EQ(rowText(1, 0, 102) + " | " + rowText(1, 0, 105), "总积分 | " + huge);
    struct Case {
        const char* name;
        Json info;
        std::string alert;
    };
    const Case cases[] = {
        {"object", Json::parse(R"({"a":[1,2]})"), ""},
        {"array", Json::parse(R"([1,2])"), ""},
        {"huge number", 1e308, huge},
        {"small number", 2.5e-7, "0.00000025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->server().script("User/getuserinfo", test::Reply::json({{"status", 0}, {"info", c.info}, {"data", nullptr}}));
        h->tap("刷新");
        h->advance(1);
        auto alert = h->topAlert();
        ASSERT_TRUE(alert) << "a refusal is still told";
        EXPECT_EQ(alert->message, c.alert);
        EXPECT_EQ(alert->title, "");
        while (h->topAlert()) h->tapAlertButton(0);
    }
}

TEST_F(PersonMsgTest, RefreshOutcomes) {
    struct Case {
        const char* name;
        test::Reply reply;
        bool replaced;      // the record is the reply's data afterwards
        const char* alert;  // message of the alert shown, nullptr for none
        bool loginPushed;
    };
    Json fresh = record();
    fresh["coin"] = "999";
    const Case cases[] = {
        {"status 1", test::Reply::envelope(1, "", fresh), true, nullptr, false},
        {"status 2", test::Reply::envelope(2, "", fresh), true, nullptr, false},
        {"status 0", test::Reply::envelope(0, "请稍后再试", fresh), false, "请稍后再试", false},
        {"no reply", test::Reply::dropped(), false, "请检查您的网络或稍后重试", false},
        {"ended session", test::Reply::envelope(700, "请重新登录", fresh), false, nullptr, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        loginFromCentre(record());
        ASSERT_EQ(h->topScreen(), centre());
        h->server().script("User/getuserinfo", c.reply);
        h->tap("刷新");
        h->advance(1);
        EXPECT_EQ(*AccountController::getAccountInfo(), c.replaced ? fresh : record());
        EXPECT_EQ(rowText(1, 0, 105), c.replaced ? "999" : "120");
        EXPECT_TRUE(AccountController::isLogin());
        if (c.alert) {
            EXPECT_EQ(alertMessage(), c.alert);
        } else {
            EXPECT_FALSE(h->topAlert());
        }
        auto pushed = h->topScreenAs<LoginViewController>();
        EXPECT_EQ(pushed != nullptr, c.loginPushed);
        if (pushed) {
            EXPECT_FALSE(pushed->delegate());
        }
        // Back to a clean state for the next case.
        while (h->topAlert()) h->tapAlertButton(0);
        if (pushed) {
            // The centre fetches again as it reappears: let the server know the session again.
            h->server().script("User/getuserinfo", test::Reply::envelope(1, "", record()));
            h->tap("返回");
            h->advance(1);
        }
        EXPECT_EQ(h->topScreen(), centre());
        EXPECT_TRUE(h->bottomBarVisible());  // the centre shows the bar as it reappears
        AccountController::logout();
        centre()->updateViews();
    }
    // A successful reply without data leaves the user logged in with no record: empty rows.
    loginFromCentre(record());
    h->server().script("User/getuserinfo", test::Reply::json({{"status", 1}}));
    h->tap("刷新");
    EXPECT_TRUE(AccountController::isLogin());
    EXPECT_EQ(AccountController::getAccountInfo(), nullptr);
    EXPECT_EQ(rowText(1, 0, 105), "");
}

TEST_F(PersonMsgTest, SwitchingAccounts) {
    loginFromCentre(record());
    ASSERT_EQ(h->topScreen(), centre());
    tapSwitchRow();
    auto alert = h->topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "提示");
    EXPECT_EQ(alert->message, "确定退出Tobrin？您已经有120个积分了，只要再做两三个任务就能兑换了");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"取消", "确定"}));
    EXPECT_EQ(alert->tag, PersonMsgViewController::kSwitchAccountAlertTag);
    h->tapAlertButton("取消");
    EXPECT_EQ(h->server().requestCountTo("Public/logout"), 0u);
    EXPECT_TRUE(AccountController::isLogin());

    // Refused: its info, still logged in.
    h->server().scriptOnce("Public/logout", test::Reply::envelope(0, "退出失败"));
    tapSwitchRow();
    h->tapAlertButton("确定");
    EXPECT_EQ(alertMessage(), "退出失败");
    h->tapAlertButton(0);
    EXPECT_TRUE(AccountController::isLogin());

    // Accepted: "loginOut" with the account number, then the logout alert; its button opens a
    // login screen without delegate.
    services::Analytics::shared().clear();
    h->server().scriptOnce("Public/logout", test::Reply::envelope(1, "已退出"));
    tapSwitchRow();
    h->tapAlertButton("确定");
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_EQ(AccountController::getAccountInfo(), nullptr);
    auto events = h->analyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, "loginOut");
    EXPECT_EQ(events[0].label, "1001");
    auto logoutAlert = h->topAlert();
    ASSERT_TRUE(logoutAlert);
    EXPECT_EQ(logoutAlert->title, "");
    EXPECT_EQ(logoutAlert->message, "已退出");
    EXPECT_EQ(logoutAlert->tag, PersonMsgViewController::kLogoutAlertTag);
    h->tapAlertButton("确定");
    h->advance(1);
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->delegate());
    // The stored form texts survive the logout.
    EXPECT_EQ(login->numberField()->text(), "1001");
    EXPECT_EQ(login->passField()->text(), "secret");

    // A login there (no inviter) opens no profile editor and records no "loginIn".
    h->server().scriptOnce("Public/login", test::Reply::envelope(1, "ok", record("0")));
    h->tap("登录");
    EXPECT_TRUE(AccountController::isLogin());
    EXPECT_EQ(h->topScreen(), centre());
    EXPECT_EQ(h->analyticsIds(), std::vector<std::string>{"loginOut"});
}

TEST_F(PersonMsgTest, ProfileEditorAfterALoginWithoutInviter) {
    loginFromCentre(record(0));
    auto editor = h->topScreenAs<BaseSettingViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "资料设置");
    EXPECT_FALSE(h->bottomBarVisible());
    // The editor's save tells the centre, which shows its logged-in face.
    centre()->modifySuccess();
    EXPECT_FALSE(centre()->tableView()->isHidden());
}

}  // namespace

// The account's own settings against the reference server: the two passwords, changed and sent
// again by text message.
#include <regex>

#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/ModifyMoneyPassViewController.h"
#include "code/content/PersonMsg/ModifyPersonPassViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "code/utility/account/AccountController.h"
#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class AccountSettings : public EndToEnd {
protected:
    // From the centre: its settings button, then a row of the menu.
    void openSettings() {
        ASSERT_EQ(h->topScreen(), centre()) << h->screenText();
        h->tap("mine_setinfo_normal");
        h->advance(1);
        ASSERT_TRUE(h->topScreenAs<PersonSettingViewController>()) << h->screenText();
    }
    std::shared_ptr<ModifyPassViewController> openPasswordScreen(const std::string& row) {
        h->tap(row);
        h->advance(1);
        auto screen = h->topScreenAs<ModifyPassViewController>();
        EXPECT_TRUE(screen) << h->screenText();
        return screen;
    }
    void submit(const std::shared_ptr<ModifyPassViewController>& screen, const std::string& oldPass,
                const std::string& newPass) {
        fill(screen->oldPassText(), oldPass);
        fill(screen->newPassText(), newPass);
        fill(screen->new2PassText(), newPass);
        h->tap("确定");
    }
    void back() {
        h->tap("返回");
        h->advance(1);
    }
};

// Change the login password, log out, log in again: the form offers the new password, which the
// server takes; the old one no longer opens the account.
TEST_F(AccountSettings, ChangeTheLoginPasswordThenLogInWithTheNewOne) {
    Credentials c = loggedInUser("13800000021");
    openSettings();
    auto screen = openPasswordScreen("登陆密码修改");
    ASSERT_TRUE(screen);

    submit(screen, c.password + "x", "n3wpass1");
    EXPECT_EQ(alertMessage(), "旧密码错误");
    dismissAlerts();
    submit(screen, c.password, "n3wpass1");
    EXPECT_EQ(alertMessage(), "登录密码修改成功");
    dismissAlerts();
    // The screen stays until "返回"; the session it was changed in goes on.
    EXPECT_EQ(h->topScreen(), screen);
    back();
    back();
    ASSERT_EQ(h->topScreen(), centre());
    EXPECT_TRUE(h->bottomBarVisible());
    h->tap("刷新");
    EXPECT_FALSE(h->topAlert()) << alertMessage();
    EXPECT_TRUE(h->shows(c.account));

    // 更换帐号 → 确定 → the logout alert → the login form, filled from the last login and the change.
    auto table = centre()->tableView();
    table->setContentOffset(table->maximumOffset());
    h->tap("更换帐号");
    h->tapAlertButton("确定");
    dismissAlerts();
    h->advance(1);
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login) << h->screenText();
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_EQ(login->numberField()->text(), c.account);
    EXPECT_EQ(login->passField()->text(), "n3wpass1");
    h->tap("登录");
    h->advance(1);
    EXPECT_FALSE(h->topAlert()) << alertMessage();
    EXPECT_TRUE(AccountController::isLogin());
    EXPECT_EQ(AccountController::currentUserIdText(), c.account);

    auto old = postElsewhere("Public/login", "username=" + c.account + "&password=" + c.password + "&ajax=1");
    EXPECT_EQ(old.value("info", ""), "帐号或密码错误") << old.dump();
}

// Ask for the withdrawal password: the server texts a new one to the registered phone; it then
// opens the withdrawal-password change.
TEST_F(AccountSettings, WithdrawalPasswordByTextMessage) {
    Credentials c = loggedInUser("13800000022");
    serverClock_->advance(61);  // the registration's text message was the last one a minute ago
    openSettings();
    h->tap("找回提现密码");
    ASSERT_EQ(alertMessage(), "提现密码将通过短信发送到您的注册手机上，确定找回吗？");
    h->tapAlertButton("确定");
    EXPECT_EQ(alertMessage(), "提现密码已通过短信发送到您的注册手机，请注意查收");
    dismissAlerts();
    const std::string sms = lastSms(c.mobile);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sms, m, std::regex("新提现密码：(\\w+)"))) << sms;
    const std::string texted = m[1];
    bool recorded = false;
    for (auto& e : h->analyticsEvents()) recorded |= e.id == "findMoneyPass" && e.label == c.account;
    EXPECT_TRUE(recorded);

    // A second request within the minute is refused on the phone; nothing reaches the server.
    h->tap("找回提现密码");
    h->tapAlertButton("确定");
    EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
    dismissAlerts();
    EXPECT_EQ(lastSms(c.mobile), sms);

    // The texted password opens the change; a confirmed change goes back to the menu.
    auto screen = openPasswordScreen("提现密码修改");
    ASSERT_TRUE(screen);
    submit(screen, texted + "x", "654321");
    EXPECT_EQ(alertMessage(), "旧提现密码错误");
    dismissAlerts();
    EXPECT_EQ(h->topScreen(), screen);
    submit(screen, texted, "654321");
    EXPECT_EQ(alertMessage(), "提现密码修改成功");
    dismissAlerts();
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<PersonSettingViewController>()) << h->screenText();
    EXPECT_FALSE(h->bottomBarVisible());
}

}  // namespace
}  // namespace e2e

#include "account_fixture.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "sys/runloop.h"

namespace {

using accounttest::AccountTest;
using namespace std::chrono_literals;

// The text-message window shared by password recovery and registration (and the withdrawal-password
// recovery of the settings menu), on the manual clock.
class SmsWindowTest : public AccountTest {
protected:
    // Password recovery from the login screen: "(忘记密码)", the phone number, "确定".
    void recover(const std::string& phone) {
        h->tap("(忘记密码)");
        auto alert = h->topAlertView();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->title(), "请输入注册时的手机号");
        auto field = alert->textFieldAtIndex(0);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->tag(), LoginViewController::kPhoneFieldTag);
        EXPECT_EQ(field->keyboardType(), ui::KeyboardType::NumberPad);
        field->setText(phone);
        h->tapAlertButton("确定");
    }
    void dismissAll() {
        while (h->topAlert()) h->tapAlertButton(0);
    }
    std::shared_ptr<RegisterViewController> pushRegister() {
        h->tap("新用户注册");
        h->advance(1);
        return h->topScreenAs<RegisterViewController>();
    }
};

TEST_F(SmsWindowTest, OneRecoveryClosesRecoveryAndRegistrationForSixtySeconds) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    h->server().script("Public/getpass", test::Reply::envelope(0, "手机号未注册"));
    h->server().script("Public/reg", test::Reply::envelope(1, "注册成功"));
    recover("13800138000");
    // The reply's info whatever its status; the body is the escaped number.
    EXPECT_EQ(alertMessage(), "手机号未注册");
    EXPECT_EQ(h->server().lastRequestTo("Public/getpass").body, "mobile=13800138000&ajax=1");
    EXPECT_EQ(h->analyticsIds().back(), "findPass");
    dismissAll();

    // Closed: recovery refuses even with an empty number; registration refuses too.
    recover("");
    EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
    dismissAll();
    auto reg = pushRegister();
    ASSERT_TRUE(reg);
    fill(reg->numberField(), "13800138000");
    h->advance(57);  // 58 s after the request
    h->tap("新用户注册");
    EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
    dismissAll();
    EXPECT_EQ(h->server().requestCountTo("Public/reg"), 0u);
    EXPECT_EQ(h->server().requestCountTo("Public/getpass"), 1u);

    h->advance(2);  // 60 s: open again
    h->tap("新用户注册");
    EXPECT_EQ(alertMessage(), "注册成功");
    EXPECT_EQ(h->server().requestCountTo("Public/reg"), 1u);
    dismissAll();

    // The registration closed it in turn, and its timer outlives the screen.
    h->tap("返回");
    h->advance(1);
    recover("13800138000");
    EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
    dismissAll();
    h->tap("返回");
    h->advance(60);
    EXPECT_EQ(isTimer, 1);
}

TEST_F(SmsWindowTest, ClosedEvenWhenTheRequestFails) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    struct Case {
        const char* name;
        test::Reply reply;
        const char* alertTitle;  // nullptr: no alert at all
    };
    const Case cases[] = {
        {"transfer fails", test::Reply::dropped(), "网络错误"},
        {"not JSON", test::Reply::text("<html></html>"), nullptr},
        {"not an object", test::Reply::json(nlohmann::ordered_json::array()), nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        services::Analytics::shared().clear();
        h->server().scriptOnce("Public/getpass", c.reply);
        recover("13800138000");
        if (c.alertTitle) {
            ASSERT_TRUE(h->topAlert());
            EXPECT_EQ(h->topAlert()->title, c.alertTitle);
        } else {
            EXPECT_FALSE(h->topAlert());
        }
        EXPECT_EQ(isTimer, 0);
        EXPECT_EQ(h->analyticsIds(), std::vector<std::string>{"findPass"});
        dismissAll();
        h->advance(60);
        EXPECT_EQ(isTimer, 1);
    }
    // An empty number is refused before anything: the window stays open, nothing is recorded.
    services::Analytics::shared().clear();
    recover("");
    EXPECT_EQ(alertMessage(), "手机号不能为空");
    EXPECT_EQ(isTimer, 1);
    EXPECT_TRUE(h->analyticsIds().empty());
    dismissAll();
    // "取消" only closes the alert.
    h->tap("(忘记密码)");
    h->tapAlertButton("取消");
    EXPECT_FALSE(h->topAlert());
    EXPECT_EQ(h->server().requestCountTo("Public/getpass"), 3u);
}

TEST_F(SmsWindowTest, SecondAttemptDuringTheWaitIsRefusedAndCannotInvertTheWindow) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    auto reg = pushRegister();
    ASSERT_TRUE(reg);
    fill(reg->numberField(), "13800138000");
    h->server().script("Public/reg", test::Reply::envelope(1, "注册成功").withDelay(300ms));
    // While the first post waits (its run loop turning), a second attempt arrives.
    bool fired = false;
    sys::RunLoop::main().addRealTimer(100ms, [&] {
        fired = true;
        ui::Button dummy;
        reg->registerClicked(dummy);
    });
    h->tap("新用户注册");
    EXPECT_TRUE(fired);
    std::vector<std::string> messages;
    for (auto& a : h->alerts()) messages.push_back(a.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"60秒内只能发送一次短信", "注册成功"}));
    EXPECT_EQ(h->server().requestCountTo("Public/reg"), 1u);
    dismissAll();
    EXPECT_EQ(isTimer, 0);
    h->advance(60);
    EXPECT_EQ(isTimer, 1);
    // Later timers only ever open it: a stray second fire leaves it open.
    reg->timerFired();
    EXPECT_EQ(isTimer, 1);
}

}  // namespace

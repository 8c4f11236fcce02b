#include <atomic>
#include <future>

#include "account_fixture.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "frontend/screen_reader.h"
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

// The window is closed from the moment a request goes out until 60 seconds after its reply: the
// server holds each request while 8 seconds pass on the application's clock, and a second attempt
// reaches the screen meanwhile.
TEST_F(SmsWindowTest, ClosedFromTheRequestUntilSixtySecondsAfterTheReply) {
    // The application's own time-outs (60 s for recovery, 10 s for the registration post), not
    // the harness's short ones: the 8-second wait is no failure.
    sys::Settings::shared().set("request_timeout", 60);
    sys::Settings::shared().set("form_post_timeout", 10);
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    std::shared_ptr<ui::AlertView> recoveryAlert;
    std::shared_ptr<RegisterViewController> reg;
    std::shared_ptr<ui::Button> registerButton;
    struct Case {
        const char* name;
        const char* endpoint;
        std::function<void()> send;   // what the user does
        std::function<void()> again;  // a second attempt that reaches the screen while the first waits
    };
    const Case cases[] = {
        {"password recovery", "Public/getpass",
         [&] {
             h->tap("(忘记密码)");
             recoveryAlert = h->topAlertView();
             ASSERT_TRUE(recoveryAlert);
             recoveryAlert->textFieldAtIndex(0)->setText("13800138000");
             h->tapAlertButton("确定");
         },
         [&] { login->alertView_clickedButtonAtIndex(*recoveryAlert, 0); }},
        {"registration", "Public/reg",
         [&] {
             if (!reg) {
                 reg = pushRegister();
                 ASSERT_TRUE(reg);
                 fill(reg->numberField(), "13800138000");
                 registerButton = std::dynamic_pointer_cast<ui::Button>(frontend::tappableAncestor(h->find("新用户注册")));
                 ASSERT_TRUE(registerButton);
             }
             h->tap(registerButton);
         },
         [&] { registerButton->sendActionsForControlEvents(ui::TouchUpInside); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> served{0};
        h->server().script(c.endpoint, [&](const test::RecordedRequest&) {
            if (++served == 1) {
                // Hold the reply while 8 seconds pass on the application's clock and the second
                // attempt arrives; the main thread runs this while it waits for the reply.
                auto done = std::make_shared<std::promise<void>>();
                sys::RunLoop::main().post([&, done] {
                    h->clock().advanceSeconds(8);
                    c.again();
                    done->set_value();
                });
                done->get_future().wait();
            }
            return test::Reply::envelope(1, "已发送");
        });
        c.send();
        EXPECT_EQ(h->server().requestCountTo(c.endpoint), 1u);
        std::vector<std::string> messages;
        for (auto& a : h->alerts()) messages.push_back(a.message);
        EXPECT_EQ(messages, (std::vector<std::string>{"60秒内只能发送一次短信", "已发送"}));
        dismissAll();

        h->advance(55);  // 55 s after the reply (63 s after the request): still closed
        c.send();
        EXPECT_EQ(alertMessage(), "60秒内只能发送一次短信");
        EXPECT_EQ(h->server().requestCountTo(c.endpoint), 1u);
        dismissAll();

        h->advance(6);  // 61 s after the reply: open
        c.send();
        EXPECT_EQ(alertMessage(), "已发送");
        EXPECT_EQ(h->server().requestCountTo(c.endpoint), 2u);
        dismissAll();
        h->advance(60);
        EXPECT_EQ(isTimer, 1);
        // Later timers only ever open it: a stray second fire leaves it open.
        if (reg) reg->timerFired();
        else login->timerFired();
        EXPECT_EQ(isTimer, 1);
    }
}

}  // namespace

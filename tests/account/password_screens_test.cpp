/*
 * Tests drive the login-password and withdrawal-password screens through one shared
 * ModifyPassViewController type, and each Twin holds what differs between the two. The fixture
 * opens a screen by tapping its menu row, types into the old, new and repeat fields, and reads the
 * last request body sent to that screen's endpoint. The first test checks layout, masking,
 * percent-escaping of the body, the return key and the back button. The second runs a table of
 * server replies and checks the resulting alert, where the stack ends, the stored login password
 * and the analytics event.
 */
#include "code/content/PersonMsg/ModifyMoneyPassViewController.h"
#include "code/content/PersonMsg/ModifyPersonPassViewController.h"
#include "settings_fixture.h"
#include "sys/settings.h"
#include "ui/input.h"

namespace {

using accounttest::Json;
using accounttest::SettingsTest;

// What tells the two screens apart, as a person meets them.
struct Twin {
    // The visible menu text that gets tapped, which is not always the same as the screen title
    // (the login row reads "登陆密码修改" while its title is "密码修改").
    const char* row;  // the menu row that opens it
    const char* title;
    // In field order old, new, repeat, matching the indices of the vector that fields() returns.
    const char* placeholders[3];
    const char* endpoint;
};
const Twin kLoginPass{"登陆密码修改", "密码修改", {"请输入旧登录密码", "请输入新登录密码", "再次输入新登录密码"},
                      "User/changepass"};
const Twin kMoneyPass{"提现密码修改", "提现密码修改", {"请输入旧提现密码", "请输入新提现密码", "再次输入新提现密码"},
                      "User/changepaypass"};

class PasswordScreenTest : public SettingsTest {
protected:
    // It uses EXPECT_TRUE, not ASSERT_TRUE, because gtest ASSERT macros only compile in functions
    // returning void. Callers must therefore ASSERT_TRUE on the result themselves.
    std::shared_ptr<ModifyPassViewController> open(const Twin& twin) {
        tapRow(twin.row);
        auto screen = h->topScreenAs<ModifyPassViewController>();
        EXPECT_TRUE(screen) << h->screenText();
        return screen;
    }
    std::vector<std::shared_ptr<ui::TextField>> fields(const std::shared_ptr<ModifyPassViewController>& s) {
        return {s->oldPassText(), s->newPassText(), s->new2PassText()};
    }
    void typeAll(const std::shared_ptr<ModifyPassViewController>& s, const std::string& oldPass,
                 const std::string& newPass, const std::string& new2Pass) {
        fill(s->oldPassText(), oldPass);
        fill(s->newPassText(), newPass);
        fill(s->new2PassText(), new2Pass);
    }
    // It reads only the latest request to the endpoint, so each check of the body has to follow
    // its own tap of "确定".
    std::string body(const Twin& twin) { return h->server().lastRequestTo(twin.endpoint).body; }
};

TEST_F(PasswordScreenTest, ThreeMaskedFieldsPostedAsTyped) {
    // Both screens run in one test, and each iteration ends back on the menu so the next open()
    // starts from there.
    for (const Twin* twin : {&kLoginPass, &kMoneyPass}) {
        SCOPED_TRACE(twin->title);
        auto screen = open(*twin);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->title(), twin->title);
        EXPECT_FALSE(h->bottomBarVisible());
        for (const char* name : {"旧密码", "新密码", "重复密码", "返回", "确定"}) EXPECT_TRUE(h->shows(name)) << name;
        auto f = fields(screen);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(f[i]);
            EXPECT_EQ(f[i]->placeholder(), twin->placeholders[i]);
            EXPECT_TRUE(h->shows(twin->placeholders[i]));
        }

        // Nothing typed: the three fields go empty; the server judges.
        h->server().scriptOnce(twin->endpoint, test::Reply::envelope(0, "请输入旧密码"));
        h->tap("确定");
        // Empty fields are still posted with their keys, and ajax=1 always comes last.
        EXPECT_EQ(body(*twin), "oldpass=&newpass=&newpass2=&ajax=1");
        EXPECT_EQ(alertMessage(), "请输入旧密码");
        dismissAll();

        // Typed: masked on screen, each value escaped in UTF-8 in the body; a repetition that
        // differs goes as it is. "确定" takes the keyboard away first.
        typeAll(screen, "o&1=", "新 pw+", "x%y");
        // fill() leaves the focus on the last field typed into, which is why the tap on "确定" has a
        // keyboard to dismiss.
        EXPECT_TRUE(f[2]->isFirstResponder());
        EXPECT_EQ(f[0]->shownText(), "●●●●");
        EXPECT_EQ(f[1]->shownText(), "●●●●●");
        h->server().scriptOnce(twin->endpoint, test::Reply::envelope(0, "两次输入的新密码不一致"));
        h->tap("确定");
        EXPECT_FALSE(f[2]->isFirstResponder());
        EXPECT_EQ(body(*twin), "oldpass=o%261%3D&newpass=%E6%96%B0%20pw%2B&newpass2=x%25y&ajax=1");
        EXPECT_EQ(alertMessage(), "两次输入的新密码不一致");
        dismissAll();
        // Two requests so far: the empty submission and the typed one.
        EXPECT_EQ(h->server().requestCountTo(twin->endpoint), 2u);

        // The return key closes the keyboard, adds nothing and sends nothing.
        h->tap(f[1]);
        EXPECT_TRUE(f[1]->isFirstResponder());
        EXPECT_EQ(f[1]->keyboardType(), ui::KeyboardType::Default);
        ui::Input::pressReturn(&h->window());
        h->runUntilIdle();
        EXPECT_FALSE(f[1]->isFirstResponder());
        // The text is unchanged, so the return key appended no line break.
        EXPECT_EQ(f[1]->text(), "新 pw+");
        EXPECT_EQ(h->server().requestCountTo(twin->endpoint), 2u);
        EXPECT_FALSE(h->topAlert());

        h->tap("返回");
        // Advancing the clock lets the pop animation finish before the top screen is read.
        h->advance(1);
        EXPECT_EQ(h->topScreen(), menu());
    }
}

TEST_F(PasswordScreenTest, Replies) {
    enum class After { Stays, BackToMenu, LoginPushed };
    struct Case {
        const char* name;
        const Twin* twin;
        test::Reply reply;
        bool offline;
        std::optional<test::AlertInfo> alert;  // the one alert shown, if any
        After after;
        bool keychainIsNew;  // the login form now offers the new password
        bool event;          // "modifyPass" recorded
    };
    const test::AlertInfo network{"网络错误", "请检查您的网络或稍后重试", {"确定"}};
    auto shown = [](const char* message) { return test::AlertInfo{"", message, {"确定"}}; };
    // The two screens differ on success. A login change stays, stores the new password and records
    // an event, while a withdrawal change closes the screen. A withdrawal status "1" sent as text
    // still counts as success and shows an alert with an empty message. Status 700 pushes the
    // login screen on both.
    const Case cases[] = {
        // The login password: the server's message whatever it says; the screen stays.
        {"login: changed", &kLoginPass, test::Reply::envelope(1, "登录密码修改成功"), false,
         shown("登录密码修改成功"), After::Stays, true, true},
        {"login: changed, no info", &kLoginPass, test::Reply::json({{"status", 1}}), false, std::nullopt,
         After::Stays, true, true},
        {"login: refused", &kLoginPass, test::Reply::envelope(0, "旧密码错误"), false, shown("旧密码错误"),
         After::Stays, false, false},
        {"login: refused, no info", &kLoginPass, test::Reply::json({{"status", 0}}), false, std::nullopt,
         After::Stays, false, false},
        {"login: ended session", &kLoginPass, test::Reply::envelope(700, "请重新登录"), false,
         shown("请重新登录"), After::LoginPushed, false, false},
        {"login: offline", &kLoginPass, test::Reply::envelope(1, "登录密码修改成功"), true, network, After::Stays,
         false, false},
        {"login: transfer fails", &kLoginPass, test::Reply::dropped(), false, network, After::Stays, false, false},
        // The withdrawal password: a change is confirmed and closes the screen; a refusal stays.
        {"money: changed", &kMoneyPass, test::Reply::envelope(1, "提现密码修改成功"), false,
         shown("提现密码修改成功"), After::BackToMenu, false, false},
        {"money: changed, no info", &kMoneyPass, test::Reply::json({{"status", "1"}}), false, shown(""),
         After::BackToMenu, false, false},
        {"money: refused", &kMoneyPass, test::Reply::envelope(0, "旧提现密码错误"), false, shown("旧提现密码错误"),
         After::Stays, false, false},
        {"money: refused, no info", &kMoneyPass, test::Reply::json({{"status", 2}}), false, std::nullopt,
         After::Stays, false, false},
        {"money: ended session", &kMoneyPass, test::Reply::envelope(700, "请重新登录"), false,
         shown("请重新登录"), After::LoginPushed, false, false},
        {"money: offline", &kMoneyPass, test::Reply::envelope(1, "提现密码修改成功"), true, network, After::Stays,
         false, false},
        {"money: transfer fails", &kMoneyPass, test::Reply::dropped(), false, network, After::Stays, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares the running app, so the stored password and analytics are reset first.
        LoginViewController::setLastLoginPassword("secret");
        services::Analytics::shared().clear();
        auto screen = open(*c.twin);
        ASSERT_TRUE(screen);
        typeAll(screen, "secret", "n3wpass", "n3wpass");
        // Offline cases script nothing because no request should go out.
        if (!c.offline) h->server().scriptOnce(c.twin->endpoint, c.reply);
        // The count is taken as a baseline because earlier cases already posted to the same
        // endpoint.
        const size_t before = h->server().requestCountTo(c.twin->endpoint);
        // The network is off only for this tap, so the navigation that follows and the next case
        // run online.
        sys::Settings::shared().set("network", c.offline ? "off" : "on");
        h->tap("确定");
        sys::Settings::shared().set("network", "on");
        EXPECT_EQ(h->server().requestCountTo(c.twin->endpoint), before + (c.offline ? 0 : 1));

        expectOnlyAlert(c.alert);
        // The screen is still there behind the alert; dismissing it is what closes the screen.
        if (c.after != After::LoginPushed) {
            EXPECT_EQ(h->topScreen(), screen);
        }
        dismissAll();
        h->advance(1);
        switch (c.after) {
        case After::Stays:
            EXPECT_EQ(h->topScreen(), screen);
            // A screen that stays keeps what was typed, so the user can retry.
            EXPECT_EQ(screen->oldPassText()->text(), "secret");
            EXPECT_EQ(screen->newPassText()->text(), "n3wpass");
            EXPECT_EQ(screen->new2PassText()->text(), "n3wpass");
            h->tap("返回");
            h->advance(1);
            break;
        case After::BackToMenu:
            break;
        // The pushed login screen has no delegate. Backing out returns to the password screen, and
        // a second back reaches the menu.
        case After::LoginPushed: {
            auto login = h->topScreenAs<LoginViewController>();
            ASSERT_TRUE(login) << h->screenText();
            EXPECT_FALSE(login->delegate());
            h->tap("返回");
            h->advance(1);
            EXPECT_EQ(h->topScreen(), screen);
            h->tap("返回");
            h->advance(1);
            break;
        }
        }
        // Every path ends on the menu with the bottom bar still hidden.
        EXPECT_EQ(h->topScreen(), menu()) << h->screenText();
        EXPECT_FALSE(h->bottomBarVisible());
        EXPECT_EQ(LoginViewController::lastLoginPassword(), c.keychainIsNew ? "n3wpass" : "secret");
        if (c.event) {
            auto events = h->analyticsEvents();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].id, "modifyPass");
            // The label is "1001", the account number the fixture's record carries.
            EXPECT_EQ(events[0].label, "1001");
        } else {
            EXPECT_TRUE(h->analyticsIds().empty());
        }
        // No reply, including status 700, logs the user out locally.
        EXPECT_TRUE(AccountController::isLogin());
    }
}

}  // namespace

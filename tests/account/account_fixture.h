#pragma once
// Shared steps of the account screens' tests: the harness booted on a later launch, the mine tab
// with its login screen, typing into the login form.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/utility/account/AccountController.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "sys/settings.h"
#include "services/analytics.h"
#include "ui/input.h"

namespace accounttest {

using Json = nlohmann::ordered_json;

// A record as the server sends it after a login.
inline Json record(Json pid = "5") { return test::accountRecord(std::move(pid)); }

class AccountTest : public test::AppTest {
public:
    // Settings fixed before launch so the device facts are known.
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.settings["bundle_version"] = "1.0.3";
        o.settings["phone_number"] = "13912345678";
        return o;
    }
    void SetUp() override { start(options()); }

    // Opens the mine tab while logged out: the personal centre pushes its login screen at once.
    std::shared_ptr<LoginViewController> openLoginFromCentre() {
        h->tapTab(1);
        h->runUntilIdle();
        // The centre pushes it by itself only when its views are first built; later, its button.
        if (!h->topScreenAs<LoginViewController>() && centre() && !centre()->loginBtn()->isHidden()) {
            h->tap(centre()->loginBtn());
            h->advance(1);
        }
        auto login = h->topScreenAs<LoginViewController>();
        EXPECT_TRUE(login) << h->screenText();
        return login;
    }
    // Types the text; what the field's keyboard has no keys for (letters on a number pad) a
    // person pastes.
    void fill(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        field->setText("");
        h->tap(field);
        if (text.empty()) return;
        if (ui::typedOnKeyboard(field->keyboardType(), text) == text)
            h->type(text);
        else
            h->paste(text);
    }
    void typeLogin(const std::shared_ptr<LoginViewController>& login, const std::string& account,
                   const std::string& password) {
        fill(login->numberField(), account);
        fill(login->passField(), password);
    }
    std::shared_ptr<PersonMsgViewController> centre() {
        auto stack = h->stack(1);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<PersonMsgViewController>(stack.front());
    }
    // Logs in from the personal centre's login screen with the given record; the centre's refresh
    // as it comes back answers `refreshed` (the same record when null).
    void loginFromCentre(const Json& data, const Json& refreshed = nullptr) {
        auto login = openLoginFromCentre();
        ASSERT_TRUE(login);
        h->server().scriptOnce("Public/login", test::Reply::envelope(1, "登录成功", data));
        h->server().script("User/getuserinfo", test::Reply::envelope(1, "", refreshed.is_null() ? data : refreshed));
        typeLogin(login, "1001", "secret");
        h->tap("登录");
        h->runUntilIdle();
    }
    // The one alert showing is `expected` (title, message, buttons); none when nullopt.
    void expectOnlyAlert(const std::optional<test::AlertInfo>& expected) {
        auto alerts = h->alerts();
        if (!expected) {
            EXPECT_TRUE(alerts.empty()) << alertMessage();
            return;
        }
        ASSERT_EQ(alerts.size(), 1u) << alertMessage();
        EXPECT_EQ(alerts[0].title, expected->title);
        EXPECT_EQ(alerts[0].message, expected->message);
        EXPECT_EQ(alerts[0].buttons, expected->buttons);
    }
    std::string alertMessage() {
        auto a = h->topAlert();
        return a ? a->message : std::string("<no alert>");
    }
};

}  // namespace accounttest

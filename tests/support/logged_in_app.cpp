/*
 * Builds the account records the screen tests log in with, and the steps that log in: either by
 * setting AccountController's state directly or by scripting the fake server's login and user-info
 * replies and filling in the mine tab's form. AppTest::start builds a fresh harness and lets a
 * script set replies before the launch. It then clears the alerts, recorded requests and analytics
 * events the launch produced.
 */
#include "support/logged_in_app.h"

#include "code/utility/account/AccountController.h"
#include "services/analytics.h"

namespace test {

using Json = nlohmann::ordered_json;

Json accountRecord(Json pid) {
    return Json{{"id", "1001"},        {"nickname", "阿明"},  {"pid", std::move(pid)}, {"coin", "120"},
                {"costcoin", "20"},    {"restcoin", "100"}, {"coinnum", "7"},        {"banknum", "2"},
                {"tuiguangnum", "3"}, {"userip", "10.0.0.9"}};
}

Json shortAccountRecord() { return Json{{"id", "1001"}, {"coin", "500"}}; }

// Taps the first button until no alert remains, so an alert that appears after another is
// dismissed is answered too.
void dismissAlerts(AppHarness& h) {
    while (h.topAlert()) h.tapAlertButton(0);
}

void logIn(const Json& record) {
    AccountController::setAccountState(1);
    AccountController::setAccountInfo(record);
}

void logInOnMineTab(AppHarness& h, const Json& record) {
    // Both endpoints answer with the same record, so the refresh after login shows the account
    // that logged in.
    h.server().script("Public/login", Reply::envelope(1, "登录成功", record));
    h.server().script("User/getuserinfo", Reply::envelope(1, "", record));
    dismissAlerts(h);
    h.tapTab(1);
    h.advance(1);
    h.tap("请输入Tobrin号/手机号");
    h.type("1001");
    h.tap("请输入密码");
    h.type("secret");
    h.tap("登录");
    h.advance(1);
}

void AppTest::start(HarnessOptions o, const std::function<void(FakeServer&)>& script) {
    // The old harness is destroyed before the new one is built, so two applications never run
    // together.
    h.reset();
    const bool launch = o.launch;
    // Building with launch off lets script set the fake server's replies first; the launch then
    // runs only if the caller asked for it.
    o.launch = false;
    h = std::make_unique<AppHarness>(o);
    if (script) script(h->server());
    if (launch) h->launch();
    dismissAlerts();
    h->server().clearRequests();
    services::Analytics::shared().clear();
}

}  // namespace test

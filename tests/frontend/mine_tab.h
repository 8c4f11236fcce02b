// The console tests' common start: alerts out of the way, and a user logged in on the mine tab.
#pragma once

#include <nlohmann/json.hpp>

#include "support/app_harness.h"

namespace frontend_test {

// The home tab's list gets the scriptable server's default refusal: its alert is not what is read.
inline void dismissAlerts(test::AppHarness& h) {
    while (h.topAlert()) h.tapAlertButton(0);
}

// Logs user 1001 in from the mine tab's own form; the tab then shows its rows.
inline void logInOnMineTab(test::AppHarness& h) {
    const nlohmann::ordered_json record{
        {"id", "1001"},       {"nickname", "阿明"}, {"pid", "5"},      {"coin", "120"},
        {"costcoin", "20"},   {"restcoin", "100"},  {"coinnum", "7"},  {"banknum", "2"},
        {"tuiguangnum", "3"}, {"userip", "10.0.0.9"}};
    h.server().script("Public/login", test::Reply::envelope(1, "登录成功", record));
    h.server().script("User/getuserinfo", test::Reply::envelope(1, "", record));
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

}  // namespace frontend_test

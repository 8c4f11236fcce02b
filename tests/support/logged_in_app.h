#pragma once
// The common start of the screen tests: the application launched on the harness, the launch's own
// alerts answered, and a user logged in (directly, or through the mine tab's form). Suites keep
// their own steps in thin subclasses of AppTest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "support/app_harness.h"
#include "support/fake_server.h"

namespace test {

// The account the tests log in as (1001), as the server answers its login; `pid` is its inviter.
nlohmann::ordered_json accountRecord(nlohmann::ordered_json pid = "5");
// The least a logged-in account holds for the screens that read only its id and points.
nlohmann::ordered_json shortAccountRecord();

// Answers every alert showing with its first button. At launch the home tab's channel list gets
// the fake server's default refusal, whose alert is no screen test's business.
void dismissAlerts(AppHarness& h);
// Logged in with `record`, as a login leaves the account (the login screen has tests of its own).
void logIn(const nlohmann::ordered_json& record = shortAccountRecord());
// Logs in from the mine tab's own form with `record`, which the centre's refresh answers too; the
// tab then shows its rows.
void logInOnMineTab(AppHarness& h, const nlohmann::ordered_json& record = accountRecord());

class AppTest : public ::testing::Test {
public:  // case tables' steps take the fixture
    void TearDown() override { h.reset(); }

    // One application at a time: ends the running one and launches anew with `o` (`script` sets the
    // fake server's replies before the launch; no launch when `o.launch` is false), answers the launch's alerts, and forgets the
    // requests and analytics events so far.
    void start(HarnessOptions o = {}, const std::function<void(FakeServer&)>& script = {});
    static void logIn(const nlohmann::ordered_json& record = shortAccountRecord()) { test::logIn(record); }
    void dismissAlerts() { test::dismissAlerts(*h); }

    std::unique_ptr<AppHarness> h;
};

}  // namespace test

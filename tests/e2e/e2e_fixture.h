#pragma once
// The real application (on the app harness: manual clock, temporary data folder) against the real
// reference server in the same process (its own temporary data folder and manual clock, cheap
// password hashing). What a person does goes through the screens; what the server did is read
// from its text-message outbox, its settings file and its database.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "server.h"
#include "services/offer_walls.h"
#include "support/app_harness.h"

class AppMarketViewController;
class LoginViewController;
class PersonMsgViewController;

namespace e2e {

struct Credentials {
    std::string mobile, account, password;
};

class EndToEnd : public ::testing::Test {
protected:
    // 2023-11-15 06:13:20 in the users' time zone (UTC+8).
    static constexpr std::int64_t kStart = 1700000000;

    void SetUp() override;
    void TearDown() override;

    std::string baseUrl() const;
    // The advertising networks' side, which the server runs for the demonstration.
    std::string networkUrl() const;
    // A completion a network reports by itself, signed as the networks sign their postbacks.
    nlohmann::json networkPostback(const std::string& network, const std::string& user, long long points,
                                   const std::string& txid);
    // An entry of the server's settings file (server.conf).
    std::string serverSetting(const std::string& key) const;
    // The last text message the server sent to a phone ("" when none).
    std::string lastSms(const std::string& mobile) const;
    // The account number and login password a registration text message carries.
    Credentials credentialsFrom(const std::string& mobile) const;
    // A registration on this phone: the mine tab's login screen, "新用户注册", the number, the
    // server's answer; the credentials of its text message. The registration screen stays on top.
    Credentials registerOnPhone(const std::string& mobile);
    // The withdrawal password the registration text message carried ("" when none).
    std::string payPassword(const std::string& mobile) const;
    // A user made straight on the server (no screens), as another phone would have.
    Credentials registerOnServer(const std::string& mobile);
    // What the server holds about an account, read from its database.
    std::int64_t serverCoin(const std::string& account);
    std::int64_t postbackCount();
    // The newest line of an account's points ledger ("" when none).
    std::string lastLedgerLine(const std::string& account);
    // A POST from somewhere other than the application (another phone): the reply's envelope.
    nlohmann::json postElsewhere(const std::string& path, const std::string& body, const std::string& cookie = "");

    // Screens.
    std::shared_ptr<AppMarketViewController> hub() const;
    std::shared_ptr<PersonMsgViewController> centre() const;
    void fill(const std::shared_ptr<ui::TextField>& field, const std::string& text);
    // The mine tab while logged out: its login screen (pushed by the centre, or by its button).
    std::shared_ptr<LoginViewController> openLoginFromCentre();
    // A user registered elsewhere, logged in through the mine tab; back on the centre.
    Credentials loggedInUser(const std::string& mobile);
    // A tap on a channel row of the home tab, and the offer-wall client of that row.
    void tapRow(int row);
    static services::OfferWallClient& wallClient(int row);
    // Points earned in an offer: the wall of the home tab's row shown for the logged-in user, one
    // offer completed there and the network's report to the server awaited; the wall closed again.
    void creditOffer(int row, long long points);
    // Types the credentials into the login screen on top and taps 登录.
    void submitLogin(const Credentials& c);
    // Types the credentials into the login screen on top and taps 登录; a new user without an
    // inviter lands in the profile editor, which this leaves with its back button.
    void logInOnTopScreen(const Credentials& c);
    // The points summary row (section 1: 总积分, 已兑积分, 未兑积分) as the centre shows it.
    std::string summaryValue(int row) const;
    std::string alertMessage() const;
    void dismissAlerts();

    std::filesystem::path serverDir_;
    std::shared_ptr<tobrin::server::ManualClock> serverClock_;
    std::unique_ptr<tobrin::server::Server> server_;
    int port_ = 0;
    std::unique_ptr<test::AppHarness> h;
};

}  // namespace e2e

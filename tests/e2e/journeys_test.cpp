// Whole journeys of a person through the application, against the reference server.
#include <functional>

#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/utility/account/AccountController.h"
#include "e2e/e2e_fixture.h"
#include "services/offer_network.h"
#include "services/offer_walls.h"
#include "sys/user_defaults.h"

namespace e2e {
namespace {

constexpr const char* kSignPrompt = "签到一次可获得1积分，连续7天额外赠送10分，连续30天额外赠送60分 ！";
constexpr const char* kNoSession = "您还没有登录或登录已失效，请重新登录";

class Journey : public EndToEnd {};

// The home tab shows the server's channels; the sign-in channel offers the daily sign-in, which the
// server grants once per day of the users' calendar.
TEST_F(Journey, HomeTabChannelsAndTheDailySignIn) {
    ASSERT_TRUE(hub());
    // The server lists five channels and one more that the client drops.
    EXPECT_EQ(hub()->tableView()->numberOfRowsInSection(0), 5);
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(h->shows("zaz－渠道" + std::to_string(row))) << row;
    EXPECT_FALSE(h->shows("zaz－渠道5"));

    Credentials c = loggedInUser("13800000001");
    h->tapTab(0);

    // Each sign-in: channel 0's wall with the prompt over it, then the server's answer.
    auto signIn = [&]() -> std::string {
        tapRow(0);
        EXPECT_TRUE(services::O2OmobiClient::shared().isShown());
        EXPECT_EQ(services::O2OmobiClient::shared().shownUserId(), c.account);
        auto prompt = h->topAlert();
        if (!prompt || prompt->message != kSignPrompt) {
            ADD_FAILURE() << "no sign-in prompt: " << alertMessage();
            return "";
        }
        h->tapAlertButton("立即签到");
        auto answer = h->topAlert();
        std::string text = answer ? answer->title + "|" + answer->message : "<no alert>";
        dismissAlerts();
        services::O2OmobiClient::shared().close();
        h->runUntilIdle();
        return text;
    };
    struct Step {
        const char* name;
        std::int64_t advanceServerBy;  // seconds before this sign-in
        const char* answer;
        std::int64_t coinAfter;
    };
    // The server's day is the users' (UTC+8), which begins at 16:00 UTC.
    const Step steps[] = {
        {"first of the day (06:13 local, 22:13 UTC)", 0, "签到提示|获得一个积分", 1},
        {"past midnight UTC, the same local day (08:13 local)", 2 * 3600, "签到提示|您今天已签到，不要太贪心哦 ！", 1},
        {"past local midnight, the same UTC day (00:03 local)", 15 * 3600 + 50 * 60, "签到提示|获得一个积分", 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        serverClock_->advance(s.advanceServerBy);
        EXPECT_EQ(signIn(), s.answer);
        EXPECT_EQ(serverCoin(c.account), s.coinAfter);
    }
    // Each granted sign-in was recorded under the user's id.
    int signUps = 0;
    for (auto& e : h->analyticsEvents()) signUps += e.id == "signUp" && e.label == c.account;
    EXPECT_EQ(signUps, 2);
}

// Registration on the phone, the credentials by text message, the first login, the summary.
TEST_F(Journey, RegisterThenLogInWithTheTextedCredentials) {
    const std::string mobile = "13800000002";
    Credentials c = registerOnPhone(mobile);
    ASSERT_FALSE(c.account.empty());
    ASSERT_TRUE(h->topScreenAs<RegisterViewController>()) << h->screenText();

    // A second registration of the same number is refused by the server once the window reopens.
    h->advance(60);
    h->tap("新用户注册");
    EXPECT_EQ(alertMessage(), "该手机号已注册，请直接登录");
    dismissAlerts();

    // The register screen's 登录 goes back to the login screen.
    h->tap("登录");
    h->advance(1);
    ASSERT_TRUE(h->topScreenAs<LoginViewController>());
    // A wrong password first: the server's text, and still logged out.
    submitLogin({mobile, c.account, c.password + "x"});
    EXPECT_EQ(alertMessage(), "帐号或密码错误");
    dismissAlerts();
    EXPECT_FALSE(AccountController::isLogin());
    logInOnTopScreen(c);

    ASSERT_EQ(h->topScreen(), centre()) << h->screenText();
    ASSERT_TRUE(AccountController::isLogin());
    EXPECT_EQ(AccountController::currentUserIdText(), c.account);
    EXPECT_TRUE(h->shows("zaz粉丝"));
    EXPECT_TRUE(h->shows(c.account));
    EXPECT_EQ(summaryValue(0), "0");
    EXPECT_EQ(summaryValue(1), "0");
    EXPECT_EQ(summaryValue(2), "0");
    EXPECT_TRUE(h->bottomBarVisible());
    // The login form remembers the account for the next time.
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey(LoginViewController::kAccountKey), c.account);
}

// Points earned in a wall reach the server from the network, never through the application, and
// show in the centre the next time it loads the record.
TEST_F(Journey, PointsEarnedInAWallShowAfterARefresh) {
    services::installOfferNetwork(networkUrl());
    Credentials c = loggedInUser("13800000003");
    EXPECT_EQ(summaryValue(0), "0");

    struct Offer {
        int row;
        const char* network;
        long long points;
    };
    const Offer offers[] = {{1, "YouMi", 30}, {2, "DianRu", 50}, {3, "Adwo", 12}, {4, "Waps", 8}};
    long long total = 0;
    for (const auto& o : offers) {
        SCOPED_TRACE(o.network);
        h->tapTab(0);
        tapRow(o.row);
        ASSERT_TRUE(h->shows(std::string(o.network) + " 积分墙")) << h->screenText();
        services::OfferWallClient& client = wallClient(o.row);
        EXPECT_EQ(client.shownUserId(), c.account);
        ASSERT_TRUE(client.completeOffer(o.points));
        h->runUntilIdle();  // the network tells the server
        total += o.points;
        EXPECT_EQ(serverCoin(c.account), total);
        // The wall's own offer, tapped as the user would.
        h->tap("完成一个任务 (+10积分)");
        h->runUntilIdle();
        EXPECT_TRUE(h->shows(std::string(o.network) + "已确认，积分到账后在“我的”中刷新查看")) << h->screenText();
        total += 10;
        EXPECT_EQ(serverCoin(c.account), total);
        h->tap("关闭");
        EXPECT_FALSE(client.isShown());
    }
    // The centre loads the record as it comes on screen.
    h->tapTab(1);
    EXPECT_EQ(summaryValue(0), std::to_string(total));
    EXPECT_EQ(summaryValue(2), std::to_string(total));

    // An offer finished earlier is reported late, while the user looks at the centre: 刷新 brings it.
    auto r = networkPostback("waps", c.account, 7, "late-1");
    ASSERT_EQ(r.value("status", -1), 1) << r.dump();
    EXPECT_EQ(summaryValue(0), std::to_string(total));
    h->tap("刷新");
    EXPECT_EQ(summaryValue(0), std::to_string(total + 7));
    EXPECT_EQ(postbackCount(), 9);
}

// A session the server has ended: the next request answers 700 and the login screen comes up on
// the tab in use; logging in there carries on.
TEST_F(Journey, AnEndedSessionBringsTheLoginScreen) {
    struct Case {
        const char* name;
        std::function<void(const Credentials&)> end;
        int tab;     // where the next request is made
        bool alert;  // the overlay request shows the server's info
    };
    const Case cases[] = {
        {"expired after thirty days",
         [this](const Credentials&) { serverClock_->advance(30 * 86400 + 1); }, 1, false},
        {"password recovered and used on another phone",
         [this](const Credentials& c) {
             serverClock_->advance(61);  // one text message a minute per phone
             auto r = postElsewhere("Public/getpass", "mobile=" + c.mobile + "&ajax=1");
             EXPECT_EQ(r.value("status", -1), 1) << r.dump();
             // The texted password ends the other sessions once it is used.
             auto login = postElsewhere("Public/login", "username=" + c.account +
                                                            "&password=" + credentialsFrom(c.mobile).password +
                                                            "&ajax=1");
             EXPECT_EQ(login.value("status", -1), 1) << login.dump();
         },
         0, true},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (n > 0) {
            h->relaunch();
            ASSERT_FALSE(AccountController::isLogin());
        }
        Credentials c = loggedInUser("1380000001" + std::to_string(n++));
        k.end(c);
        Credentials now = k.alert ? credentialsFrom(c.mobile) : c;  // a recovery texts a new password

        if (k.tab == 1) {
            h->tap("刷新");
        } else {
            h->tapTab(0);
            tapRow(0);
            services::O2OmobiClient::shared().close();
            h->tapAlertButton("立即签到");
        }
        h->advance(1);
        if (k.alert) {
            EXPECT_EQ(alertMessage(), kNoSession);
            dismissAlerts();
        } else {
            EXPECT_FALSE(h->topAlert()) << alertMessage();
        }
        EXPECT_EQ(h->selectedTab(), k.tab);
        auto login = h->topScreenAs<LoginViewController>();
        ASSERT_TRUE(login) << h->screenText();
        EXPECT_FALSE(login->delegate());

        // Logging in again on that screen restores the session; the request now goes through.
        logInOnTopScreen(now);
        EXPECT_FALSE(h->topScreenAs<LoginViewController>());
        if (k.tab == 1) {
            h->tap("刷新");
            EXPECT_FALSE(h->topScreenAs<LoginViewController>());
            EXPECT_EQ(summaryValue(0), "0");
        } else {
            tapRow(0);
            services::O2OmobiClient::shared().close();
            h->tapAlertButton("立即签到");
            EXPECT_EQ(alertMessage(), "获得一个积分");
            dismissAlerts();
            EXPECT_EQ(serverCoin(c.account), 1);
        }
    }
}

}  // namespace
}  // namespace e2e

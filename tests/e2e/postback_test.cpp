// The offer walls' postback: completed offers reach the server the way the networks' servers
// report them, signed with the shared secret, which never reaches the log.
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/utility/account/AccountController.h"
#include "e2e/e2e_fixture.h"
#include "services/offer_postback.h"
#include "services/offer_walls.h"
#include "sys/log.h"
#include "ui/alert_view.h"

namespace e2e {
namespace {

class Postback : public EndToEnd {
protected:
    // Opens row's wall from the home tab (channel 0's sign-in prompt is put away).
    services::OfferWallClient& openWall(int row) {
        h->tapTab(0);
        tapRow(row);
        ui::AlertView::dismissAll();
        h->runUntilIdle();
        auto& c = wallClient(row);
        EXPECT_TRUE(c.isShown()) << h->screenText();
        return c;
    }
};

// Every network is named the way the server knows it, and credits the user the wall was open for.
TEST_F(Postback, EachNetworkCreditsTheUserOfItsWall) {
    services::installHttpPostback(baseUrl(), serverSetting("postback_secret"));
    Credentials c = loggedInUser("13800000020");
    const char* ledger[] = {"完成O2Omobi任务奖励", "完成有米任务奖励", "完成点入任务奖励", "完成安沃任务奖励",
                            "完成万普任务奖励"};
    std::int64_t total = 0;
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        auto& wall = openWall(row);
        ASSERT_TRUE(wall.completeOffer(row + 1));
        h->runUntilIdle();
        total += row + 1;
        EXPECT_EQ(serverCoin(c.account), total);
        EXPECT_EQ(lastLedgerLine(c.account), ledger[row]);
        wall.close();
        h->runUntilIdle();
    }
    // Two completions of the same size are two offers, not one repeated.
    auto& wall = openWall(1);
    wall.completeOffer(10);
    wall.completeOffer(10);
    h->runUntilIdle();
    EXPECT_EQ(serverCoin(c.account), total + 20);
    EXPECT_EQ(postbackCount(), 7);
}

// What is not credited, and what the log says about it.
TEST_F(Postback, RefusedOrNotSent) {
    struct Case {
        const char* name;
        bool wrongSecret;
        bool loggedIn;
        long long points;
        const char* logLine;
    };
    const Case cases[] = {
        {"a secret the server does not share", true, true, 25, "YouMi: postback of 25 points refused (HTTP 200, status 0)"},
        {"nobody logged in", false, false, 25, "YouMi: offer completed without a user or points"},
        {"no points", false, true, 0, "YouMi: offer completed without a user or points"},
    };
    const std::string secret = serverSetting("postback_secret");
    ASSERT_GE(secret.size(), 32u);
    Credentials c = loggedInUser("13800000021");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.loggedIn != AccountController::isLogin()) {
            if (k.loggedIn) {
                ASSERT_TRUE(openLoginFromCentre());
                logInOnTopScreen(c);
            } else {
                AccountController::logout();
            }
        }
        services::installHttpPostback(baseUrl(), k.wrongSecret ? std::string(secret.size(), 'f') : secret);
        sys::LogCapture log;
        auto& wall = openWall(1);
        EXPECT_EQ(wall.shownUserId(), k.loggedIn ? c.account : "");
        ASSERT_TRUE(wall.completeOffer(k.points));
        h->runUntilIdle();
        EXPECT_TRUE(log.contains(k.logLine)) << k.logLine;
        EXPECT_EQ(serverCoin(c.account), 0);
        EXPECT_EQ(postbackCount(), 0);
        for (const auto& line : log.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        wall.close();
        h->runUntilIdle();
    }
    // The right secret again: the same wall credits, and the log still holds neither secret nor sign.
    services::installHttpPostback(baseUrl(), secret);
    if (!AccountController::isLogin()) {
        ASSERT_TRUE(openLoginFromCentre());
        logInOnTopScreen(c);
    }
    sys::LogCapture log;
    auto& wall = openWall(1);
    wall.completeOffer(25);
    h->runUntilIdle();
    EXPECT_TRUE(log.contains("YouMi: postback of 25 points accepted"));
    EXPECT_EQ(serverCoin(c.account), 25);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("sign="), std::string::npos) << line;
    }
    // An empty secret takes the hooks away.
    services::installHttpPostback(baseUrl(), "");
    EXPECT_FALSE(wall.postback);
}

}  // namespace
}  // namespace e2e

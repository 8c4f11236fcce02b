// Completed offers: the wall tells its network, and the network (run by the server for the
// demonstration) credits the user through the server. The application holds no secret for it.
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/utility/account/AccountController.h"
#include "e2e/e2e_fixture.h"
#include "services/offer_network.h"
#include "services/offer_walls.h"
#include "sys/log.h"
#include "ui/alert_view.h"

namespace e2e {
namespace {

class OfferNetwork : public EndToEnd {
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
TEST_F(OfferNetwork, EachNetworkCreditsTheUserOfItsWall) {
    services::installOfferNetwork(networkUrl());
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

// What the wall says when an offer credits nothing, as the user taps it.
TEST_F(OfferNetwork, TheWallSaysWhenNothingIsCredited) {
    struct Case {
        const char* name;
        bool loggedIn;
        std::string network;  // where the walls tell their networks; "" for none
        const char* shown;
        int credited;
    };
    const Case cases[] = {
        {"nobody logged in", false, networkUrl(), "未登录：本次任务不计积分，请先登录再做任务", 0},
        {"no network to tell", true, "", "未连接YouMi：本次任务不计积分", 0},
        {"the network does not answer", true, "http://127.0.0.1:1/", "无法连接YouMi：本次任务不计积分，请稍后再试", 0},
        {"the network answers", true, networkUrl(), "YouMi已确认，积分到账后在“我的”中刷新查看", 10},
    };
    Credentials c = loggedInUser("13800000021");
    std::int64_t expected = 0;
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
        services::installOfferNetwork(k.network);
        sys::LogCapture log;
        auto& wall = openWall(1);
        EXPECT_EQ(wall.shownUserId(), k.loggedIn ? c.account : "");
        h->tap("完成一个任务 (+10积分)");
        h->runUntilIdle();
        EXPECT_TRUE(h->shows(k.shown)) << h->screenText();
        expected += k.credited;
        EXPECT_EQ(serverCoin(c.account), expected);
        for (const auto& line : log.lines()) EXPECT_EQ(line.find("user="), std::string::npos) << line;
        h->tap("关闭");
        h->runUntilIdle();
    }
}

}  // namespace
}  // namespace e2e

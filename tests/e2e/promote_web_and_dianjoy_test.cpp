// The screens nothing in the application opens, reached as a developer would (the catalogue's
// open), against the reference server: the promotion page and the hosted offer wall.
#include <chrono>

#include "code/ads/dianJoy/DianJoyViewController.h"
#include "code/content/AppMarket/PromoteWebController.h"
#include "e2e/e2e_fixture.h"
#include "services/analytics.h"
#include "services/offer_network.h"
#include "sys/runloop.h"

namespace e2e {
namespace {

using Periphery = EndToEnd;

// The server's promotion page hands over its share path through the bridge, for the user logged in.
TEST_F(Periphery, ThePromotionPageReportsItsSharePath) {
    Credentials c = loggedInUser("13800000030");
    auto screen = std::dynamic_pointer_cast<PromoteWebController>(h->open("PromoteWebController"));
    ASSERT_TRUE(screen);
    auto settle = [&] {
        ASSERT_TRUE(sys::RunLoop::main().runUntil(
            [&] { return !screen->webView()->isLoading() && !sys::RunLoop::main().hasReadyWork(); },
            std::chrono::seconds(10)));
        h->advance(1);
    };
    settle();
    EXPECT_TRUE(h->shows("推广有奖"));
    EXPECT_FALSE(h->bottomBarVisible());
    services::Analytics::shared().clear();
    h->tap("生成推广链接");
    settle();
    EXPECT_EQ(screen->sharePath(), "Tobrin推广/邀请好友");
    auto events = services::Analytics::shared().eventsWithId("createPackage");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].label, c.account);
    EXPECT_TRUE(h->shows("生成推广链接")) << "the page stays";

    // An ordinary link of the page loads the server's tutorial.
    h->tap("推广教程");
    settle();
    EXPECT_TRUE(h->shows("1. 把您的Tobrin号告诉好友。")) << h->screenText();
    EXPECT_TRUE(screen->preBtn()->isEnabled());
    EXPECT_EQ(services::Analytics::shared().eventsWithId("createPackage").size(), 1u);
    h->tap("返回");
    h->advance(1);
    EXPECT_TRUE(h->bottomBarVisible());
}

// The hosted wall opens for the user logged in; its offer reaches the server from the network.
TEST_F(Periphery, TheHostedWallCreditsTheUserThroughTheNetwork) {
    services::installOfferNetwork(networkUrl());
    Credentials c = loggedInUser("13800000031");
    const auto before = serverCoin(c.account);
    auto screen = std::dynamic_pointer_cast<DianJoyViewController>(h->open("DianJoyViewController"));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(h->shows("正在载入中⋯⋯"));
    h->advance(services::DianJoyWallView::kLoadSeconds);
    EXPECT_TRUE(h->shows("用户: " + c.account)) << h->screenText();
    h->tap(services::kWallOfferTitle);
    h->runUntilIdle();  // the network's postback
    EXPECT_EQ(serverCoin(c.account), before + services::kWallOfferPoints);
    EXPECT_EQ(lastLedgerLine(c.account), "完成点乐任务奖励");
    h->tap("关闭");
    h->advance(1);
    EXPECT_NE(h->topScreen(), screen);
    EXPECT_TRUE(h->bottomBarVisible());
    EXPECT_FALSE(h->tab(h->selectedTab())->isNavigationBarHidden());
}

}  // namespace
}  // namespace e2e

// The hosted offer wall: DianJoy's landing-page view laid into a screen of ours over the current tab.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/ads/dianJoy/DianJoyViewController.h"
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/utility/account/AccountController.h"
#include "services/analytics.h"
#include "services/offer_walls.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"

namespace {

using services::DianJoyClient;

class DianJoyTest : public test::AppTest {
protected:
    void SetUp() override { start(false); }
    void start(bool tall) {
        test::HarnessOptions o;
        o.tallScreen = tall;
        AppTest::start(o, [](test::FakeServer& s) {
            s.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", nlohmann::json::array()}}));
        });
    }
    // Opens the wall the way the home tab's handler would; the landing page is still loading.
    std::weak_ptr<DianJoyViewController> open() {
        services::Analytics::shared().clear();
        auto screen = std::dynamic_pointer_cast<DianJoyViewController>(h->open("DianJoyViewController"));
        EXPECT_TRUE(screen) << h->screenText();
        return screen;
    }
    // "kind id label" for each analytics event.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (auto& e : h->analyticsEvents()) out.push_back(e.kind + " " + e.id + " " + e.label.value_or(""));
        return out;
    }
    std::vector<std::string> clientCalls() const {
        std::vector<std::string> out;
        for (auto& c : DianJoyClient::shared().calls()) out.push_back(c.name + (c.args.empty() ? "" : " " + c.args.dump()));
        return out;
    }
};

TEST_F(DianJoyTest, OpensWithTheBarsHiddenAndClosesInOrder) {
    auto home = h->topScreen();
    auto weak = open();
    auto screen = weak.lock();
    ASSERT_TRUE(screen);
    EXPECT_EQ(h->stack(0).size(), 2u);
    EXPECT_TRUE(h->tab(0)->isNavigationBarHidden());
    EXPECT_FALSE(h->bottomBarVisible());
    EXPECT_EQ(events(), std::vector<std::string>{"begin doTask dianjoy_iOS"});

    // The landing page loads with its loading look, faded in; logged out, the empty user id.
    EXPECT_TRUE(h->shows("正在载入中⋯⋯")) << h->screenText();
    auto wall = screen->landingPageView();
    ASSERT_TRUE(wall);
    EXPECT_TRUE(wall->isLoading());
    EXPECT_EQ(wall->backgroundColor(), (ui::Color{0.988, 0.988, 0.988, 1}));
    EXPECT_EQ(wall->alpha(), 1.0);
    auto spinners = h->findType<ui::ActivityIndicatorView>();
    ASSERT_EQ(spinners.size(), 1u);
    EXPECT_EQ(spinners[0]->style(), ui::ActivityIndicatorStyle::Gray);
    EXPECT_TRUE(spinners[0]->isAnimating());
    auto fade = screen->view()->animationForKey("animation");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->animation.transitionType, "fade");
    EXPECT_EQ(fade->animation.duration, 0.6);
    EXPECT_EQ(fade->animation.fillMode, "forwards");
    EXPECT_EQ(clientCalls(), (std::vector<std::string>{"setWallDelegate {\"delegate\":true}", "start",
                                                       "askedDelegate {\"applicationId\":\"\",\"userId\":\"\"}",
                                                       // each appearance takes the delegate back
                                                       "setWallDelegate {\"delegate\":true}"}));

    h->advance(services::DianJoyWallView::kLoadSeconds);
    EXPECT_FALSE(h->shows("正在载入中⋯⋯"));
    EXPECT_TRUE(h->shows("DianJoy 积分墙"));
    EXPECT_TRUE(h->shows("用户: 未登录"));

    h->tap("关闭");
    h->advance(1);
    EXPECT_EQ(h->topScreen(), home);
    EXPECT_FALSE(h->tab(0)->isNavigationBarHidden());
    EXPECT_TRUE(h->bottomBarVisible());
    EXPECT_FALSE(wall->superview());
    EXPECT_EQ(events(), (std::vector<std::string>{"begin doTask dianjoy_iOS", "end doTask dianjoy_iOS"}));
    screen.reset();
    // Nothing of the client keeps the screen alive once it has gone.
    EXPECT_TRUE(weak.expired());
}

TEST_F(DianJoyTest, TheWallViewIsAPhoneFrameShorterThanTheScreen) {
    struct Case {
        bool tall;
        ui::Rect frame;
    } cases[] = {
        {false, {0, 0, 320, 440}},
        {true, {0, 0, 320, 528}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.tall ? "tall" : "short");
        h.reset();
        start(c.tall);
        auto screen = open().lock();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->landingPageView()->frame(), c.frame);
        EXPECT_EQ(screen->landingPageView()->superview(), screen->view());
    }
}

TEST_F(DianJoyTest, TheLoggedInUserIsGivenAndEarnsThroughTheNetwork) {
    logIn(nlohmann::ordered_json{{"id", "42"}});
    std::vector<services::OfferCompletion> reported;
    DianJoyClient::shared().reportCompletion = [&](const services::OfferCompletion& c, services::OfferReportDone) {
        reported.push_back(c);
    };
    ASSERT_TRUE(open().lock());
    EXPECT_EQ(DianJoyClient::shared().callsNamed("askedDelegate").at(0).args.dump(), "{\"applicationId\":\"\",\"userId\":\"42\"}");
    h->advance(services::DianJoyWallView::kLoadSeconds);
    EXPECT_TRUE(h->shows("用户: 42"));
    h->tap(services::kWallOfferTitle);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].network, "DianJoy");
    EXPECT_EQ(reported[0].userId, "42");
    EXPECT_EQ(reported[0].points, services::kWallOfferPoints);
}

TEST_F(DianJoyTest, ASecondHiddenReportClosesNothingTwice) {
    auto screen = open().lock();
    ASSERT_TRUE(screen);
    h->advance(services::DianJoyWallView::kLoadSeconds);
    DianJoyClient::shared().reportHidden();
    h->advance(1);
    // Another screen on the tab hides the bottom bar; a late report must not bring it back.
    h->open("PromoteWebController");
    h->advance(1);
    ASSERT_FALSE(h->bottomBarVisible());
    const auto stack = h->stack(0);
    DianJoyClient::shared().reportHidden();
    h->advance(1);
    EXPECT_FALSE(h->bottomBarVisible());
    EXPECT_EQ(h->stack(0), stack);
    EXPECT_EQ(events(), (std::vector<std::string>{"begin doTask dianjoy_iOS", "end doTask dianjoy_iOS"}));
    // Once the screen has gone, a report reaches nothing at all.
    screen.reset();
    DianJoyClient::shared().reportHidden();
    h->advance(1);
    EXPECT_EQ(h->stack(0), stack);
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(DianJoyTest, TheScreenTakesTheDelegateBackEachTimeItAppears) {
    auto screen = open().lock();
    ASSERT_TRUE(screen);
    // Something else becomes the client's delegate while a screen covers the wall.
    h->open("PromoteWebController");
    h->advance(1);
    struct Other : services::DianJoyDelegate {
        std::string dianJoyApplicationId() override { return ""; }
        std::string dianJoyUserId() override { return ""; }
        void dianJoyWallHidden() override { ++hidden; }
        int hidden = 0;
    };
    auto other = std::make_shared<Other>();
    DianJoyClient::setWallDelegate(other);
    // The covering screen goes (its bar button is out of sight under the hidden bar).
    h->tab(0)->popViewController(false);
    h->advance(1);
    ASSERT_EQ(h->topScreen(), screen);
    DianJoyClient::shared().reportHidden();
    h->advance(1);
    EXPECT_EQ(other->hidden, 0);
    EXPECT_NE(h->topScreen(), screen);
    EXPECT_EQ(events().back(), "end doTask dianjoy_iOS");
}

}  // namespace

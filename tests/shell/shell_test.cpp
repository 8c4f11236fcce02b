// Start-up, the first-launch guide and the four-tab shell, driven through the real AppDelegate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "code/content/PersonMsg/LoginViewController.h"
#include "support/app_harness.h"
#include "sys/user_defaults.h"
#include "ui/image_view.h"
#include "ui/scroll_view.h"

using test::AppHarness;
using test::HarnessOptions;

namespace {
// Options for a first launch: launchedBefore false means the harness stores no "everLaunched"
// flag, so the application shows the guide. tall chooses a 320x568 screen over 320x480.
HarnessOptions firstLaunch(bool tall = false) {
    HarnessOptions o;
    o.launchedBefore = false;
    o.tallScreen = tall;
    return o;
}

// Collects, in order, the image name of each guide page that is an ImageView; a page with no image
// gives "(none)", and there is an empty list when no guide view exists.
std::vector<std::string> guideImages(AppHarness& h) {
    std::vector<std::string> names;
    auto guide = h.app()->guideView();
    if (!guide) return names;
    for (auto& page : guide->subviews())
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(page))
            names.push_back(image->image() ? image->image()->name : "(none)");
    return names;
}

// The bottom bar lies above the current tab's view in the window.
bool barAboveRoot(AppHarness& h) {
    // Later subviews lie in front, so the bar is above the content when its iterator comes after
    // the root view's. The result is false when either one is not a direct subview of the window.
    auto& views = h.window().subviews();
    auto root = h.window().rootViewController()->view();
    auto bar = std::find(views.begin(), views.end(), h.app()->bottomView());
    auto content = std::find(views.begin(), views.end(), root);
    return bar != views.end() && content != views.end() && bar > content;
}
}  // namespace

// The harness stored nothing before the launch, yet both flags read true afterwards, so the launch
// itself sets them. The shell (bottom bar, four controllers) and the Public/enterapp request both
// wait for the guide's button.
TEST(Launch, FirstLaunchShowsTheGuideAndNothingElseUntilItsButton) {
    AppHarness h(firstLaunch());
    EXPECT_EQ(guideImages(h),
              (std::vector<std::string>{"image_yindao_1", "image_yindao_2", "image_yindao_3", "image_yindao_4"}));
    EXPECT_FALSE(h.app()->bottomView());
    EXPECT_TRUE(h.app()->controllers().empty());
    EXPECT_EQ(h.server().requestCount(), 0u) << "no update check before the guide's button";
    EXPECT_TRUE(sys::UserDefaults::standard().boolForKey("everLaunched"));
    EXPECT_TRUE(sys::UserDefaults::standard().boolForKey("firstLaunch"));

    // The button sits on page 4: swipe there, then tap it.
    auto guide = h.app()->guideView();
    // Pages are 320 points wide, so an offset of 3 × 320 = 960 shows page 4 (index 3), where the
    // button becomes visible to find by text.
    guide->setContentOffset({3 * 320.0, 0});
    h.tap("yindao_btn_1");
    EXPECT_FALSE(guide->superview()) << "the guide leaves the window";
    ASSERT_TRUE(h.app()->bottomView());
    EXPECT_TRUE(h.bottomBarVisible());
    EXPECT_EQ(h.app()->controllers().size(), 4u);
    EXPECT_EQ(h.server().requestCountTo("Public/enterapp"), 1u);
}

// relaunch keeps the data folder, so the "everLaunched" flag stored by the first run makes the
// second one a later launch. The request count also carries over; the first run made no requests,
// so the single enterapp request comes from the relaunch.
TEST(Launch, LaterLaunchBuildsTheShellAtOnceAndClearsFirstLaunch) {
    AppHarness h(firstLaunch());
    h.relaunch();
    EXPECT_FALSE(h.app()->guideView());
    EXPECT_TRUE(h.bottomBarVisible());
    EXPECT_EQ(h.selectedTab(), 0);
    EXPECT_FALSE(sys::UserDefaults::standard().boolForKey("firstLaunch"));
    EXPECT_EQ(h.server().requestCountTo("Public/enterapp"), 1u);
}

TEST(Launch, TallScreenUsesTheTallGuideAndLiftsTheButton) {
    for (bool tall : {false, true}) {
        AppHarness h(firstLaunch(tall));
        std::string suffix = tall ? "_ip5" : "";
        EXPECT_EQ(guideImages(h), (std::vector<std::string>{"image_yindao_1" + suffix, "image_yindao_2" + suffix,
                                                              "image_yindao_3" + suffix, "image_yindao_4" + suffix}));
        // at(3) is page 4 and at(0) is its first subview, the button; at() throws if either one is
        // missing.
        auto page4 = h.app()->guideView()->subviews().at(3);
        auto button = page4->subviews().at(0);
        // The status bar is hidden while the guide shows, so H is the whole screen.
        const double screenH = tall ? 568 : 480;
        // For example, tall gives y = 568 − 80 = 488, and otherwise y = 480 − 50 = 430; x, width
        // and height stay 88, 143 and 39.
        EXPECT_EQ(button->frame(), (ui::Rect{88, screenH - (tall ? 80 : 50), 143, 39})) << "tall=" << tall;
    }
}

// With default options this is a later launch. The first event must carry a label that is present
// but empty, which is not the same as no label (nullopt).
TEST(Launch, StartAppCarriesTheEmptyLabel) {
    AppHarness h;
    auto events = h.analyticsEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().id, "startApp");
    EXPECT_EQ(events.front().label, std::optional<std::string>(""));
}

// The harness makes any exitProcess call fail the test; replacing it here lets tapping 确定 be
// recorded instead.
TEST(Launch, SimulatorShowsTheRefusalAndGoesOnBehindIt) {
    HarnessOptions o;
    o.simulator = true;
    AppHarness h(o);
    auto alert = h.topAlert();
    ASSERT_TRUE(alert) << "shown before the window exists, on screen once it does";
    EXPECT_EQ(alert->message, "本应用不支持模拟器运行");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"确定"});
    // Looks for the message as a line of the screen text together with the "| " that comes before
    // it, which shows the alert is drawn and not only created.
    EXPECT_NE(h.screenText().find("| 本应用不支持模拟器运行"), std::string::npos) << h.screenText();
    EXPECT_TRUE(h.bottomBarVisible()) << "the launch goes on behind the alert";
    bool ended = false;
    AppDelegate::exitProcess = [&] { ended = true; };
    h.tap("确定");
    EXPECT_TRUE(ended);
}

// tapped is the tab index tapped; expectTab is the tab selected afterwards; expectStartStack is
// the size of the start tab's stack afterwards.
struct TabCase {
    const char* name;
    int startTab;
    int pushes;  // screens pushed on the start tab first
    int tapped;
    int expectTab;
    size_t expectStartStack;  // the start tab's stack afterwards
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const TabCase& c, std::ostream* out) { *out << c.name; }

class TabSwitch : public ::testing::TestWithParam<TabCase> {};

// Plain screens are pushed without animation, then one tab is tapped. Every case expects the start
// tab back at a one-screen stack, whether that tab was tapped again or left.
TEST_P(TabSwitch, PopsTheTabLeftAndKeepsTheBarInFront) {
    const TabCase& c = GetParam();
    AppHarness h;
    if (c.startTab != 0) h.tapTab(c.startTab);
    for (int i = 0; i < c.pushes; ++i) h.tab(c.startTab)->pushViewController(std::make_shared<ui::ViewController>(), false);
    h.app()->showBottomView();  // as a pushed screen that leaves the bar up
    h.runUntilIdle();
    h.tapTab(c.tapped);
    h.advance(1);  // animated pops finish

    EXPECT_EQ(h.selectedTab(), c.expectTab);
    EXPECT_EQ(h.stack(c.startTab).size(), c.expectStartStack);
    EXPECT_EQ(h.window().rootViewController(), h.tab(c.expectTab));
    EXPECT_TRUE(barAboveRoot(h)) << "the bar stays in front";
    int selected = 0;
    // Looks up the four tab buttons by tag; exactly one may be selected, and it must be the one
    // that was tapped.
    for (int i = 0; i < 4; ++i) {
        auto button = std::dynamic_pointer_cast<ui::Button>(h.findTag(AppDelegate::kFirstTabTag + i));
        ASSERT_TRUE(button);
        if (button->isSelected()) {
            ++selected;
            EXPECT_EQ(i, c.tapped);
        }
    }
    EXPECT_EQ(selected, 1);
}

// Names each instance after param.name, so a failure shows for example "OtherTab" instead of an
// index.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabSwitch,
    ::testing::Values(TabCase{"SameTabAtRoot", 0, 0, 0, 0, 1}, TabCase{"SameTabWithPushes", 0, 2, 0, 0, 1},
                      TabCase{"OtherTab", 0, 0, 2, 2, 1}, TabCase{"OtherTabLeavingPushes", 2, 2, 3, 3, 1},
                      TabCase{"BackToFirst", 3, 1, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The pushed screen on tab 0 is gone when the person comes back to it: tab 0 is at its root screen
// and is the window's root again.
TEST(Shell, SwitchingAwayAndBackShowsTheFirstTabAtItsRoot) {
    AppHarness h;
    h.tab(0)->pushViewController(std::make_shared<ui::ViewController>(), false);
    h.app()->showBottomView();
    h.tapTab(2);
    h.advance(1);
    h.tapTab(0);
    h.advance(1);
    EXPECT_EQ(h.stack(0).size(), 1u);
    EXPECT_EQ(h.window().rootViewController(), h.tab(0));
}

TEST(Shell, BottomBarShowsAndHidesOnRequest) {
    AppHarness h;
    h.app()->hiddenBottomView();
    EXPECT_FALSE(h.bottomBarVisible());
    h.app()->showBottomView();
    EXPECT_TRUE(h.bottomBarVisible());
}

// Two didLogin calls from a worker thread push nothing until the main loop runs. After
// runUntilIdle, and advance(1) for the animations, each call has pushed one LoginViewController on
// top of tab 2.
TEST(Shell, DidLoginFromABackgroundThreadPushesOnTheMainThread) {
    AppHarness h;
    h.tapTab(2);
    ASSERT_EQ(h.selectedTab(), 2) << h.screenText();
    const size_t before = h.stack(2).size();
    std::thread worker([&] {
        h.app()->didLogin();
        h.app()->didLogin();
    });
    worker.join();
    EXPECT_EQ(h.stack(2).size(), before) << "nothing is pushed off the main thread";
    h.runUntilIdle();
    h.advance(1);
    auto stack = h.stack(2);
    ASSERT_EQ(stack.size(), before + 2) << "two calls push two login screens";
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(stack[before]));
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(stack[before + 1]));
}

/*
 * Tests ZEZController's screen template: Probe overrides each hook to record the order it runs in
 * and forwards the indicator, no-data panel and haveNoData hooks to the base's template helpers,
 * while Plain keeps the base hooks. Calling view() loads the view and runs viewDidLoad, which in
 * Probe hands runTemplate a title and a block. The cases check the hook order, a build that
 * happens once, a single reused spinner, the no-data panel and its tap delegate, base hooks that
 * only log, portrait-only rotation, and title styling chosen by the system_version setting.
 */
#include "code/ZEZController.h"

#include <gtest/gtest.h>

#include "code/utility/app/AppUtility.h"
#include "sys/log.h"
#include "sys/settings.h"
#include "ui/gesture.h"
#include "ui/navigation_controller.h"

namespace {

// A screen following the template, writing down each hook as it runs.
struct Probe : ZEZController {
    // Each hook appends its name here, so a test can compare the whole call sequence at once.
    std::vector<std::string> log;
    int builds = 0;
    void viewDidLoad() override {
        runTemplate("标题", [this] { log.push_back("load"); });
    }
    void initData() override { log.push_back("initData"); }
    void initNavBtns() override {
        log.push_back("initNavBtns");
        _viewInitDone = true;  // left over from an earlier view: the template clears it next
    }
    void initViews() override {
        log.push_back("initViews");
        // beginInitViews answers false once the views are built, so builds counts only real
        // builds.
        if (!beginInitViews()) return;
        ++builds;
    }
    void showIndicator(bool show) override {
        log.push_back(show ? "showIndicator YES" : "showIndicator NO");
        // Forwarding matters: Plain, whose hooks are untouched, gets no spinner or panel from the
        // same calls.
        templateShowIndicator(show);
    }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }
};

// The base's own hooks, untouched.
struct Plain : ZEZController {};

// Counts direct subviews that are exactly this pointer: 0 means removed, 1 means no duplicate was
// added.
size_t countIn(const ui::View& v, const ui::View* child) {
    size_t n = 0;
    for (auto& c : v.subviews()) n += c.get() == child;
    return n;
}

TEST(ZEZController, TemplateRunsTheHooksInOrderAndBuildsViewsOnce) {
    auto p = std::make_shared<Probe>();
    p->view();  // loads the view: viewDidLoad
    // The block runs first, then the three init hooks, and the template ends by hiding the
    // indicator.
    EXPECT_EQ(p->log, (std::vector<std::string>{"load", "initData", "initNavBtns", "initViews", "showIndicator NO"}));
    EXPECT_EQ(p->title(), "标题");
    EXPECT_EQ(p->view()->backgroundColor(), AppUtility::getViewBGColor());
    EXPECT_EQ(p->builds, 1);
    // The flag set early in initNavBtns is cleared, yet after the real build it ends up true.
    EXPECT_TRUE(p->viewInitDone());
    p->initViews();
    EXPECT_EQ(p->builds, 1);
    // NO before any YES made no spinner.
    EXPECT_EQ(p->indicatorView(), nullptr);
}

TEST(ZEZController, IndicatorComesAndGoesAsOneSpinner) {
    auto p = std::make_shared<Probe>();
    auto view = p->view();
    p->showIndicator(true);
    auto spinner = p->indicatorView();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), (ui::Rect{150, 190, 20, 20}));
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorStyle::Gray);
    EXPECT_TRUE(spinner->isAnimating());
    // A second YES must not add a second spinner.
    p->showIndicator(true);
    EXPECT_EQ(countIn(*view, spinner.get()), 1u);
    p->showIndicator(false);
    EXPECT_EQ(countIn(*view, spinner.get()), 0u);
    p->showIndicator(false);
    // After two NOs, YES brings back the same spinner and puts it in the view again.
    p->showIndicator(true);
    EXPECT_EQ(p->indicatorView(), spinner);
    EXPECT_EQ(spinner->superview(), view);
}

TEST(ZEZController, NoDataPanelAndHaveNoData) {
    auto p = std::make_shared<Probe>();
    auto view = p->view();
    p->showIndicator(true);
    // haveNoData shows the panel and takes the spinner out of the view.
    p->haveNoData();
    auto panel = p->nullView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), (ui::Rect{0, 0, 320, 416}));
    EXPECT_EQ(panel->backgroundColor(), AppUtility::getViewBGColor());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(p->indicatorView()->superview(), nullptr);
    // A view added after the panel: showNullView, even when hiding, leaves the panel as the last
    // subview.
    view->addSubview(std::make_shared<ui::View>());
    p->showNullView(false);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(view->subviews().back(), panel);
    p->showNullView(true);
    EXPECT_EQ(p->nullView(), panel);
    EXPECT_EQ(countIn(*view, panel.get()), 1u);

    // The panel's tap reaches a delegate when one is set.
    struct Tapped : NoDataViewDelegate {
        int taps = 0;
        void viewTapped() override { ++taps; }
    };
    auto d = std::make_shared<Tapped>();
    // A tap before any delegate is set is not counted later.
    panel->viewTapped();
    panel->setDelegate(d);
    ASSERT_EQ(panel->gestureRecognizers().size(), 1u);
    // The panel's single recognizer, fired at a point, reaches the delegate.
    panel->gestureRecognizers()[0]->fire({10, 10});
    EXPECT_EQ(d->taps, 1);
}

TEST(ZEZController, BaseHooksOnlyLogAndScreensStayUpright) {
    auto p = std::make_shared<Plain>();
    sys::LogCapture capture;
    // Each base navigation hook logs the class name followed by the hook's name.
    p->leftNavBtnClicked();
    p->rightNavBtnClicked();
    p->titleNavBtnClicked();
    EXPECT_TRUE(capture.contains("Plain leftNavBtnClicked"));
    EXPECT_TRUE(capture.contains("Plain rightNavBtnClicked"));
    EXPECT_TRUE(capture.contains("Plain titleNavBtnClicked"));
    p->showIndicator(true);
    p->showNullView(true);
    p->haveNoData();
    EXPECT_EQ(p->indicatorView(), nullptr);
    EXPECT_EQ(p->nullView(), nullptr);
    EXPECT_FALSE(p->viewInitDone());
    p->initViews();
    EXPECT_TRUE(p->viewInitDone());

    EXPECT_TRUE(p->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    for (auto o : {InterfaceOrientation::PortraitUpsideDown, InterfaceOrientation::LandscapeLeft,
                   InterfaceOrientation::LandscapeRight})
        EXPECT_FALSE(p->shouldAutorotateToInterfaceOrientation(o));
    EXPECT_FALSE(p->shouldAutorotate());
    EXPECT_EQ(p->supportedInterfaceOrientations(), InterfaceOrientationMaskPortrait);
}

TEST(ZEZController, TitleLookFromSystemSevenOn) {
    struct Case {
        const char* version;
        bool applied;
    };
    for (auto c : {Case{"6.1.3", false}, Case{"7.0.1", true}, Case{"8.0", true}}) {
        SCOPED_TRACE(c.version);
        sys::Settings::shared().set("system_version", c.version);
        // Resets the shared appearance so the previous case's attributes cannot carry over.
        ui::NavigationBar::appearance().titleTextAttributes = {};
        auto p = std::make_shared<Plain>();
        p->view();
        EXPECT_EQ(p->edgesForExtendedLayoutNone(), c.applied);
        auto attrs = ui::NavigationBar::appearance().titleTextAttributes;
        if (c.applied) {
            EXPECT_EQ(attrs.textColor, ui::Color::white());
            EXPECT_EQ(attrs.shadowColor, ui::Color::black());
            EXPECT_EQ(attrs.shadowOffset, (ui::Size{-1, 0}));
        } else {
            EXPECT_FALSE(attrs.textColor.has_value());
        }
    }
    // Unset so that later tests run with no system version set.
    sys::Settings::shared().unset("system_version");
}

}  // namespace

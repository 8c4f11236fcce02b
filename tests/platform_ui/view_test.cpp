/*
 * Checks the view tree, hit testing and coordinate conversion, display generation counting, first
 * responder rules, animation records and gesture recognizer targets. Tree tests build small
 * hierarchies and check order and parent links after each move. The animation tests install a
 * ManualClock and drain the current run loop after each advance, so completions fire only when the
 * test moves time.
 */
#include "ui/view.h"

#include <gtest/gtest.h>

#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/gesture.h"
#include "ui/window.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

TEST(View, TreeKeepsOrderAndParentLinks) {
    auto root = View::make<View>(Rect{0, 0, 100, 100});
    auto a = View::make<View>(Rect{0, 0, 10, 10});
    auto b = View::make<View>(Rect{0, 0, 10, 10});
    auto c = View::make<View>(Rect{0, 0, 10, 10});
    root->addSubview(a);
    root->addSubview(b);
    // Index 0 puts c before a and b.
    root->insertSubview(c, 0);
    ASSERT_EQ(root->subviews(), (std::vector<ui::ViewPtr>{c, a, b}));
    // After c moves to the front the order is a, b, c; sending b back then gives b, a, c.
    root->bringSubviewToFront(c);
    EXPECT_EQ(root->subviews().back(), c);
    root->sendSubviewToBack(b);
    EXPECT_EQ(root->subviews().front(), b);
    // Re-adding moves rather than duplicates.
    a->addSubview(b);
    // Root keeps a and c.
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(b->superview(), a);
    EXPECT_TRUE(b->isDescendantOf(root.get()));
    // A view cannot become its own ancestor's child.
    b->addSubview(root);
    // The add is refused because root is an ancestor of b, so root stays without a superview.
    EXPECT_EQ(root->superview(), nullptr);
    b->setTag(7);
    // The tag search reaches b two levels down, through a.
    EXPECT_EQ(root->viewWithTag(7), b);
    EXPECT_EQ(root->viewWithTag(8), nullptr);
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
}

TEST(View, HitTestAndCoordinatesFollowFramesAndBoundsOrigin) {
    auto win = View::make<ui::Window>(Rect{0, 0, 320, 480});
    auto panel = View::make<View>(Rect{10, 100, 300, 200});
    auto scroller = View::make<View>(Rect{0, 50, 300, 100});
    auto inner = View::make<View>(Rect{0, 120, 50, 40});
    win->addSubview(panel);
    panel->addSubview(scroller);
    scroller->addSubview(inner);
    // The bounds origin shifts the children up. inner sits at 120 in the scroller, which is at 150
    // in the window, so it shows at 150 + 120 - 100 = 170.
    scroller->setBoundsOrigin({0, 100});  // scrolled down by 100
    EXPECT_EQ(inner->window(), win.get());
    EXPECT_EQ(inner->frameInWindow(), (Rect{10, 170, 50, 40}));
    EXPECT_EQ(inner->convertToWindow({5, 5}), (Point{15, 175}));
    EXPECT_EQ(inner->convertFromWindow({15, 175}), (Point{5, 5}));

    // (100,160) is inside the scroller (y 150 to 250) but right of inner (x 10 to 60); (100,120)
    // is above the scroller but inside the panel; (400,5) is outside the 320-wide window.
    struct Case {
        Point p;
        View* expected;
    } cases[] = {
        {{20, 180}, inner.get()},      // inside the scrolled child
        {{100, 160}, scroller.get()},  // scroller but not the child
        {{100, 120}, panel.get()},
        {{5, 5}, win.get()},
        {{400, 5}, nullptr},
    };
    for (auto& c : cases) EXPECT_EQ(win->hitTest(c.p).get(), c.expected) << c.p.x << "," << c.p.y;

    inner->setHidden(true);
    // A hidden view is skipped and its parent takes the point.
    EXPECT_EQ(win->hitTest({20, 180}).get(), scroller.get());
    inner->setHidden(false);
    scroller->setUserInteractionEnabled(false);
    // With interaction off, the scroller and its child are both skipped.
    EXPECT_EQ(win->hitTest({20, 180}).get(), panel.get());
}

TEST(View, ChangesBumpDisplayGenerationAndDescribe) {
    auto v = View::make<View>(Rect{1, 2, 3, 4});
    auto g = ui::displayGeneration();
    v->setBackgroundColor(ui::Color::red());
    EXPECT_GT(ui::displayGeneration(), g);
    g = ui::displayGeneration();
    // Setting the same value bumps nothing, so only real changes count toward a redraw.
    v->setBackgroundColor(ui::Color::red());  // no change
    EXPECT_EQ(ui::displayGeneration(), g);
    v->setHidden(true);
    v->setTag(5);
    v->setAlpha(0.5);
    EXPECT_EQ(ui::Color::rgb255(255, 0, 16).describe(), "#ff0010");
    v->setCenter({10, 10});
    // The center keeps the 3 by 4 size: 10 - 1.5 = 8.5 and 10 - 2 = 8.
    EXPECT_EQ(v->frame(), (Rect{8.5, 8, 3, 4}));
}

struct Typist : View {
    // Opting in is what lets it become first responder; the plain View below refuses.
    bool canBecomeFirstResponder() const override { return true; }
};

TEST(View, FirstResponderIsPerWindowAndNeedsAWindow) {
    auto win = View::make<ui::Window>(Rect{0, 0, 320, 480});
    auto a = View::make<Typist>();
    auto b = View::make<Typist>();
    auto plain = View::make<View>();
    EXPECT_FALSE(a->becomeFirstResponder());  // not in a window
    win->addSubview(a);
    win->addSubview(plain);
    plain->addSubview(b);
    EXPECT_FALSE(plain->becomeFirstResponder());
    EXPECT_TRUE(a->becomeFirstResponder());
    // b takes over, so a loses it: there is one first responder per window.
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_EQ(win->firstResponder(), b);
    a->endEditing();  // b is not inside a
    EXPECT_TRUE(b->isFirstResponder());
    // endEditing on an ancestor of b ends b's editing.
    plain->endEditing();
    EXPECT_EQ(win->firstResponder(), nullptr);
    b->becomeFirstResponder();
    // Removing a subtree that holds the first responder clears it from the window.
    plain->removeFromSuperview();
    EXPECT_EQ(win->firstResponder(), nullptr);
}

// Same clock and run loop setup as the UI fixture, without an application or window.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock);
        sys::RunLoop::makeCurrentMain();
        sys::RunLoop::current().drain();
    }
    void TearDown() override {
        sys::RunLoop::current().drain();
        sys::Clock::install(nullptr);
    }
    void advance(double s) {
        clock->advanceSeconds(s);
        sys::RunLoop::current().drain();
    }
    std::shared_ptr<sys::ManualClock> clock;
};

using Animations = ManualClockTest;

// A half turn lasting `duration` seconds that logs how it stops (finished or not) in `stops`.
ui::LayerAnimation halfTurn(double duration, std::vector<bool>& stops) {
    ui::LayerAnimation spin;
    spin.keyPath = "transform.rotation";
    spin.from = {0};
    spin.to = {3.14};
    spin.duration = duration;
    // Captures stops by reference, so the vector must outlive the animation.
    spin.didStop = [&stops](bool f) { stops.push_back(f); };
    return spin;
}

TEST_F(Animations, AnimateAppliesAtOnceRecordsAndCompletesAfterDuration) {
    auto v = View::make<View>(Rect{0, 0, 10, 10});
    auto other = View::make<View>(Rect{0, 0, 10, 10});
    int done = 0;
    View::animate(0.3, [&] {
        v->setFrame({0, 50, 10, 10});
        v->setAlpha(0);
        other->setHidden(true);  // not animatable: not recorded
    }, [&](bool finished) { done += finished; });
    // The new values apply at once; only the record waits for time.
    EXPECT_EQ(v->frame().y, 50);
    ASSERT_EQ(v->animations().size(), 1u);
    // Both properties set inside the block share one record, in the order they were set.
    EXPECT_EQ(v->animations()[0].properties, (std::vector<std::string>{"frame", "alpha"}));
    EXPECT_DOUBLE_EQ(v->animations()[0].animation.duration, 0.3);
    EXPECT_TRUE(other->animations().empty());
    v->setAlpha(1);  // outside animate(): not recorded
    EXPECT_EQ(v->animations().size(), 1u);
    // At 0.2 of 0.3 seconds the completion has not run; at 0.3 it runs with finished true.
    advance(0.2);
    EXPECT_EQ(done, 0);
    advance(0.1);
    EXPECT_EQ(done, 1);
}

TEST_F(Animations, LayerAnimationsStopAfterTheirTimeUnlessEndless) {
    auto v = View::make<View>(Rect{0, 0, 10, 10});
    std::vector<bool> stops;
    v->addAnimation(halfTurn(2.5, stops));
    ui::LayerAnimation fly;
    fly.kind = ui::LayerAnimation::Kind::Keyframe;
    fly.keyPath = "position";
    fly.values = {{1000, 10}, {-1500, 10}};
    fly.duration = 10;
    // With this repeat count the animation is still there after a thousand more seconds, and only
    // explicit removal stops it, reporting false.
    fly.repeatCount = 3.4028235e38;
    fly.didStop = [&](bool f) { stops.push_back(f); };
    v->addAnimation(fly, "doFly");
    ASSERT_NE(v->animationForKey("doFly"), nullptr);
    advance(2.5);
    EXPECT_EQ(stops, (std::vector<bool>{true}));
    EXPECT_EQ(v->animations().size(), 1u);  // the spin was removed on completion
    advance(1000);
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_NE(v->animationForKey("doFly"), nullptr);
    v->removeAnimation("doFly");
    EXPECT_EQ(v->animationForKey("doFly"), nullptr);
    EXPECT_EQ(stops, (std::vector<bool>{true, false}));
}

// Removing every animation: a running layer animation hears it stopped unfinished, once, and never
// ends later; view animations just go, their completions still coming.
TEST_F(Animations, RemoveAllAnimationsStopsRunningOnesOnce) {
    auto v = View::make<View>(Rect{0, 0, 10, 10});
    int viewDone = 0;
    View::animate(0.3, [&] { v->setAlpha(0.5); }, [&](bool finished) { viewDone += finished; });
    // The record goes at once, but the completion still runs with finished true once its time
    // passes.
    v->removeAllAnimations();
    EXPECT_TRUE(v->animations().empty());
    advance(0.3);
    EXPECT_EQ(viewDone, 1);

    std::vector<bool> stops;
    View::animate(0.3, [&] { v->setAlpha(1); });
    v->addAnimation(halfTurn(2, stops), "spin");
    ASSERT_EQ(v->animations().size(), 2u);
    v->removeAllAnimations();
    EXPECT_TRUE(v->animations().empty());
    // The running spin hears false at once, and advancing past its two seconds adds no second
    // report.
    EXPECT_EQ(stops, (std::vector<bool>{false}));
    advance(5);
    EXPECT_EQ(stops, (std::vector<bool>{false}));
}

TEST(GestureRecognizer, WeakTargetIsCheckedAndDelegateCanRefuse) {
    struct Target {
        int hits = 0;
        void tapped(ui::GestureRecognizer&) { ++hits; }
    };
    struct Refuser : ui::GestureRecognizerDelegate {
        View* refused = nullptr;
        bool gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer&, View& touched) override {
            return &touched != refused;
        }
    };
    auto view = View::make<View>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    view->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), view);
    auto target = std::make_shared<Target>();
    // The target is held through a weak_ptr, so the recognizer does not keep it alive, and
    // resetting it stops delivery.
    tap->addTarget(std::weak_ptr<Target>(target), &Target::tapped);
    tap->fire({1, 1});
    EXPECT_EQ(target->hits, 1);
    target.reset();
    tap->fire({1, 1});  // must not reach the gone target
    auto d = std::make_shared<Refuser>();
    d->refused = view.get();
    tap->setDelegate(d);
    // The delegate refuses by identity: only the view it names is refused.
    EXPECT_FALSE(tap->shouldReceiveTouch(*view));
    auto other = View::make<View>();
    EXPECT_TRUE(tap->shouldReceiveTouch(*other));
}

}  // namespace

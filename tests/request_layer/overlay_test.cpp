// The progress overlay of user actions that follow one another over one view: each looks and
// behaves as the first did, whatever the one before it still has pending.
#include "code/utility/net/Reply.h"
#include "request_layer/layer_fixture.h"

namespace reqtest {
namespace {

using namespace std::chrono_literals;

using OverlayTest = LayerTest;

const std::string kText = "  请稍候...  ";

// What a person sees of the overlay on the covered view while a request waits.
struct Seen {
    int overlays = 0;
    bool onTop = false, hidden = true, showing = false, spinning = false;
    double alpha = 0;
    std::string text, labelText;
    ui::Rect frame{};
    ui::Color background{};
    size_t animations = 0;
};

Seen look(const std::shared_ptr<ui::View>& view) {
    Seen s;
    for (auto& v : view->subviews()) {
        auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(v);
        if (!hud) continue;
        ++s.overlays;
        s.onTop = view->subviews().back() == hud;
        s.hidden = hud->isHidden();
        s.showing = hud->isShowing();
        s.spinning = hud->indicator()->isAnimating();
        s.alpha = hud->alpha();
        s.text = hud->labelText();
        s.labelText = hud->label()->text();
        s.frame = hud->frame();
        s.background = hud->backgroundColor();
        s.animations = hud->animations().size();
    }
    return s;
}

void expectShown(const Seen& s, const ui::Rect& bounds) {
    EXPECT_EQ(s.overlays, 1);
    EXPECT_TRUE(s.onTop);
    EXPECT_FALSE(s.hidden);
    EXPECT_TRUE(s.showing);
    EXPECT_TRUE(s.spinning);
    EXPECT_EQ(s.alpha, 1.0);
    EXPECT_EQ(s.text, kText);
    EXPECT_EQ(s.labelText, kText);
    EXPECT_EQ(s.frame, bounds);
    EXPECT_EQ(s.background, ui::Color::rgb255(233, 233, 233, 0.3));
    EXPECT_EQ(s.animations, 1u) << "only its own fade-in";
}

// Requests one after another, the previous overlay's fade-out still running: each overlay shows
// in full, and stays so when the previous fade-out ends during its request.
TEST_F(OverlayTest, NextRequestsOverlayIsUntouchedByThePreviousFadeOut) {
    server_.script("Quick/one", test::Reply::envelope(1));
    server_.script("Slow/one", test::Reply::envelope(1).withDelay(300ms));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        server_.clearRequests();
        ASSERT_EQ(reply::status(NetUtility::getDataWithURLStr_andPostStr_andView(url("Quick/one"), "a=1", view_)), 1);
        EXPECT_TRUE(look(view_).overlays == 0);

        // The quick request's fade-out ends 0.3 s on; the clock moves past it mid-request.
        Seen before, after;
        sys::RunLoop::main().post([&] { before = look(view_); });
        sys::RunLoop::main().addTimer(sys::seconds(0.5), [&] { after = look(view_); });
        auto advancer = advanceClockAfter(2, 1.0);
        // A resized view: the overlay covers it as it is now.
        if (round == 1) view_->setFrame({0, 20, 320, 400});
        ASSERT_EQ(reply::status(NetUtility::getDataWithURLStr_andPostStr_andView(url("Slow/one"), "a=1", view_)), 1);
        advancer.join();
        {
            SCOPED_TRACE("while waiting");
            expectShown(before, view_->bounds());
        }
        {
            SCOPED_TRACE("after the previous fade-out ended");
            expectShown(after, view_->bounds());
        }
        EXPECT_EQ(look(view_).overlays, 0);
        EXPECT_FALSE(indicatorOn());
    }
}

// A request made while another waits over the same view gets an overlay of its own; the outer one
// stays up until its own request ends.
TEST_F(OverlayTest, RequestInsideAnotherGetsItsOwnOverlay) {
    server_.script("Quick/one", test::Reply::envelope(1));
    server_.script("Slow/one", test::Reply::envelope(1).withDelay(300ms));
    ASSERT_EQ(reply::status(NetUtility::getDataWithURLStr_andPostStr_andView(url("Quick/one"), "a=1", view_)), 1);

    Seen inner, outerAfterInner;
    int innerStatus = 0;
    sys::RunLoop::main().post([&] {
        sys::RunLoop::main().post([&] { inner = look(view_); });
        innerStatus = reply::status(NetUtility::getDataWithURLStr_andPostStr_andView(url("Quick/one"), "b=2", view_));
        outerAfterInner = look(view_);
    });
    ASSERT_EQ(reply::status(NetUtility::getDataWithURLStr_andPostStr_andView(url("Slow/one"), "a=1", view_)), 1);
    EXPECT_EQ(innerStatus, 1);
    EXPECT_EQ(inner.overlays, 2);
    EXPECT_TRUE(inner.showing && inner.spinning && !inner.hidden);
    expectShown(outerAfterInner, view_->bounds());
    EXPECT_EQ(look(view_).overlays, 0);
    EXPECT_FALSE(indicatorOn());
}

}  // namespace
}  // namespace reqtest

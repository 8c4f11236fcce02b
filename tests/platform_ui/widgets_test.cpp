/*
 * Checks text measurement, labels, images, buttons, scroll views and the activity indicator
 * against fixed numbers. The Images fixture writes blank PNGs of known pixel sizes into a
 * temporary directory and points Image's resource directory at it, so only the file dimensions
 * matter. The UiTest-based tests add views to a window and drive them through Input taps and
 * drags, then call advance to let time-based motion finish before the next case.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/activity_indicator.h"
#include "ui/control.h"
#include "ui/image_view.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/scroll_view.h"
#include "ui/text.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

TEST(TextMeasure, GrowsWithTextAndWrapsWithinWidth) {
    Font f = Font::system(15);
    Size one = measureText("请输入密码", f);
    EXPECT_GT(one.width, 5 * 13);  // a CJK glyph is about one em wide
    EXPECT_LT(one.width, 5 * 17);
    EXPECT_GT(one.height, 15);
    EXPECT_LT(one.height, 30);
    // An empty text measures exactly zero in both directions, not one empty line.
    EXPECT_EQ(measureText("", f), (Size{0, 0}));
    EXPECT_GT(measureText("请输入密码", Font::boldSystem(20)).width, one.width);

    std::string longText = "zaz，您的小钱包zaz，您的小钱包zaz，您的小钱包";
    struct Case {
        double width;
        int lines;
        int expectLines;
    } cases[] = {{0, 0, 1}, {100, 0, 0 /* many */}, {100, 2, 2}, {100, 1, 1}};
    double lh = lineHeight(f);
    for (auto& c : cases) {
        Size s = measureText(longText, f, c.width, c.lines);
        // The width bound is checked only when one was given, since width 0 imposes none.
        if (c.width > 0) {
            EXPECT_LE(s.width, c.width);
        }
        int lines = static_cast<int>(s.height / lh + 0.5);
        if (c.expectLines == 0) {
            EXPECT_GT(lines, 2) << c.width;
        } else {
            EXPECT_EQ(lines, c.expectLines) << c.width << "/" << c.lines;
        }
    }
}

// A label never shows more than a screenful, so a text of megabytes is laid out no further: the
// measure of a text and of twice that text is the same once both are that long.
TEST(TextMeasure, StopsLayingOutPastWhatALabelCouldShow) {
    Font f = Font::system(13);
    // Both an ASCII and a CJK unit are tried, each repeated 100000 times, so that both texts pass
    // the cut-off at width 240.
    for (const std::string unit : {"A", "长"}) {
        std::string some, more;
        for (int i = 0; i < 100000; ++i) some += unit;
        more = some + some;
        Size a = measureText(some, f, 240), b = measureText(more, f, 240);
        EXPECT_EQ(a, b) << unit;
        EXPECT_GT(a.height, 480) << unit;  // still more than the screen can hold
    }
}

// A label keeps its text on one line until setNumberOfLines(0) lets it wrap within the 60-point
// width. Its text colour switches to the highlighted colour while it is highlighted.
TEST(Label, MeasuresItsTextAndTakesNoTouchesByDefault) {
    auto l = View::make<Label>(Rect{0, 0, 60, 20}, "zaz，您的小钱包 zaz，您的小钱包");
    l->setFont(Font::system(14));
    EXPECT_FALSE(l->isUserInteractionEnabled());
    Size single = l->sizeThatFits({60, 1000});
    l->setNumberOfLines(0);
    Size multi = l->sizeThatFits({60, 1000});
    EXPECT_GT(single.width, 60);  // one line ignores the width
    EXPECT_LE(multi.width, 60);
    EXPECT_GT(multi.height, 2 * single.height);
    l->setTextColor(Color::black());
    l->setHighlightedTextColor(Color::white());
    EXPECT_EQ(l->currentTextColor(), Color::black());
    l->setHighlighted(true);
    EXPECT_EQ(l->currentTextColor(), Color::white());
}

class Images : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is named by process id, so each test process works in a directory of its
        // own.
        dir = std::filesystem::temp_directory_path() / ("ui-images-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        write("nav_back", 45, 28);
        write("Icon@2x", 80, 60);
        write("tall@2x", 20, 40);
        Image::setResourceDirectory(dir.string());
    }
    void TearDown() override {
        // The resource directory is reset before the files go, so later tests cannot load from a
        // removed directory.
        Image::setResourceDirectory("");
        std::filesystem::remove_all(dir);
    }
    // Writes a blank ARGB surface of w×h pixels as name.png. Only its dimensions are read back,
    // and the Cairo results are not checked.
    void write(const std::string& name, int w, int h) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_write_to_png(s, (dir / (name + ".png")).c_str());
        cairo_surface_destroy(s);
    }
    std::filesystem::path dir;
};

// Sizes are in points. Icon@2x is 80×60 pixels, so it is 40×30 points. "tall" has only tall@2x at
// 20×40, which gives 10×20.
TEST_F(Images, LoadByNameWithSizeInPointsAndCache) {
    struct Case {
        std::string name;
        bool found;
        Size size;
    } cases[] = {
        {"nav_back", true, {45, 28}},
        {"Icon@2x", true, {40, 30}},  // an @2x file counts half its pixels
        {"tall", true, {10, 20}},     // falls back to the @2x file
        {"missing", false, {}},
        {"../nav_back", false, {}},   // names are never paths
        {"", false, {}},
    };
    for (auto& c : cases) {
        auto img = Image::named(c.name);
        ASSERT_EQ(img != nullptr, c.found) << c.name;
        if (img) {
            EXPECT_EQ(img->size, c.size) << c.name;
        }
    }
    // Repeated lookups by name return the same object, while load bypasses the cache and returns a
    // distinct object of equal size.
    EXPECT_EQ(Image::named("nav_back"), Image::named("nav_back"));
    EXPECT_TRUE(Image::isCached("nav_back"));
    EXPECT_FALSE(Image::isCached("missing"));
    auto fresh = Image::load("nav_back");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, Image::named("nav_back"));  // read afresh, outside the cache
    EXPECT_EQ(fresh->size, Image::named("nav_back")->size);

    auto iv = View::make<ImageView>(Rect{0, 0, 40, 40});
    iv->setImageNamed("missing");
    EXPECT_EQ(iv->image(), nullptr);
    // An image view built from an image takes the image's point size as its frame, placed at the
    // origin.
    auto sized = View::make<ImageView>(Image::named("Icon@2x"));
    EXPECT_EQ(sized->frame(), (Rect{0, 0, 40, 30}));
    EXPECT_FALSE(sized->isUserInteractionEnabled());
}

// Only the normal and highlighted backgrounds, a normal and a selected title, and a normal and a
// highlighted title colour are set. Every other state combination must resolve to one of these.
TEST_F(Images, ButtonShowsThePartsOfItsState) {
    auto b = Button::make(Button::Type::Custom, {0, 8, 45, 28});
    b->setBackgroundImageNamed("nav_back", Normal);
    b->setBackgroundImageNamed("Icon@2x", Highlighted);
    b->setTitle("返回");
    b->setTitleColor(Color::white());
    b->setTitleColor(Color::rgb255(0, 147, 221), Highlighted);
    b->setTitle("已选", Selected);
    struct Case {
        bool highlighted, selected, enabled;
        std::string title, background;
        Color color;
    } cases[] = {
        {false, false, true, "返回", "nav_back", Color::white()},
        {true, false, true, "返回", "Icon@2x", Color::rgb255(0, 147, 221)},
        {false, true, true, "已选", "nav_back", Color::white()},
        {true, true, true, "已选", "nav_back", Color::white()},  // selected+highlighted falls back to selected, then normal
        {false, false, false, "返回", "nav_back", Color::white()},
    };
    for (auto& c : cases) {
        b->setHighlighted(c.highlighted);
        b->setSelected(c.selected);
        b->setEnabled(c.enabled);
        EXPECT_EQ(b->currentTitle(), c.title);
        EXPECT_EQ(b->titleLabel()->text(), c.title);
        ASSERT_NE(b->currentBackgroundImage(), nullptr);
        EXPECT_EQ(b->currentBackgroundImage()->name, c.background);
        // The background image view must show exactly the image the button reports for its current
        // state.
        EXPECT_EQ(b->backgroundImageView()->image(), b->currentBackgroundImage());
        EXPECT_EQ(b->titleLabel()->textColor(), c.color);
    }
    // Without a title, the image is centred and the label hidden.
    auto icon = Button::make(Button::Type::Custom, {0, 0, 45, 28});
    icon->setImageNamed("Icon@2x");
    EXPECT_TRUE(icon->titleLabel()->isHidden());
    // The image is centred at x = (45 − 40) / 2 = 2.5, and its height is 28, the button's height,
    // not the image's 30.
    EXPECT_EQ(icon->imageView()->frame(), (Rect{2.5, 0, 40, 28}));
}

using Buttons = UiTest;

// The button spans 100..180 by 100..140, so (120, 110) lands inside it and (300, 300) lies outside
// it.
TEST_F(Buttons, TapsFireTheirEventsThroughTheInputPath) {
    auto b = Button::make(Button::Type::Custom, {100, 100, 80, 40});
    window->addSubview(b);
    std::vector<std::string> events;
    // addTarget hands the callback the concrete Button, while addAction passes it as a Control.
    b->addTarget(TouchUpInside, [&](Button& sender) {
        EXPECT_EQ(&sender, b.get());
        events.push_back("up");
    });
    b->addAction(TouchDown, [&](Control&) { events.push_back("down"); });
    b->addAction(TouchUpOutside, [&](Control&) { events.push_back("outside"); });

    // A tap fires TouchDown and then TouchUpInside, and the highlight is cleared once the finger
    // lifts.
    EXPECT_TRUE(Input::tapAt({120, 110}));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(b->isHighlighted());
    events.clear();
    // Pressed inside, released outside.
    Input::drag({120, 110}, {300, 300});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "outside"}));
    events.clear();
    b->setEnabled(false);
    Input::tapAt({120, 110});
    EXPECT_TRUE(events.empty());
    b->setEnabled(true);
    b->setHidden(true);
    // A hidden button cannot be tapped, so Input::tap reports false and no event fires.
    EXPECT_FALSE(Input::tap(b));
    EXPECT_TRUE(events.empty());
}

// Two member targets run on the same event: clicked adds 1 and clickedWith adds the tag 10, giving
// 11. After the shared_ptr is released, the button is still tappable but neither method may run.
TEST_F(Buttons, WeakTargetIsNotCalledOnceGone) {
    struct Screen {
        int taps = 0;
        void clicked() { ++taps; }
        void clickedWith(Button& b) { taps += b.tag(); }
    };
    auto b = Button::make(Button::Type::Custom, {0, 100, 80, 40});
    b->setTag(10);
    window->addSubview(b);
    auto screen = std::make_shared<Screen>();
    b->addTarget(screen, &Screen::clicked, TouchUpInside);
    b->addTarget(screen, &Screen::clickedWith, TouchUpInside);
    Input::tap(b);
    EXPECT_EQ(screen->taps, 11);
    std::weak_ptr<Screen> gone = screen;
    screen.reset();
    EXPECT_TRUE(Input::tap(b));  // must not crash or call the gone target
    EXPECT_TRUE(gone.expired());
}

struct ScrollLog : ScrollViewDelegate {
    std::vector<std::string> events;
    // With holdTopInset 60, a release at offset −80 meets −80 ≤ −60, so the top inset becomes 60
    // and the content rests at −60. A release at −30 leaves no inset, and the content returns to
    // 0.
    double holdTopInset = 0;  // set on release, like a pull-to-refresh header
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("begin"); }
    void scrollViewDidEndDragging_willDecelerate(ScrollView& s, bool d) override {
        events.push_back(d ? "end-decelerate" : "end");
        if (holdTopInset > 0 && s.contentOffset().y <= -holdTopInset) s.setContentInset({holdTopInset, 0, 0, 0});
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("stopped"); }
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    int scrolls = 0;
};

using Scrolling = UiTest;

// Content of 1000 in a 400-point view gives a largest offset of 1000 − 400 = 600. The offset is
// checked right after each drag, and advance(0.3) then lets any deceleration end and report
// "stopped".
TEST_F(Scrolling, DragMovesTheOffsetAndSettlesWithinTheContent) {
    auto sv = View::make<ScrollView>(Rect{0, 20, 320, 400});
    sv->setContentSize({320, 1000});
    window->addSubview(sv);
    auto log = std::make_shared<ScrollLog>();
    sv->setDelegate(log);
    struct Case {
        double dy;
        double restingY;
        bool decelerates;
    } cases[] = {
        {-100, 100, false},  // finger up: content scrolls down
        {-1000, 600, true},  // past the end: settles at the last screen
        {700, 0, true},      // pulled down past the top: back to 0
    };
    for (auto& c : cases) {
        log->events.clear();
        Input::drag({160, 300}, {160, 300 + c.dy});
        EXPECT_EQ(sv->contentOffset().y, c.restingY) << c.dy;
        advance(0.3);
        std::vector<std::string> expected = c.decelerates ? std::vector<std::string>{"begin", "end-decelerate", "stopped"}
                                                          : std::vector<std::string>{"begin", "end"};
        EXPECT_EQ(log->events, expected) << c.dy;
        EXPECT_EQ(sv->contentOffset().x, 0);  // no horizontal content
    }
    // Each drag moves the content in several steps, so the three drags together report more than
    // ten scrolls.
    EXPECT_GT(log->scrolls, 10);
}

TEST_F(Scrolling, InsetSetOnReleaseHoldsThePulledContent) {
    auto sv = View::make<ScrollView>(Rect{0, 20, 320, 400});
    sv->setContentSize({320, 200});
    // The 200-point content is shorter than the 400-point view, and bouncing must be forced on for
    // a vertical pull to move it at all.
    sv->setAlwaysBounceVertical(true);
    window->addSubview(sv);
    auto log = std::make_shared<ScrollLog>();
    log->holdTopInset = 60;
    sv->setDelegate(log);
    Input::drag({160, 100}, {160, 180});  // pulled 80 down
    EXPECT_EQ(sv->contentOffset().y, -60);
    // The held inset and the offset are cleared so that the second pull starts from the same state
    // as the first.
    sv->setContentInset({});
    sv->setContentOffset({0, 0});
    Input::drag({160, 100}, {160, 130});  // 30: not far enough to hold
    EXPECT_EQ(sv->contentOffset().y, 0);
}

// Pages are 320 wide, four in all, and the cases run in sequence, each starting from the page the
// last one left. Case 1: 200 > 160 moves on to page 1. Case 2: 50 stays on page 1. Case 3: dx −290
// beats dy 200, so it goes to page 2 with y held at 0. Case 4: +300 goes back to page 1. Case 5:
// +890 is clamped to page 0.
TEST_F(Scrolling, PagingAndDirectionalLock) {
    auto sv = View::make<ScrollView>(Rect{0, 0, 320, 480});
    sv->setContentSize({4 * 320, 480});
    sv->setPagingEnabled(true);
    sv->setDirectionalLockEnabled(true);
    window->addSubview(sv);
    struct Case {
        Point from, to;
        int page;
    } cases[] = {
        {{300, 200}, {100, 210}, 1},  // more than half a page: next page
        {{300, 200}, {250, 200}, 1},  // a little: stays
        {{300, 200}, {10, 400}, 2},   // locked to the horizontal axis
        {{10, 200}, {310, 200}, 1},
        {{10, 200}, {900, 200}, 0},   // cannot go before the first page
    };
    for (auto& c : cases) {
        Input::drag(c.from, c.to);
        EXPECT_EQ(sv->currentPage(), c.page);
        EXPECT_EQ(sv->contentOffset().y, 0);
        // The pause lets the page settle before the next drag starts.
        advance(0.3);
    }
}

// Gray indicators are 20×20 and WhiteLarge ones 37×37. An indicator starts hidden, and turning
// hidesWhenStopped back on while stopped hides it at once.
TEST(ActivityIndicator, HidesWhenStopped) {
    auto a = View::make<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    EXPECT_EQ(a->frame().size(), (Size{20, 20}));
    EXPECT_TRUE(a->isHidden());
    a->startAnimating();
    EXPECT_TRUE(a->isAnimating());
    EXPECT_FALSE(a->isHidden());
    a->setHidesWhenStopped(false);
    a->stopAnimating();
    EXPECT_FALSE(a->isHidden());
    a->setHidesWhenStopped(true);
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(View::make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge)->frame().size(), (Size{37, 37}));
}

}  // namespace

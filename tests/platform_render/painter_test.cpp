// The painter draws what the view tree says: checked at known pixels, without reference images.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "render/bitmap.h"
#include "render/painter.h"
#include "render/presentation.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/activity_indicator.h"
#include "ui/control.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/scroll_view.h"
#include "ui/text.h"

namespace {

using ui::Color;
using ui::Rect;
const Color kGreen{0, 1, 0, 1};

bool near(Color a, Color b, double tol = 0.03) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

::testing::AssertionResult colorIs(const render::Bitmap& bmp, ui::Point p, Color want, double tol = 0.03) {
    Color got = bmp.colorAt(p);
    if (near(got, want, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << ") got " << got.describe() << " ("
                                         << got.r << "," << got.g << "," << got.b << "," << got.a << "), want "
                                         << want.describe();
}

// Bounding box (in points) of the pixels that differ from the background colour.
struct Ink {
    double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
    bool any() const { return maxX >= 0; }
};
Ink inkIn(const render::Bitmap& bmp, Rect r, Color background) {
    Ink ink;
    double s = bmp.scale();
    for (int y = int(r.y * s); y < int((r.y + r.height) * s); ++y)
        for (int x = int(r.x * s); x < int((r.x + r.width) * s); ++x)
            if (!near(bmp.pixel(x, y), background, 0.1)) {
                ink.minX = std::min(ink.minX, x / s);
                ink.maxX = std::max(ink.maxX, (x + 1) / s);
                ink.minY = std::min(ink.minY, y / s);
                ink.maxY = std::max(ink.maxY, (y + 1) / s);
            }
    return ink;
}

std::shared_ptr<ui::View> whiteRoot(double w = 100, double h = 100) {
    auto root = std::make_shared<ui::View>(Rect{0, 0, w, h});
    root->setBackgroundColor(Color::white());
    return root;
}

std::shared_ptr<ui::View> box(Rect f, Color c) {
    auto v = std::make_shared<ui::View>(f);
    v->setBackgroundColor(c);
    return v;
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock_);
        dir_ = std::filesystem::temp_directory_path() / ("tobrin_render_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        sys::RunLoop::current().clearForTests();
        sys::Clock::install(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // A 2 x 2 pixel PNG: red, green / blue, black (one colour a quadrant).
    ui::ImagePtr quadrants() {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
        cairo_t* cr = cairo_create(s);
        const double colors[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            cairo_set_source_rgb(cr, colors[i][0], colors[i][1], colors[i][2]);
            cairo_rectangle(cr, i % 2, i / 2, 1, 1);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        std::string path = (dir_ / "quadrants.png").string();
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
        return ui::Image::fromFile(path);
    }
    std::shared_ptr<sys::ManualClock> clock_;
    std::filesystem::path dir_;
    render::Painter painter_{2};
};

TEST_F(PainterTest, BackgroundsAlphaHiddenAndScale) {
    auto root = whiteRoot();
    root->addSubview(box({10, 10, 20, 20}, Color::red()));
    root->addSubview(box({40, 10, 20, 20}, Color{0, 0, 1, 0.5}));  // colour alpha
    auto faded = box({70, 10, 20, 20}, Color::black());
    faded->setAlpha(0.5);  // view alpha
    root->addSubview(faded);
    auto hidden = box({10, 50, 20, 20}, kGreen);
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto nested = box({40, 50, 40, 40}, kGreen);
    nested->addSubview(box({10, 10, 10, 10}, Color::red()));  // in the parent's coordinates
    root->addSubview(nested);

    render::Bitmap bmp = painter_.paint(*root);
    EXPECT_EQ(bmp.width(), 200);
    EXPECT_EQ(bmp.height(), 200);
    EXPECT_TRUE(colorIs(bmp, {20, 20}, Color::red()));
    EXPECT_TRUE(colorIs(bmp, {50, 20}, Color{0.5, 0.5, 1, 1}));
    EXPECT_TRUE(colorIs(bmp, {80, 20}, Color{0.5, 0.5, 0.5, 1}));
    EXPECT_TRUE(colorIs(bmp, {20, 60}, Color::white()));
    EXPECT_TRUE(colorIs(bmp, {55, 65}, Color::red()));
    EXPECT_TRUE(colorIs(bmp, {45, 55}, kGreen));
    EXPECT_TRUE(colorIs(bmp, {5, 5}, Color::white()));

    render::Painter one(1);
    EXPECT_EQ(one.paint(*root).width(), 100);
}

TEST_F(PainterTest, ClippingCornersBordersAndBoundsOrigin) {
    auto root = whiteRoot();
    // Two parents with a child that sticks out: only the clipping one cuts it.
    for (bool clips : {true, false}) {
        auto parent = box({clips ? 10.0 : 60.0, 10, 30, 30}, Color::clear());
        parent->setClipsToBounds(clips);
        parent->addSubview(box({20, 20, 30, 30}, Color::blue()));
        root->addSubview(parent);
    }
    auto round = box({10, 60, 30, 30}, Color::red());
    round->setCornerRadius(10);
    round->setBorderWidth(2);
    round->setBorderColor(Color::black());
    root->addSubview(round);
    // A scrolled view shows its content moved by the bounds origin.
    auto scroller = box({60, 60, 30, 30}, Color::clear());
    scroller->setClipsToBounds(true);
    scroller->addSubview(box({0, 20, 30, 10}, kGreen));
    scroller->setBoundsOrigin({0, 20});
    root->addSubview(scroller);

    render::Bitmap bmp = painter_.paint(*root);
    EXPECT_TRUE(colorIs(bmp, {35, 35}, Color::blue()));
    EXPECT_TRUE(colorIs(bmp, {45, 45}, Color::white())) << "cut by the clipping parent";
    EXPECT_TRUE(colorIs(bmp, {95, 45}, Color::blue())) << "drawn outside a parent that does not clip";
    EXPECT_TRUE(colorIs(bmp, {11, 61}, Color::white())) << "outside the rounded corner";
    EXPECT_TRUE(colorIs(bmp, {25, 75}, Color::red()));
    EXPECT_TRUE(colorIs(bmp, {25, 60.5}, Color::black())) << "border on the top edge";
    EXPECT_TRUE(colorIs(bmp, {75, 65}, kGreen));
    EXPECT_TRUE(colorIs(bmp, {75, 85}, Color::white()));
}

TEST_F(PainterTest, ImagesScaleIntoTheirFrameByContentMode) {
    ui::ImagePtr img = quadrants();
    ASSERT_TRUE(img);
    auto root = whiteRoot(100, 50);
    auto fill = std::make_shared<ui::ImageView>(Rect{0, 0, 40, 40}, img);
    auto fit = std::make_shared<ui::ImageView>(Rect{50, 0, 40, 20}, img);
    fit->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto empty = std::make_shared<ui::ImageView>(Rect{50, 25, 20, 20});
    empty->setBackgroundColor(Color::clear());
    root->addSubview(fill);
    root->addSubview(fit);
    root->addSubview(empty);

    render::Bitmap bmp = painter_.paint(*root);
    EXPECT_TRUE(colorIs(bmp, {5, 5}, Color::red(), 0.05));
    EXPECT_TRUE(colorIs(bmp, {35, 5}, kGreen, 0.05));
    EXPECT_TRUE(colorIs(bmp, {5, 35}, Color::blue(), 0.05));
    EXPECT_TRUE(colorIs(bmp, {35, 35}, Color::black(), 0.05));
    // Aspect fit: a 20 x 20 square centred in 40 x 20, white on both sides.
    EXPECT_TRUE(colorIs(bmp, {55, 10}, Color::white()));
    EXPECT_TRUE(colorIs(bmp, {62, 2}, Color::red(), 0.05));
    EXPECT_TRUE(colorIs(bmp, {85, 10}, Color::white()));
    EXPECT_FALSE(inkIn(bmp, {50, 25, 20, 20}, Color::white()).any()) << "no image, nothing drawn";
}

// A picture of the resources is read from disk once a run: laid out and painted any number of
// times, by any painter, it is what the file held when it was first asked for, even when the file
// has been written over or removed since (before its first paint too). A picture from elsewhere is
// read again once its file has changed.
TEST_F(PainterTest, AResourcePictureIsReadOnceARun) {
    auto writeSolid = [](const std::filesystem::path& path, int w, int h, Color c) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_paint(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    };
    // What a 20 x 20 point view shows of a picture, painted by the fixture's painter or a new one.
    auto shown = [&](const ui::ImagePtr& image, bool freshPainter) {
        auto root = whiteRoot(20, 20);
        root->addSubview(std::make_shared<ui::ImageView>(Rect{0, 0, 20, 20}, image));
        return freshPainter ? render::paint(*root) : painter_.paint(*root);
    };
    const std::string resources = ui::Image::resourceDirectory();
    const auto art = dir_ / "art", elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directories(art);
    std::filesystem::create_directories(elsewhere);
    writeSolid(art / "swatch.png", 4, 2, Color::red());
    writeSolid(art / "badge@2x.png", 8, 8, Color::red());
    writeSolid(elsewhere / "photo.png", 4, 2, Color::red());
    ui::Image::setResourceDirectory(art.string());

    struct Case {
        const char* how;
        std::function<ui::ImagePtr()> ask;
        ui::Size first;
    } cases[] = {
        {"load", [] { return ui::Image::load("swatch"); }, {4, 2}},
        {"named", [] { return ui::Image::named("badge"); }, {4, 4}},
        {"its path", [&] { return ui::Image::fromFile((art / "swatch.png").string()); }, {4, 2}},
    };
    std::vector<ui::ImagePtr> laidOut;
    for (auto& c : cases) {
        laidOut.push_back(c.ask());
        ASSERT_TRUE(laidOut.back()) << c.how;
    }
    // Written over before any paint, then removed.
    writeSolid(art / "swatch.png", 6, 6, Color::blue());
    writeSolid(art / "badge@2x.png", 6, 6, Color::blue());
    for (int round = 0; round < 2; ++round) {
        for (auto& c : cases) {
            ui::ImagePtr again = c.ask();
            ASSERT_TRUE(again) << c.how << ", round " << round;
            EXPECT_EQ(again->size, c.first) << c.how << ", round " << round;
            for (auto& image : {laidOut[&c - cases], again})
                for (bool freshPainter : {false, true})
                    EXPECT_TRUE(colorIs(shown(image, freshPainter), {10, 10}, Color::red()))
                        << c.how << ", round " << round << (freshPainter ? ", a new painter" : "");
        }
        std::filesystem::remove(art / "swatch.png");
        std::filesystem::remove(art / "badge@2x.png");
    }

    auto photo = ui::Image::fromFile((elsewhere / "photo.png").string());
    ASSERT_TRUE(photo);
    EXPECT_TRUE(colorIs(shown(photo, false), {10, 10}, Color::red()));
    writeSolid(elsewhere / "photo.png", 6, 6, Color::blue());
    auto changed = ui::Image::fromFile((elsewhere / "photo.png").string());
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->size, (ui::Size{6, 6}));
    EXPECT_TRUE(colorIs(shown(changed, false), {10, 10}, Color::blue()));
    EXPECT_TRUE(colorIs(shown(photo, false), {10, 10}, Color::red())) << "the picture read before keeps its pixels";

    ui::Image::setResourceDirectory(resources);
}

TEST_F(PainterTest, LabelsAlignWrapAndStayWithinTheirMeasuredHeight) {
    struct Case {
        ui::TextAlignment align;
        double minX, maxX;  // where the ink of a short text must lie in a 200-wide label
    };
    const Case cases[] = {{ui::TextAlignment::Left, 0, 60}, {ui::TextAlignment::Center, 60, 140},
                          {ui::TextAlignment::Right, 140, 200}};
    for (const Case& c : cases) {
        auto root = whiteRoot(200, 30);
        auto l = std::make_shared<ui::Label>(Rect{0, 0, 200, 30}, "积分");
        l->setFont(ui::Font::system(16));
        l->setTextColor(Color::red());
        l->setTextAlignment(c.align);
        root->addSubview(l);
        Ink ink = inkIn(painter_.paint(*root), {0, 0, 200, 30}, Color::white());
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.minX, c.minX);
        EXPECT_LE(ink.maxX, c.maxX);
    }

    const std::string longText = "友情提示：此抽奖纯属娱乐，所有积分奖励均为系统随机，每次抽奖扣除20积分";
    ui::Font font = ui::Font::system(14);
    ui::Size measured = ui::measureText(longText, font, 150);
    ASSERT_GT(measured.height, ui::lineHeight(font) * 2);
    struct Lines {
        int lines;
        double maxHeight;
    };
    for (Lines c : {Lines{0, measured.height}, Lines{1, ui::lineHeight(font)}}) {
        auto root = whiteRoot(150, 200);
        auto l = std::make_shared<ui::Label>(Rect{0, 0, 150, measured.height});
        l->setText(longText);
        l->setFont(font);
        l->setNumberOfLines(c.lines);
        root->addSubview(l);
        Ink ink = inkIn(painter_.paint(*root), {0, 0, 150, 200}, Color::white());
        ASSERT_TRUE(ink.any());
        EXPECT_LE(ink.maxX, 150);
        EXPECT_LE(ink.maxY - ink.minY, c.maxHeight) << c.lines << " lines";
        if (c.lines == 0) {
            EXPECT_GT(ink.maxY - ink.minY, ui::lineHeight(font) * 2) << "wrapped onto several lines";
            // A label as high as its text measures shows every line of it.
            EXPECT_GT(ink.maxY, measured.height - ui::lineHeight(font) / 2) << "the last line shows";
        }
    }
}

TEST_F(PainterTest, ButtonsDrawTheirCurrentState) {
    auto root = whiteRoot(100, 40);
    auto b = ui::Button::make(ui::Button::Type::Custom, {0, 0, 100, 40});
    b->setTitle("登录");
    b->setTitleColor(Color::blue(), ui::Normal);
    b->setTitleColor(Color::red(), ui::Highlighted);
    b->setBackgroundColor(Color::black());
    root->addSubview(b);

    auto dominant = [&](const render::Bitmap& bmp) {
        // The most saturated colour in the title's middle row.
        Color best = Color::black();
        for (int x = 0; x < bmp.width(); ++x) {
            Color c = bmp.pixel(x, bmp.height() / 2);
            if (c.r + c.b > best.r + best.b) best = c;
        }
        return best;
    };
    Color normal = dominant(painter_.paint(*root));
    EXPECT_GT(normal.b, 0.8);
    EXPECT_LT(normal.r, 0.2);

    b->setHighlighted(true);
    Color pressed = dominant(painter_.paint(*root));
    EXPECT_GT(pressed.r, 0.8);
    EXPECT_LT(pressed.b, 0.2);

    b->setHighlighted(false);
    b->setEnabled(false);
    render::Bitmap disabled = painter_.paint(*root);
    EXPECT_GT(disabled.colorAt({2, 2}).r, 0.3) << "the black face is veiled";
    EXPECT_TRUE(colorIs(disabled, {2, 2}, disabled.colorAt({98, 38})));

    // A clear button with a white face on a black bar (the browser's arrows) fades to grey.
    auto bar = box({0, 0, 100, 40}, Color::black());
    auto glyph = ui::Button::make(ui::Button::Type::Custom, {0, 0, 100, 40});
    glyph->setTitle("返回");
    glyph->setTitleColor(Color::white(), ui::Normal);
    bar->addSubview(glyph);
    auto brightest = [&] {
        render::Bitmap bmp = painter_.paint(*bar);
        double best = 0;
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x) best = std::max(best, bmp.pixel(x, y).g);
        return best;
    };
    EXPECT_GT(brightest(), 0.95);
    glyph->setEnabled(false);
    EXPECT_LT(brightest(), 0.6) << "a disabled button looks disabled on a dark bar too";
}

TEST_F(PainterTest, LayerAnimationsShowTheStateReachedAtTheClock) {
    auto root = whiteRoot(100, 100);
    auto wheel = box({25, 25, 50, 50}, Color::clear());
    wheel->addSubview(box({20, 0, 10, 10}, Color::red()));  // a marker at the top
    root->addSubview(wheel);
    ui::LayerAnimation spin;
    spin.keyPath = "transform.rotation";
    spin.from = {0};
    spin.to = {M_PI};
    spin.duration = 2;
    spin.timing = "linear";
    wheel->addAnimation(spin);
    wheel->setRotation(M_PI);  // the model value, as the application sets it

    clock_->advanceSeconds(1);  // half way: a quarter turn clockwise, the marker on the right
    render::Bitmap mid = painter_.paint(*root);
    EXPECT_TRUE(colorIs(mid, {70, 50}, Color::red()));
    EXPECT_TRUE(colorIs(mid, {50, 30}, Color::white()));

    clock_->advanceSeconds(1.5);  // ended: the model value (upside down, marker at the bottom)
    render::Bitmap end = painter_.paint(*root);
    EXPECT_TRUE(colorIs(end, {50, 70}, Color::red()));

    // A key-frame position that stays after it ends.
    auto label = box({0, 0, 10, 10}, Color::blue());
    root->addSubview(label);
    ui::LayerAnimation fly;
    fly.kind = ui::LayerAnimation::Kind::Keyframe;
    fly.keyPath = "position";
    fly.values = {{10, 90}, {90, 90}};
    fly.keyTimes = {0, 1};
    fly.duration = 4;
    fly.timing = "linear";
    fly.removedOnCompletion = false;
    fly.fillMode = "forwards";
    label->addAnimation(fly, "doFly");
    clock_->advanceSeconds(2);
    EXPECT_TRUE(colorIs(painter_.paint(*root), {50, 90}, Color::blue()));
    clock_->advanceSeconds(10);
    render::Bitmap held = painter_.paint(*root);
    EXPECT_TRUE(colorIs(held, {90, 90}, Color::blue()));
    EXPECT_TRUE(colorIs(held, {5, 5}, Color::white()));
}

// A picture turning under a rotation animation (the lucky wheel mid-spin) looks as the same picture
// resting at the angle reached, within a few levels of a channel, at either scale, whole or cut
// by its parent, over another colour, translucent where it is; once the spin ends it is drawn
// exactly as a picture at rest.
TEST_F(PainterTest, ATurningPictureLooksAsItWouldRestingAtThatAngle) {
    auto picture = ui::Image::fromFile(std::string(TOBRIN_RESOURCES_DIR) + "/zhuanPan_yuan.png");
    ASSERT_TRUE(picture);
    // Over a colour, so that the translucent rim and the clear corners show what lies beneath.
    auto scene = [&](bool clipped) {
        auto root = std::make_shared<ui::View>(Rect{0, 0, 200, 200});
        root->setBackgroundColor(Color::rgb255(40, 90, 160));
        auto holder = std::make_shared<ui::View>(Rect{10, 20, 180, clipped ? 120.0 : 180.0});
        holder->setClipsToBounds(clipped);
        auto wheel = std::make_shared<ui::ImageView>(Rect{5, 5, 170, 170});
        wheel->setImage(picture);
        holder->addSubview(wheel);
        root->addSubview(holder);
        return std::pair{root, wheel};
    };
    struct Case {
        double scale;
        bool clipped;
        double seconds;  // into a 2-second spin from 0.3 pi to 4.3 pi
    } cases[] = {{2, false, 0.25}, {2, false, 1.1}, {1, false, 0.7}, {2, true, 1.6}, {1, true, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + (c.clipped ? ", clipped" : "") + " at " +
                     std::to_string(c.seconds) + " s");
        auto [root, wheel] = scene(c.clipped);
        ui::LayerAnimation spin;
        spin.keyPath = "transform.rotation";
        spin.from = {0.3 * M_PI};
        spin.to = {4.3 * M_PI};
        spin.duration = 2;
        spin.timing = "easeInEaseOut";
        wheel->addAnimation(spin);
        wheel->setRotation(4.3 * M_PI);
        const double start = render::clockSeconds();
        clock_->advanceSeconds(c.seconds);
        const double angle = render::presentationAt(*wheel, render::clockSeconds()).rotation;
        render::Painter painter(c.scale);
        render::Bitmap turning = painter.paint(*root);

        auto [still, stillWheel] = scene(c.clipped);
        stillWheel->setRotation(angle);
        render::Bitmap resting = render::Painter(c.scale).paint(*still);
        auto apart = render::compare(turning, resting, 3);
        EXPECT_TRUE(apart.within(0)) << apart.differingPixels << " pixels more than 3 apart, up to "
                                     << apart.maxChannelDelta;
        EXPECT_GT(render::compare(turning, render::Painter(c.scale).paint(*scene(c.clipped).first), 3)
                      .differingPixels,
                  1000)
            << "the picture turned";

        // The spin over, the same painter draws the resting picture as any picture at rest.
        clock_->advanceSeconds(start + 2.1 - render::clockSeconds());
        auto [after, afterWheel] = scene(c.clipped);
        afterWheel->setRotation(4.3 * M_PI);
        auto ended = render::compare(painter.paint(*root), render::Painter(c.scale).paint(*after), 0);
        EXPECT_TRUE(ended.within(0)) << ended.differingPixels << " pixels differ at rest";
    }
}

// With no timing given, a key-frame animation moves evenly between its values (a banner crawls at
// one speed) and a basic one follows the default curve; a repeat count of kRepeatForever never ends.
TEST_F(PainterTest, UntimedKeyFramesPaceEvenlyAndRepeatForEver) {
    struct Case {
        const char* name;
        ui::LayerAnimation::Kind kind;
        std::string timing;
        bool even;  // a quarter of the time, a quarter of the way
    };
    const Case cases[] = {
        {"key-frame, untimed", ui::LayerAnimation::Kind::Keyframe, "", true},
        {"key-frame, eased", ui::LayerAnimation::Kind::Keyframe, ui::timing::kEaseInEaseOut, false},
        {"basic, untimed", ui::LayerAnimation::Kind::Basic, "", false},
        {"basic, linear", ui::LayerAnimation::Kind::Basic, ui::timing::kLinear, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = box({0, 0, 10, 10}, Color::red());
        ui::LayerAnimation a;
        a.kind = c.kind;
        a.keyPath = "position.x";
        if (c.kind == ui::LayerAnimation::Kind::Keyframe) {
            a.values = {{0}, {400}};
        } else {
            a.from = {0};
            a.to = {400};
        }
        a.duration = 4;
        a.timing = c.timing;
        a.repeatCount = ui::LayerAnimation::kRepeatForever;
        v->addAnimation(a, "move");
        auto x = [&] {
            ui::Rect f = render::presentationAt(*v, render::clockSeconds()).frame;
            return f.x + f.width / 2;
        };
        EXPECT_NEAR(x(), 0, 1e-9);
        clock_->advanceSeconds(1);
        if (c.even) {
            EXPECT_NEAR(x(), 100, 1e-6);
        } else {
            EXPECT_GT(std::abs(x() - 100), 5);
        }
        // Round after round, long after any count a person would see end.
        clock_->advanceSeconds(4 * 1e6);
        if (c.even) {
            EXPECT_NEAR(x(), 100, 1e-3);
        }
        EXPECT_TRUE(render::hasMovingContent(*v, render::clockSeconds()));
        ASSERT_NE(v->animationForKey("move"), nullptr);
        EXPECT_TRUE(v->animationForKey("move")->animation.repeatsForever());
    }
    ui::LayerAnimation counted;
    counted.repeatCount = 1e30;
    EXPECT_FALSE(counted.repeatsForever());
    counted.repeatCount = 3.4028235e38;  // the largest float, as callers write it
    EXPECT_TRUE(counted.repeatsForever());
}

TEST(EasedFraction, CurvesKeepTheirEndsAndShape) {
    for (const char* t : {"linear", "easeIn", "easeOut", "easeInEaseOut", "default"}) {
        EXPECT_NEAR(render::easedFraction(t, 0), 0, 1e-6) << t;
        EXPECT_NEAR(render::easedFraction(t, 1), 1, 1e-6) << t;
    }
    EXPECT_NEAR(render::easedFraction("easeInEaseOut", 0.5), 0.5, 1e-3);
    EXPECT_LT(render::easedFraction("easeIn", 0.3), 0.3);
    EXPECT_GT(render::easedFraction("easeOut", 0.3), 0.3);
}

TEST_F(PainterTest, BitmapsRoundTripAndCompare) {
    auto root = whiteRoot(20, 20);
    root->addSubview(box({0, 0, 10, 10}, Color::red()));
    render::Bitmap a = painter_.paint(*root);
    std::string path = (dir_ / "sub" / "shot.png").string();
    ASSERT_TRUE(a.writePng(path));
    render::Bitmap b = render::Bitmap::readPng(path);
    ASSERT_FALSE(b.isNull());
    render::ImageDifference same = render::compare(a, b, 0);
    EXPECT_TRUE(same.within(0));

    root->subviews()[0]->setFrame({0, 0, 12, 10});
    render::ImageDifference moved = render::compare(a, painter_.paint(*root), 8);
    EXPECT_TRUE(moved.sameSize);
    EXPECT_EQ(moved.differingPixels, 2 * 2 * 10 * 2);  // a 2 x 10 point strip at scale 2
    EXPECT_FALSE(render::compare(a, render::paint(*root, 1), 8).sameSize);
    EXPECT_TRUE(render::Bitmap::readPng((dir_ / "missing.png").string()).isNull());
}

TEST_F(PainterTest, TranslucentBitmapsKeepTheirColoursThroughTheFile) {
    // Clear, half and nearly clear pixels beside opaque ones: the file holds straight colours.
    render::Bitmap glass(4, 1, 1);
    const double alphas[] = {1, 0.5, 0.1, 0};
    for (int x = 0; x < 4; ++x) {
        // Premultiplied, as the painter keeps pixels.
        auto channel = [&](double c) { return std::uint32_t(std::lround(c * alphas[x] * 255)); };
        glass.row(0)[x] = channel(1) << 24 | channel(0.2) << 16 | channel(0.6) << 8 | channel(0.9);
    }
    glass.pixelsChanged();
    std::string path = (dir_ / "glass.png").string();
    ASSERT_TRUE(glass.writePng(path));
    render::Bitmap back = render::Bitmap::readPng(path, 1);
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(render::compare(glass, back, 1).within(0));
    for (int x = 0; x < 3; ++x) {
        EXPECT_NEAR(back.pixel(x, 0).a, alphas[x], 0.01) << x;
        EXPECT_NEAR(back.pixel(x, 0).b, 0.9, alphas[x] > 0.2 ? 0.01 : 0.05) << x;
    }
    EXPECT_EQ(back.pixel(3, 0).a, 0);
}

}  // namespace

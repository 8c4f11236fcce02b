// A kind of view written in one place: it paints itself and says how it reads, and with nothing
// else changed the painter draws it, the console lists it and `tap` finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "frontend/front_end.h"
#include "frontend/screen_reader.h"
#include "render/painter.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/paint_context.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

// The example: a red dot that reads as "dot" and counts the taps on it.
class Dot : public ui::View {
public:
    using View::View;
    void paint(ui::PaintContext& p) const override {
        const double d = std::min(frame().width, frame().height);
        p.fillRoundedRect({(frame().width - d) / 2, (frame().height - d) / 2, d, d}, d / 2, ui::Color::red());
    }
    ui::Description describe(const ui::ScreenReading&) const override {
        return {.names = {"dot"}, .line = "dot", .part = "dot", .takesTaps = true};
    }
    void touchesEnded(ui::Point) override { ++taps; }
    int taps = 0;
};

class NewWidget : public ::testing::Test {
protected:
    void SetUp() override {
        sys::RunLoop::makeCurrentMain();
        sys::Clock::install(std::make_shared<sys::ManualClock>());
        ui::Screen::main().reset();
        window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window_->setBackgroundColor(ui::Color::white());
        window_->makeKeyAndVisible();
        ui::Application::shared().setStatusBarHidden(true);
        window_->statusBar()->update();
    }
    void TearDown() override {
        ui::Application::shared().setStatusBarHidden(false);
        sys::RunLoop::current().clearForTests();
        sys::Clock::install(nullptr);
    }
    std::shared_ptr<ui::Window> window_;
};

TEST_F(NewWidget, IsPaintedListedAndTappedWithoutAnyOtherFileKnowingIt) {
    auto dot = std::make_shared<Dot>(ui::Rect{100, 200, 40, 40});
    window_->addSubview(dot);

    render::Bitmap shot = render::paint(*window_, 2);
    EXPECT_EQ(shot.colorAt({120, 220}), ui::Color::red()) << "the middle of the dot";
    EXPECT_EQ(shot.colorAt({103, 203}), ui::Color::white()) << "a corner of its square stays clear: a circle";
    EXPECT_EQ(shot.colorAt({60, 220}), ui::Color::white()) << "nothing outside the view";

    EXPECT_EQ(frontend::describeScreen(*window_), "dot\n");
    std::ostringstream out;
    frontend::runCommand("tap dot", {}, out);
    EXPECT_EQ(out.str(), "") << "the console found the dot";
    EXPECT_EQ(dot->taps, 1);

    dot->setHidden(true);
    frontend::runCommand("tap dot", {}, out);
    EXPECT_EQ(out.str(), "nothing shows \"dot\"\n");
    EXPECT_EQ(dot->taps, 1);
}

}  // namespace

// The platform's composite pieces as the painter shows them: fields, rows, alerts, the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/bitmap.h"
#include "render/painter.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/screen.h"
#include "ui/table_view.h"
#include "ui/text_field.h"
#include "ui/window.h"

namespace {

using ui::Color;
using ui::Rect;

double brightness(Color c) { return (c.r + c.g + c.b) / 3; }

// Pixels in r (points) that are darker than `below`.
int darkPixels(const render::Bitmap& bmp, Rect r, double below) {
    int n = 0;
    for (int y = int(r.y * bmp.scale()); y < int(r.maxY() * bmp.scale()); ++y)
        for (int x = int(r.x * bmp.scale()); x < int(r.maxX() * bmp.scale()); ++x)
            if (brightness(bmp.pixel(x, y)) < below) ++n;
    return n;
}

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::RunLoop::makeCurrentMain();
        sys::Clock::install(std::make_shared<sys::ManualClock>());
        ui::Screen::main().reset();
        window_ = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        window_->setBackgroundColor(Color::white());
        window_->makeKeyAndVisible();
        ui::Application::shared().setStatusBarHidden(true);
        window_->statusBar()->update();
    }
    void TearDown() override {
        ui::AlertView::dismissAll();
        ui::Application::shared().setStatusBarHidden(false);
        sys::RunLoop::current().clearForTests();
        sys::Clock::install(nullptr);
    }
    std::shared_ptr<ui::Window> window_;
    render::Painter painter_{2};
};

TEST_F(WidgetsTest, TextFieldsShowPlaceholderTextOrDots) {
    auto field = std::make_shared<ui::TextField>(Rect{10, 10, 200, 30});
    field->setFont(ui::Font::system(15));
    field->setPlaceholder("请输入密码");
    window_->addSubview(field);
    Rect area{10, 10, 200, 30};

    render::Bitmap placeholder = painter_.paint(*window_);
    EXPECT_GT(darkPixels(placeholder, area, 0.9), 20) << "the placeholder shows";
    EXPECT_EQ(darkPixels(placeholder, area, 0.4), 0) << "in grey, not black";

    field->setText("abc123");
    render::Bitmap typed = painter_.paint(*window_);
    EXPECT_GT(darkPixels(typed, area, 0.4), 20) << "the text shows in black";

    // A secure field draws one dot a character, exactly as a field holding the dots would.
    field->setSecureTextEntry(true);
    render::Bitmap secure = painter_.paint(*window_);
    auto plain = std::make_shared<ui::TextField>(Rect{10, 10, 200, 30});
    plain->setFont(ui::Font::system(15));
    plain->setText("\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");
    field->removeFromSuperview();
    window_->addSubview(plain);
    render::Bitmap dots = painter_.paint(*window_);
    EXPECT_TRUE(render::compare(secure, dots, 0).within(0));
    EXPECT_FALSE(render::compare(secure, typed, 8).within(0));
}

class TwoRows : public ui::TableViewDataSource {
public:
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 2; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView&, ui::IndexPath ip) override {
        auto cell = std::make_shared<ui::TableViewCell>();
        if (ip.row == 0) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        auto selected = std::make_shared<ui::View>();
        selected->setBackgroundColor(Color{1, 165 / 255.0, 0, 1});
        cell->setSelectedBackgroundView(selected);
        return cell;
    }
};

TEST_F(WidgetsTest, TableRowsShowAccessorySeparatorAndSelection) {
    auto rows = std::make_shared<TwoRows>();
    auto table = std::make_shared<ui::TableView>(Rect{0, 0, 320, 200});
    table->setRowHeight(44);
    table->setSeparatorColor(Color::red());
    table->setDataSource(rows);
    window_->addSubview(table);
    table->reloadData();

    render::Bitmap bmp = painter_.paint(*window_);
    EXPECT_GT(darkPixels(bmp, {290, 0, 30, 44}, 0.9), 10) << "the disclosure chevron of row 0";
    EXPECT_EQ(darkPixels(bmp, {290, 45, 30, 42}, 0.9), 0) << "row 1 has none";
    bool redLine = false;
    for (double y = 42; y < 45; y += 0.5) {
        Color c = bmp.colorAt({160, y});
        redLine = redLine || (c.r > 0.8 && c.g < 0.3 && c.b < 0.3);
    }
    EXPECT_TRUE(redLine) << "a separator in the table's colour between the rows";

    table->selectRowAtIndexPath({0, 1});
    Color selected = painter_.paint(*window_).colorAt({100, 66});
    EXPECT_NEAR(selected.r, 1, 0.05);
    EXPECT_NEAR(selected.g, 165 / 255.0, 0.05);
    EXPECT_NEAR(selected.b, 0, 0.05);
}

TEST_F(WidgetsTest, AlertsSitCentredOverADimmedScreen) {
    auto alert = ui::AlertView::make("提示", "请检查您的网络或稍后重试", {}, "确定");
    alert->show();
    render::Bitmap bmp = painter_.paint(*window_);
    Color corner = bmp.colorAt({5, 5});
    EXPECT_LT(brightness(corner), 0.75) << "the screen behind is dimmed";
    EXPECT_GT(brightness(corner), 0.4);
    Rect f = alert->frameInWindow();
    EXPECT_NEAR(f.x + f.width / 2, 160, 1);
    EXPECT_NEAR(f.y + f.height / 2, 240, 40);
    EXPECT_GT(brightness(bmp.colorAt({f.x + 4, f.y + f.height / 2})), 0.85) << "the alert's own light panel";
    EXPECT_GT(darkPixels(bmp, {f.x, f.y, f.width, f.height}, 0.5), 50) << "title and message are drawn";
}

TEST_F(WidgetsTest, ProgressOverlayShowsItsBoxSpinnerAndLabel) {
    auto content = std::make_shared<ui::View>(Rect{0, 0, 320, 480});
    content->setBackgroundColor(Color::white());
    window_->addSubview(content);
    auto hud = ui::ProgressHUD::showHUDAddedTo(content, "加载中...", false);
    render::Bitmap bmp = painter_.paint(*window_);
    Color centre = bmp.colorAt({120, 240});
    EXPECT_LT(brightness(centre), 0.5) << "the dark box in the middle";
    // White ink inside the box: the spinner's spokes and the label.
    auto box = hud->subviews().empty() ? Rect{} : hud->subviews()[0]->frameInWindow();
    ASSERT_GT(box.width, 0);
    int light = 0;
    for (int y = int(box.y * 2); y < int(box.maxY() * 2); ++y)
        for (int x = int(box.x * 2); x < int(box.maxX() * 2); ++x)
            if (brightness(bmp.pixel(x, y)) > 0.8) ++light;
    EXPECT_GT(light, 100);
    EXPECT_GT(brightness(bmp.colorAt({5, 5})), 0.8) << "the screen around stays visible";
}

}  // namespace

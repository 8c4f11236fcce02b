// Painting the home tab at scale 2, frame after frame into one surface as the desktop window does.
// Goal: 2 ms or less a frame.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/painter.h"
#include "ui/control.h"
#include "ui/image.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"
#include "ui/screen.h"
#include "ui/table_view.h"
#include "ui/window.h"

namespace {

// The home tab's rows: background picture, icon, bold name, two-line description, disclosure.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 15; }
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 70; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView&, ui::IndexPath ip) override {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "AppMarketViewCellIdentifier");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setBackgroundView(std::make_shared<ui::ImageView>(ui::Rect{0, 1, 320, 68}, ui::Image::load("home_list_bg")));
        auto icon = std::make_shared<ui::ImageView>(ui::Rect{5, 15, 40, 40}, ui::Image::load("Icon@2x"));
        auto name = std::make_shared<ui::Label>(ui::Rect{50, 5, 250, 20}, "任务渠道 " + std::to_string(ip.row + 1));
        name->setFont(ui::Font::boldSystem(15));
        auto info = std::make_shared<ui::Label>(ui::Rect{50, 25, 250, 40},
                                                "下载并试玩应用，完成任务即可获得积分，积分可兑换Q币、话费和现金");
        info->setFont(ui::Font::system(14));
        info->setNumberOfLines(2);
        info->setLineBreakMode(ui::LineBreakMode::WordWrap);
        for (ui::ViewPtr v : {ui::ViewPtr(icon), ui::ViewPtr(name), ui::ViewPtr(info)}) cell->contentView()->addSubview(v);
        return cell;
    }
};

class HomeScreen : public ui::ViewController {
public:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    void viewDidLoad() override {
        setTitle("做任务赚积分");
        view()->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
        auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 460 - 44 - 50 - 40});
        table->setBackgroundColor(ui::Color::clear());
        table->setSeparatorColor(ui::Color::lightGray());
        table->setDataSource(rows);
        table->setDelegate(rows);
        view()->addSubview(table);
        table->reloadData();
    }
};

std::shared_ptr<ui::Window> homeTab() {
    ui::Screen::main().reset();
    auto& look = ui::NavigationBar::appearance();
    look.backgroundImage = ui::Image::named("nav_bg");
    look.titleTextAttributes.textColor = ui::Color::white();
    look.titleTextAttributes.shadowColor = ui::Color::black();
    look.titleTextAttributes.shadowOffset = {0, -1};
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->setBackgroundColor(ui::Color::black());
    window->setRootViewController(ui::NavigationController::make(std::make_shared<HomeScreen>()));
    window->makeKeyAndVisible();
    auto bar = std::make_shared<ui::View>(ui::Rect{0, 430, 320, 50});
    bar->addSubview(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 320, 50}, ui::Image::named("bottom_bg")));
    const char* tabs[] = {"home", "mine", "more", "setting"};
    for (int i = 0; i < 4; ++i) {
        auto b = ui::Button::make(ui::Button::Type::Custom, {80.0 * i, 2, 80, 50});
        b->setImageNamed(std::string("tab_bg_") + tabs[i] + "_normal");
        b->setImageNamed(std::string("tab_bg_") + tabs[i] + "_pressed", ui::Selected);
        b->setSelected(i == 0);
        bar->addSubview(b);
    }
    window->addSubview(bar);
    return window;
}

}  // namespace

int main() {
    ui::Image::setResourceDirectory(TOBRIN_RESOURCES_DIR);
    auto window = homeTab();
    render::Painter painter(2);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 960);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);

    for (int i = 0; i < 20; ++i) painter.paint(cr, *window);  // images decoded, fonts loaded
    const int frames = 500;
    std::vector<double> ms;
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        painter.paint(cr, *window);
        cairo_surface_flush(surface);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double m : ms) mean += m;
    mean /= frames;
    double median = ms[frames / 2], p95 = ms[frames * 95 / 100];
    std::printf("render_bench: home tab at scale 2, %d frames\n", frames);
    std::printf("  mean %.3f ms   median %.3f ms   p95 %.3f ms   (goal: 2 ms a frame: %s)\n", mean, median, p95,
                median <= 2.0 ? "met" : "missed");
    if (const char* out = std::getenv("RENDER_BENCH_PNG")) cairo_surface_write_to_png(surface, out);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}

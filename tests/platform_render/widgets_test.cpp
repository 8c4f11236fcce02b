// The platform's composite pieces as the painter shows them: fields, rows, alerts, the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "frontend/screen_reader.h"
#include "render/bitmap.h"
#include "render/painter.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/label.h"
#include "ui/screen.h"
#include "ui/table_view.h"
#include "ui/text_field.h"
#include "ui/web_view.h"
#include "ui/window.h"

namespace {

using ui::Color;
using ui::Rect;

// Averages the three channels, so white reads 1 and black 0; the orange used for selected rows,
// (1, 165/255, 0), reads about 0.55.
double brightness(Color c) { return (c.r + c.g + c.b) / 3; }

// Pixels in r (points) that are darker than `below`.
int darkPixels(const render::Bitmap& bmp, Rect r, double below) {
    // Points are turned into pixel indices with the bitmap's scale. At scale 2 the field area {10,
    // 10, 200, 30} covers x 20 to 419 and y 20 to 79, which is 24000 pixels checked against
    // `below`.
    int n = 0;
    for (int y = int(r.y * bmp.scale()); y < int(r.maxY() * bmp.scale()); ++y)
        for (int x = int(r.x * bmp.scale()); x < int(r.maxX() * bmp.scale()); ++x)
            if (brightness(bmp.pixel(x, y)) < below) ++n;
    return n;
}

// Rows of pixels (top to bottom) that hold ink darker than the white ground, grouped in bands
// separated by blank rows: one band a line of text.
int inkBands(const render::Bitmap& bmp) {
    // A band is counted only when an inked row follows a blank one. Ink on rows 5–20, nothing on
    // 21–27 and ink again on 28–40 gives 2. Any pixel under 0.6 counts as ink, so grey
    // anti-aliasing at the edge of a glyph still counts.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < bmp.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < bmp.width() && !ink; ++x) ink = brightness(bmp.pixel(x, y)) < 0.6;
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    return bands;
}

// A copy of the label's text and look in another frame, over white.
render::Bitmap paintLabelIn(render::Painter& painter, const ui::Label& label, Rect frame, double rootHeight) {
    // The root is exactly as wide as the frame and `rootHeight` tall, so the whole bitmap is this
    // label over white. inkBands can then scan every row without picking up other views.
    auto root = std::make_shared<ui::View>(Rect{0, 0, frame.width, rootHeight});
    root->setBackgroundColor(Color::white());
    auto copy = std::make_shared<ui::Label>(frame, label.text());
    copy->setFont(label.font());
    // Text is forced to black whatever the source label uses, so the 0.6 threshold in inkBands
    // sees every line. Font, alignment, line count and break mode are copied so the copy breaks
    // its lines the same way.
    copy->setTextColor(Color::black());
    copy->setTextAlignment(label.textAlignment());
    copy->setNumberOfLines(label.numberOfLines());
    copy->setLineBreakMode(label.lineBreakMode());
    root->addSubview(copy);
    return painter.paint(*root);
}

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A manual clock leaves time where it is unless a test advances it, so consecutive paints
        // see the same state.
        sys::RunLoop::makeCurrentMain();
        sys::Clock::install(std::make_shared<sys::ManualClock>());
        ui::Screen::main().reset();
        window_ = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        window_->setBackgroundColor(Color::white());
        window_->makeKeyAndVisible();
        // With the status bar hidden and refreshed, the top of the window stays plain white
        // ground. The samples at (5, 5) in the alert and overlay tests read that ground.
        ui::Application::shared().setStatusBarHidden(true);
        window_->statusBar()->update();
    }
    void TearDown() override {
        // Dismisses any alert a failed assertion left on screen, so it is not painted into the
        // next test's window.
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
    // Two thresholds separate the colours: some pixels are darker than 0.9, but none is darker
    // than 0.4, so the placeholder is drawn in grey.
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
    // The secure field comes off before the plain one goes on, so both paints hold exactly one
    // field at the same frame.
    field->removeFromSuperview();
    window_->addSubview(plain);
    render::Bitmap dots = painter_.paint(*window_);
    EXPECT_TRUE(render::compare(secure, dots, 0).within(0));
    // The secure paint must also differ from the plain text paint, so the comparison above cannot
    // pass just because both fields draw the same thing.
    EXPECT_FALSE(render::compare(secure, typed, 8).within(0));
}

// Supplies two rows; only row 0 has a disclosure indicator. Every cell gets an orange
// selected-background view, which the selection check reads back.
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
    // With 44-point rows, row 0 spans y 0–44 and row 1 spans 44–88. Each area is the rightmost 30
    // points of its row; row 1's starts a point lower to stay clear of the separator.
    EXPECT_GT(darkPixels(bmp, {290, 0, 30, 44}, 0.9), 10) << "the disclosure chevron of row 0";
    EXPECT_EQ(darkPixels(bmp, {290, 45, 30, 42}, 0.9), 0) << "row 1 has none";
    bool redLine = false;
    // At scale 2 each half-point step is one pixel row, so y 42 to 44.5 covers every row near the
    // boundary between the two rows.
    for (double y = 42; y < 45; y += 0.5) {
        Color c = bmp.colorAt({160, y});
        redLine = redLine || (c.r > 0.8 && c.g < 0.3 && c.b < 0.3);
    }
    EXPECT_TRUE(redLine) << "a separator in the table's colour between the rows";

    table->selectRowAtIndexPath({0, 1});
    // The second row is selected; (100, 66) is its middle, 44 + 22.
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
    // The corner must sit between 0.4 and 0.75: darker than the white window, yet not covered by
    // an opaque layer.
    EXPECT_LT(brightness(corner), 0.75) << "the screen behind is dimmed";
    EXPECT_GT(brightness(corner), 0.4);
    Rect f = alert->frameInWindow();
    EXPECT_NEAR(f.x + f.width / 2, 160, 1);
    // Horizontal centring is held to within a point. Vertically the alert may sit up to 40 points
    // from the middle, 240.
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
    // The dark box is sampled at (120, 240), left of the window's vertical centre line.
    Color centre = bmp.colorAt({120, 240});
    EXPECT_LT(brightness(centre), 0.5) << "the dark box in the middle";
    // White ink inside the box: the spinner's spokes and the label.
    auto box = hud->subviews().empty() ? Rect{} : hud->subviews()[0]->frameInWindow();
    ASSERT_GT(box.width, 0);
    int light = 0;
    // Points are doubled into pixel indices here rather than read from bmp.scale(), so this count
    // assumes two pixels per point.
    for (int y = int(box.y * 2); y < int(box.maxY() * 2); ++y)
        for (int x = int(box.x * 2); x < int(box.maxX() * 2); ++x)
            if (brightness(bmp.pixel(x, y)) > 0.8) ++light;
    EXPECT_GT(light, 100);
    EXPECT_GT(brightness(bmp.colorAt({5, 5})), 0.8) << "the screen around stays visible";
}

// A label sized by its own measurement, as the alerts and the web view size theirs, draws every
// line the layout makes: the same pixels as with room to spare, nothing cut and nothing ellipsized.
TEST_F(WidgetsTest, AlertAndPageTextsDrawEveryLineTheyMeasure) {
    // The two line counts differ only for the mixed case, which makes 3 lines at the alert's width
    // and 2 at the page's.
    struct Case {
        const char* what;
        std::string text;
        int alertLines, pageLines;  // lines at the alert's message width and at the page's width
    };
    const Case cases[] = {
        {"one line of Chinese", "帐号不能为空", 1, 1},
        {"two lines of Chinese", "您的帐号和密码已通过短信发送到您的手机，请注意查收", 2, 2},
        {"three lines of Chinese",
         "确定退出Tobrin？您已经有21个积分，退出后积分仍保存在您的帐号中，下次登录即可继续使用全部积分", 3, 3},
        {"mixed Latin and Chinese", "Tobrin 帐号 100001 的新密码已发送，please check the SMS sent to 138****0000", 3, 2},
        {"explicit line breaks", "第一行\n第二行\n第三行", 3, 3},
        {"a long unbroken word", "https://www.example.com/index.php/Page/agreement?id=01", 2, 2},
    };
    auto expectEveryLine = [&](const ui::Label& label, int lines, const std::string& where) {
        Rect f = label.frame();
        // The label as laid out, and the same label with 40 points to spare around it.
        render::Bitmap sized = paintLabelIn(painter_, label, {0, 20, f.width, f.height}, f.height + 40);
        render::Bitmap roomy = paintLabelIn(painter_, label, {0, 0, f.width, f.height + 40}, f.height + 40);
        EXPECT_EQ(inkBands(roomy), lines) << where;
        EXPECT_EQ(inkBands(sized), lines) << where;
        auto diff = render::compare(sized, roomy, 0);
        EXPECT_TRUE(diff.within(0)) << where << ": " << diff.differingPixels << " pixels differ";
    };
    // The label that shows `text` on the screen, as a person finds it.
    auto labelShowing = [&](const std::string& text) -> std::shared_ptr<ui::Label> {
        // The first view showing the text that is a Label wins; nullptr when none is a Label.
        for (const auto& v : frontend::findByText(*window_, text))
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v)) return label;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alert = ui::AlertView::make("提示", c.text, {}, "确定");
        alert->show();
        auto label = labelShowing(c.text);
        ASSERT_TRUE(label) << "the alert shows its message";
        expectEveryLine(*label, c.alertLines, "alert");
        // Dismissed without animation so that, when the page is searched below, the alert's
        // message label no longer matches the same text.
        alert->dismissWithClickedButtonIndex(0, false);

        auto web = std::make_shared<ui::WebView>(Rect{0, 0, 320, 380});
        window_->addSubview(web);
        std::string html = c.text;  // a line break in a page is <br>
        // The search always restarts from the beginning, which is fine because each replaced
        // newline is gone. A text without newlines leaves the loop at once.
        for (size_t at; (at = html.find('\n')) != std::string::npos;) html.replace(at, 1, "<br>");
        web->loadHTMLString("<p>" + html + "</p>", "http://127.0.0.1/");
        // Waits on the run loop for up to 5 seconds for the page to finish loading before
        // searching it for the paragraph.
        ASSERT_TRUE(sys::RunLoop::current().runUntil([&] { return !web->isLoading(); }, std::chrono::seconds(5)));
        label = labelShowing(c.text);
        ASSERT_TRUE(label) << "the page shows the paragraph";
        expectEveryLine(*label, c.pageLines, "page");
        // Removing the page keeps the next case's search from finding this page's label.
        web->removeFromSuperview();
    }
}

}  // namespace

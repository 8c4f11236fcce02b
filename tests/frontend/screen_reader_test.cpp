// The screen read as text, as the console prints it and a person acts on it: the real application
// in the harness, against the scriptable server.
#include <gtest/gtest.h>

#include <regex>

#include "frontend/screen_reader.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/image_view.h"
#include "ui/table_view.h"
#include "ui/text_field.h"

namespace {

using Json = nlohmann::ordered_json;

// Where `what` starts in `text`, failing the test when it is not there.
size_t at(const std::string& text, const std::string& what) {
    size_t pos = text.find(what);
    EXPECT_NE(pos, std::string::npos) << "no \"" << what << "\" in\n" << text;
    return pos;
}

// The parts appear in `text` in this order.
void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t from = 0;
    for (const std::string& part : parts) {
        size_t pos = text.find(part, from);
        ASSERT_NE(pos, std::string::npos) << "no \"" << part << "\" after the parts before it in\n" << text;
        from = pos + part.size();
    }
}

using test::dismissAlerts;

TEST(ScreenReader, ButtonsReadAsTheirTitleTheWordsInTheirPictureOrThePictureName) {
    test::AppHarness h;
    dismissAlerts(h);
    struct Case {
        const char* what;
        std::function<void(ui::Button&)> dress;
        std::string reads;          // as listed
        std::vector<std::string> names;  // what "tap" finds it by
    };
    const Case cases[] = {
        {"a title over a picture",
         [](ui::Button& b) {
             b.setTitle("登录");
             b.setBackgroundImage(ui::Image::named("form_btn_black_normal"), ui::Normal);
         },
         "[登录]", {"登录", "form_btn_black_normal"}},
        {"a picture with words in it",
         [](ui::Button& b) { b.setImage(ui::Image::named("yindao_btn_1"), ui::Normal); }, "[立即体验]",
         {"立即体验", "yindao_btn_1"}},
        {"a picture without words",
         [](ui::Button& b) { b.setImage(ui::Image::named("ie_arrow_normal"), ui::Normal); }, "[ie_arrow_normal]",
         {"ie_arrow_normal"}},
        {"an icon laid over a background",
         [](ui::Button& b) {
             b.setBackgroundImage(ui::Image::named("btn_nav_back"), ui::Normal);
             b.addSubview(std::make_shared<ui::ImageView>(ui::Image::named("icon_back")));
         },
         "[icon_back]", {"icon_back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = ui::Button::make(ui::Button::Type::Custom, {90, 200, 143, 39});
        c.dress(*button);
        int taps = 0;
        button->addTarget(ui::TouchUpInside, [&](ui::Button&) { ++taps; });
        h.window().addSubview(button);
        at(h.screenText(), c.reads + "\n");
        for (const std::string& name : c.names) h.tap(name);
        EXPECT_EQ(taps, static_cast<int>(c.names.size()));
        button->removeFromSuperview();
    }
}

TEST(ScreenReader, AlertMessagesReadLineByLine) {
    test::AppHarness h;
    dismissAlerts(h);
    ui::AlertView::make("提示", "第一行\n第二行", {}, "确定")->show();
    at(h.screenText(), "+-- alert: 提示\n| 第一行\n| 第二行\n| 0:[确定]\n");
}

// The personal centre's rows, logged in: a button inside a row reads with the row; the last row
// lies below the fold and is listed after the visible ones with the drag that brings it in.
TEST(ScreenReader, RowsOutOfSightFollowTheVisibleOnesWithTheWayToThem) {
    test::AppHarness h;
    test::logInOnMineTab(h);

    std::string screen = h.screenText();
    // The table's rows, those out of sight included, come before the tab bar.
    expectInOrder(screen, {"| [编辑资料]\n", "- 推广明细 | 3\n", "(rows off-screen: drag ",
                           "- 更换帐号 (off-screen, below)\n", "[我的] (selected)\n"});
    EXPECT_FALSE(h.shows("更换帐号")) << "out of sight, not to be tapped";

    // The drag the hint gives, as a person would type it.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(drag (\d+) (\d+) (\d+) (\d+) scrolls down)")));
    h.drag({std::stod(m[1]), std::stod(m[2])}, {std::stod(m[3]), std::stod(m[4])});
    h.advance(1);
    screen = h.screenText();
    EXPECT_EQ(screen.find("(off-screen, below)"), std::string::npos) << screen;
    at(screen, "- 更换帐号\n");
    h.tap("更换帐号");
    auto alert = h.topAlert();
    ASSERT_TRUE(alert) << h.screenText();
    EXPECT_EQ(alert->title, "提示");
}

// Twenty rows scrolled to the middle: the rows above and below the visible ones, each marked with
// its side, and a drag for each way. A field in a row reads with the row.
class Numbers : public ui::TableViewDataSource {
public:
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 20; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView&, ui::IndexPath ip) override {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->textLabel()->setText("第" + std::to_string(ip.row) + "行");
        if (ip.row == 9) {  // a form row
            auto field = std::make_shared<ui::TextField>(ui::Rect{100, 10, 200, 24});
            field->setPlaceholder("请输入昵称");
            cell->contentView()->addSubview(field);
        }
        return cell;
    }
};

TEST(ScreenReader, RowsAboveAndBelowAreMarkedBySide) {
    test::AppHarness h;
    dismissAlerts(h);
    auto numbers = std::make_shared<Numbers>();
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 100, 320, 220});
    table->setRowHeight(44);
    table->setDataSource(numbers);
    h.window().addSubview(table);
    table->reloadData();
    table->setContentOffset({0, 44 * 8});

    expectInOrder(h.screenText(),
                  {"- 第8行\n- 第9行 | <请输入昵称>\n- 第10行\n- 第11行\n- 第12行\n",
                   "(rows off-screen: drag 160 265 160 155 scrolls down, drag 160 155 160 265 scrolls up)\n",
                   "- 第0行 (off-screen, above)\n", "- 第7行 (off-screen, above)\n", "- 第13行 (off-screen, below)\n",
                   "- 第19行 (off-screen, below)\n"});
}

}  // namespace

// The two weekly rankings against the fake server: what each asks for, what it shows, the bars,
// and every kind of answer.
#include <gtest/gtest.h>

#include "code/content/More/HeroViewController.h"
#include "code/content/More/RichListViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "sys/runloop.h"
#include "ui/alert_view.h"

namespace {

using Json = nlohmann::ordered_json;

struct Kind {
    const char* screen;
    const char* title;
    const char* type;
    const char* middleHeader;
    bool overlayOverBar;
};
const Kind kKinds[] = {
    {"RichListViewController", "上周财富榜", "lastweekmoney", "周积分", false},
    {"HeroViewController", "上周英雄榜", "lastweekhero", "用户数", true},
};

Json rows(std::initializer_list<Json> list) { return Json{{"data", Json(list)}, {"total", list.size()}}; }

class Rankings : public test::AppTest {
protected:
    void SetUp() override { start(); }

    // Opens the ranking on the home tab; answers the table it shows (nullptr when none).
    std::shared_ptr<ui::TableView> open(const Kind& kind) {
        screen = std::dynamic_pointer_cast<WeeklyRankViewController>(h->open(kind.screen));
        h->advance(1);
        EXPECT_TRUE(screen) << h->screenText();
        if (!screen) return nullptr;
        auto tables = h->findType<ui::TableView>();
        for (auto& t : tables)
            if (t->superview() == screen->view()) return t;
        return nullptr;
    }
    std::vector<std::string> rowTexts(const std::shared_ptr<ui::TableView>& table, int row) {
        auto cell = std::dynamic_pointer_cast<WeeklyRankCell>(table->cellForRowAtIndexPath({0, row}));
        if (!cell) return {"<no cell>"};
        return {cell->ZhangHao_Label()->text(), cell->middleLabel()->text(), cell->MingCi_Label()->text()};
    }

    std::shared_ptr<WeeklyRankViewController> screen;
};

// Each ranking asks for its own list and shows it under its own header; the tab bar hides while
// it is up and the navigation bar turns black for good.
TEST_F(Rankings, ShowLastWeeksListUnderTheHeader) {
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.screen);
        h->server().clearRequests();
        h->server().script("Rank/index", test::Reply::envelope(1, "", rows({
                                                                          {{"uid", "10001"}, {"content", "350"}, {"rank", "1"}},
                                                                          {{"uid", 10002}, {"content", 120}, {"rank", 2}},
                                                                          {{"uid", "10003"}, {"content", "7"}, {"rank", "3"}},
                                                                      })));
        auto table = open(kind);
        ASSERT_TRUE(table) << h->screenText();
        ASSERT_EQ(h->server().requestCountTo("Rank/index"), 1u);
        EXPECT_EQ(h->server().lastRequestTo("Rank/index").body, std::string("type=") + kind.type + "&ajax=1");

        EXPECT_EQ(h->tab(0)->navigationBar()->titleLabel()->text(), kind.title);
        EXPECT_TRUE(h->shows("返回"));
        for (const char* text : {"Tobrin号", kind.middleHeader, "名次"}) EXPECT_TRUE(h->shows(text)) << text;
        EXPECT_EQ(table->numberOfRowsInSection(0), 3);
        EXPECT_EQ(rowTexts(table, 0), (std::vector<std::string>{"10001", "350", "第1名"}));
        EXPECT_EQ(rowTexts(table, 1), (std::vector<std::string>{"10002", "120", "第2名"}));
        EXPECT_EQ(rowTexts(table, 2), (std::vector<std::string>{"10003", "7", "第3名"}));
        EXPECT_TRUE(h->shows("第3名"));
        // The header sits above the first row, which lies below it.
        auto header = h->find("Tobrin号");
        ASSERT_TRUE(header);
        EXPECT_GE(table->rectForRowAtIndexPath({0, 0}).y, header->frame().maxY());
        EXPECT_EQ(table->frame(), (ui::Rect{0, 0, 320, 480 - 64}));

        EXPECT_FALSE(h->bottomBarVisible());
        EXPECT_EQ(h->tab(0)->navigationBar()->backgroundColor(), ui::Color::black());

        // A touched row is selected, and nothing else happens.
        h->tap("第2名");
        h->advance(1);
        EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
        EXPECT_EQ(h->topScreen(), screen);
        EXPECT_FALSE(h->topAlert());

        h->tap("返回");
        h->advance(1);
        EXPECT_NE(h->topScreen(), screen);
        EXPECT_TRUE(h->bottomBarVisible());
        EXPECT_EQ(h->tab(0)->navigationBar()->backgroundColor(), ui::Color::black());
    }
}

// The back button shows the tab bar again whatever screen lies beneath, not only a tab's root.
TEST_F(Rankings, BackShowsTheTabBarOverAnyScreen) {
    h->server().script("Rank/index", test::Reply::envelope(1, "", rows({})));
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.screen);
        auto login = h->open("LoginViewController");
        h->advance(1);
        ASSERT_FALSE(h->bottomBarVisible()) << "the login screen hides the bar";
        open(kind);
        h->tap("返回");
        h->advance(1);
        EXPECT_EQ(h->topScreen(), login);
        EXPECT_TRUE(h->bottomBarVisible());
        h->tap("返回");
        h->advance(1);
    }
}

// The points ranking lays its overlay over its own view; the user-count ranking over the whole
// navigation controller, bar included.
TEST_F(Rankings, OverlayWhileTheListLoads) {
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.screen);
        h->server().script("Rank/index", test::Reply::envelope(1, "", rows({})));
        std::shared_ptr<ui::View> covered;
        std::string text;
        // The overlay's place while the reply is awaited (the new screen's view is not on screen yet).
        sys::RunLoop::main().post([&] {
            for (auto& view : {h->topScreen()->view(), h->tab(0)->view()})
                for (auto& sub : view->subviews())
                    if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(sub)) {
                        covered = view;
                        text = hud->labelText();
                    }
        });
        open(kind);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(covered) << "no overlay while the list loads";
        EXPECT_EQ(covered, kind.overlayOverBar ? h->tab(0)->view() : screen->view());
        EXPECT_EQ(text, "  请稍候...  ");
        for (auto& view : {screen->view(), h->tab(0)->view()})
            for (auto& sub : view->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<ui::ProgressHUD>(sub));
        h->tap("返回");
        h->advance(1);
    }
}

// Every kind of answer: what the screen shows and whether it builds its table.
TEST_F(Rankings, Answers) {
    struct Case {
        const char* name;
        test::Reply reply;
        std::optional<std::string> alert;                   // the message of the alert shown, if any
        std::optional<std::vector<std::vector<std::string>>> rows;  // nothing: no table
    };
    const std::vector<std::vector<std::string>> none;
    const Case cases[] = {
        {"status 0 shows info, no table", test::Reply::envelope(0, "排行榜暂未生成"), "排行榜暂未生成", std::nullopt},
        {"status 0 without info", test::Reply::json(Json{{"status", 0}}), std::nullopt, std::nullopt},
        {"a status in text", test::Reply::json(Json{{"status", "1"}, {"data", rows({{{"uid", "9"}, {"content", "1"}, {"rank", "1"}}})}}),
         std::nullopt, std::vector<std::vector<std::string>>{{"9", "1", "第1名"}}},
        {"no reply: the network alert", test::Reply::dropped(), "请检查您的网络或稍后重试", std::nullopt},
        {"a reply that is not JSON", test::Reply::text("<html>busy</html>"), std::nullopt, std::nullopt},
        {"a reply that is not a dictionary", test::Reply::json(Json::array({1, 2})), std::nullopt, std::nullopt},
        {"an empty list: the header alone", test::Reply::envelope(1, "", rows({})), std::nullopt, none},
        {"no data", test::Reply::envelope(1, ""), std::nullopt, none},
        {"data.data not a list", test::Reply::envelope(1, "", Json{{"data", "none"}}), std::nullopt, none},
        {"data.data a dictionary", test::Reply::envelope(1, "", Json{{"data", {{"uid", "1"}}}}), std::nullopt, none},
        {"rows that are not dictionaries show blanks",
         test::Reply::envelope(1, "", rows({"10001", nullptr, {{"uid", "10004"}, {"content", "3"}, {"rank", 4}}})),
         std::nullopt, std::vector<std::vector<std::string>>{{"", "", ""}, {"", "", ""}, {"10004", "3", "第4名"}}},
    };
    for (const auto& kind : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.screen) + ": " + c.name);
            h->server().script("Rank/index", c.reply);
            auto table = open(kind);
            ASSERT_TRUE(screen);
            auto alert = h->topAlert();
            EXPECT_EQ(alert ? std::optional(alert->message) : std::nullopt, c.alert);
            while (h->topAlert()) h->tapAlertButton(0);
            EXPECT_EQ(table != nullptr, c.rows.has_value()) << h->screenText();
            EXPECT_EQ(h->shows("Tobrin号"), c.rows.has_value());
            if (table && c.rows) {
                ASSERT_EQ(table->numberOfRowsInSection(0), static_cast<int>(c.rows->size()));
                for (size_t i = 0; i < c.rows->size(); ++i) EXPECT_EQ(rowTexts(table, static_cast<int>(i)), (*c.rows)[i]);
            }
            // With or without a table, the screen keeps its back button and the tab bar stays hidden.
            EXPECT_FALSE(h->bottomBarVisible());
            h->tap("返回");
            h->advance(1);
            EXPECT_TRUE(h->bottomBarVisible());
        }
    }
}

// An ended session: the request layer shows info and opens the login screen over the ranking,
// which builds no table.
TEST_F(Rankings, EndedSession) {
    h->server().script("Rank/index", test::Reply::envelope(700, "您还没有登录或登录已失效，请重新登录"));
    h->open(kKinds[0].screen);
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<LoginViewController>()) << h->screenText();
    auto stack = h->stack(0);
    ASSERT_EQ(stack.size(), 3u);
    auto ranking = std::dynamic_pointer_cast<RichListViewController>(stack[1]);
    ASSERT_TRUE(ranking);
    EXPECT_FALSE(ranking->Rich_tableView());
    auto alert = h->topAlert();
    EXPECT_TRUE(alert && alert->message == "您还没有登录或登录已失效，请重新登录");
}

}  // namespace

// The three record lists (payout requests, points ledger, invited users) against the fake server:
// what each page shows, the request bodies, the "加载更多" footer, and what failures leave behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/RecordListViewController.h"
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "support/table_text.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/activity_indicator.h"
#include "ui/input.h"

namespace {

using Json = nlohmann::ordered_json;

// A ledger entry as the server sends it.
Json entry(int id, const char* coin = "+10", double addtime = 1700000000) {
    return Json{{"id", std::to_string(id)}, {"coin", coin}, {"content", "记录" + std::to_string(id)}, {"addtime", addtime}};
}

Json entries(int first, int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(entry(first + i));
    return list;
}

test::Reply page(const Json& rows, Json total) { return test::Reply::envelope(1, "", {{"data", rows}, {"total", total}}); }

class RecordLists : public test::AppTest {
protected:
    void SetUp() override {
        // Dates show in the users' zone, UTC+8.
        const char* old = std::getenv("TZ");
        savedTz_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
        start();
    }
    void TearDown() override {
        h.reset();
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::shared_ptr<RecordListViewController> openList(const std::string& className) {
        auto screen = std::dynamic_pointer_cast<RecordListViewController>(h->open(className));
        EXPECT_TRUE(screen) << className;
        return screen;
    }
    std::shared_ptr<RecordListViewController> list() const { return h->topScreenAs<RecordListViewController>(); }

    std::vector<std::string> rows() const {
        auto screen = list();
        return screen ? test::rowTexts(*screen->tableView()) : std::vector<std::string>{};
    }
    std::string footer() const {
        auto r = rows();
        return r.empty() ? "<no rows>" : r.back();
    }
    // The last row, scrolled into view as a person would, then tapped.
    void tapFooter() {
        auto table = list()->tableView();
        table->setContentOffset(table->maximumOffset());
        auto cell = table->cellForRowAtIndexPath({0, table->numberOfRowsInSection(0) - 1});
        ASSERT_TRUE(cell);
        h->tap(cell);
    }
    bool spinnerShows() const {
        for (auto& s : h->findType<ui::ActivityIndicatorView>())
            if (s->isAnimating() && s->window()) return true;
        return false;
    }
    std::vector<std::string> bodies(const std::string& endpoint) const {
        std::vector<std::string> out;
        for (auto& r : h->server().requestsTo(endpoint)) out.push_back(r.body);
        return out;
    }

    std::optional<std::string> savedTz_;
};

// Each list: its title, its column header, its back button, its endpoint and page size, and the
// values of a row where its columns put them.
TEST_F(RecordLists, EachListShowsItsColumnsAndRows) {
    struct Case {
        const char* className;
        const char* title;
        const char* endpoint;
        const char* body;
        std::vector<std::string> columns;
        Json row;
        const char* shown;
    };
    const Case cases[] = {
        {"MoneyRecordViewController", "兑换记录", "Pay/log", "n=1&perPage=5&ajax=1",
         {"申请码", "金额", "申请时间"},
         {{"id", "7"}, {"amount", "2个Q币"}, {"addtime", 0}, {"content22", "兑换2个Q币到QQ 12345，消耗200积分，处理中"}},
         "7 | 2个Q币 | 1970-01-01 08:00 | 兑换2个Q币到QQ 12345，消耗200积分，处理中"},
        {"ScoreDetailViewController", "积分明细", "Coinlog/index", "n=1&perPage=20&ajax=1",
         {"交易码", "积分", "交易时间"},
         {{"id", "31"}, {"coin", "-20"}, {"addtime", "1700000000"}, {"content", "幸运抽奖消耗"}},
         "31 | -20 | 2023-11-15 06:13 | 幸运抽奖消耗"},
        {"ApplyDetailViewController", "推广明细", "Invite/user", "n=1&perPage=20&ajax=1",
         {"Tobrin号", "手机", "积分", "注册时间"},
         {{"id", "100002"}, {"nickname", "138****0001"}, {"coin", "10"}, {"addtime", 1700000060}},
         "100002 | 138****0001 | 10 | 2023-11-15 06:14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        h->server().clearRequests();
        h->server().script(c.endpoint, page(Json::array({c.row}), 1));
        auto screen = openList(c.className);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->title(), c.title);
        for (const auto& column : c.columns) EXPECT_TRUE(h->shows(column)) << column;
        EXPECT_EQ(rows(), (std::vector<std::string>{c.shown, "已加载全部"}));
        EXPECT_EQ(bodies(c.endpoint), std::vector<std::string>{c.body});
        EXPECT_FALSE(spinnerShows());
        // The back button only pops.
        h->tap("返回");
        h->advance(1);
        EXPECT_NE(h->topScreen(), screen);
    }
}

// "加载更多" while pages requested so far, counted at full size, fall short of `total`; each
// request moves `n` on, and the next page is appended.
TEST_F(RecordLists, PagesFollowTheTotal) {
    struct Case {
        const char* name;
        std::vector<std::pair<Json, Json>> pages;  // rows and total of each reply, in order
        std::vector<int> rowsAfter;                // record rows shown after each page
        std::vector<const char*> footerAfter;
    };
    const Case cases[] = {
        {"total 5: one full page", {{entries(1, 5), 5}}, {5}, {"已加载全部"}},
        {"total 6: a second page", {{entries(1, 5), 6}, {entries(6, 1), 6}}, {5, 6}, {"加载更多", "已加载全部"}},
        {"total as text", {{entries(1, 5), "11"}, {entries(6, 5), "11"}, {entries(11, 1), "11"}}, {5, 10, 11},
         {"加载更多", "加载更多", "已加载全部"}},
        {"a total the pages never reach", {{entries(1, 2), 12}, {Json::array(), 12}, {Json::array(), 12}}, {2, 2, 2},
         {"加载更多", "加载更多", "已加载全部"}},
        {"an empty record set", {{Json::array(), 0}}, {0}, {"已加载全部"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->server().clearRequests();
        for (const auto& [rowsJson, total] : c.pages) h->server().scriptOnce("Pay/log", page(rowsJson, total));
        ASSERT_TRUE(openList("MoneyRecordViewController"));
        std::vector<std::string> expectedBodies;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            if (i > 0) tapFooter();
            expectedBodies.push_back("n=" + std::to_string(i + 1) + "&perPage=5&ajax=1");
            auto shown = rows();
            EXPECT_EQ(shown.size(), static_cast<size_t>(c.rowsAfter[i] + 1)) << "page " << i + 1;
            EXPECT_EQ(footer(), c.footerAfter[i]) << "page " << i + 1;
            EXPECT_FALSE(spinnerShows());
        }
        // The rows in the order the server sent them, pages one after the other.
        auto shown = rows();
        ASSERT_EQ(shown.size(), static_cast<size_t>(c.rowsAfter.back() + 1)) << "record rows and the footer";
        for (int r = 0; r < c.rowsAfter.back(); ++r) {
            const std::string id = std::to_string(r + 1) + " | ";
            EXPECT_EQ(shown[static_cast<size_t>(r)].substr(0, id.size()), id);
            EXPECT_EQ(shown[static_cast<size_t>(r)].find("加载"), std::string::npos) << "a record row shows the footer";
        }
        // "已加载全部" asks for nothing more.
        tapFooter();
        EXPECT_EQ(bodies("Pay/log"), expectedBodies);
        h->tap("返回");
        h->advance(1);
    }
}

// Replies that are not a page leave the rows as they were and never read "已加载全部": the footer
// offers "加载更多" again, and its tap asks for the same page once more, first page or next.
TEST_F(RecordLists, AFailedPageIsOfferedAgain) {
    struct Case {
        const char* name;
        test::Reply reply;
        bool networkOff;
        const char* alert;  // nullptr: none
    };
    const Case cases[] = {
        {"status 0 with info", test::Reply::envelope(0, "请先登录"), false, "请先登录"},
        {"status 1 without data", test::Reply::envelope(1, "", nullptr), false, nullptr},
        {"data is a list", test::Reply::envelope(1, "", Json::array()), false, nullptr},
        {"data.data is not a list", test::Reply::envelope(1, "", {{"data", {{"id", "1"}}}, {"total", 9}}), false, nullptr},
        {"a reply that is not JSON", test::Reply::text("<html>oops</html>"), false, nullptr},
        {"a failed connection", test::Reply::dropped(), false, "请检查您的网络或稍后重试"},
        {"no network", test::Reply::json(nullptr), true, nullptr},
    };
    const std::string first = "n=1&perPage=20&ajax=1", second = "n=2&perPage=20&ajax=1";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As the first page: one footer row that offers the first page again.
        h->server().clearRequests();
        // (With the network off the request never goes: nothing is scripted for it.)
        if (c.networkOff) sys::Settings::shared().set("network", "off");
        else h->server().scriptOnce("Coinlog/index", c.reply);
        ASSERT_TRUE(openList("ScoreDetailViewController"));
        EXPECT_EQ(rows(), std::vector<std::string>{"加载更多"});
        EXPECT_FALSE(spinnerShows());
        auto alert = h->topAlert();
        EXPECT_EQ(alert ? alert->message : "<none>", c.alert ? c.alert : "<none>");
        while (h->topAlert()) h->tapAlertButton(0);
        sys::Settings::shared().set("network", "on");
        h->server().scriptOnce("Coinlog/index", page(entries(1, 20), 50));
        tapFooter();
        EXPECT_EQ(rows().size(), 21u);
        EXPECT_EQ(footer(), "加载更多");
        EXPECT_FALSE(spinnerShows());
        EXPECT_EQ(bodies("Coinlog/index"),
                  c.networkOff ? std::vector<std::string>{first} : (std::vector<std::string>{first, first}));
        h->tap("返回");
        h->advance(1);

        // As the next page: the rows stay, the footer offers page 2 again, and page 2 it asks for.
        h->server().clearRequests();
        h->server().scriptOnce("Coinlog/index", page(entries(1, 20), 50));
        ASSERT_TRUE(openList("ScoreDetailViewController"));
        ASSERT_EQ(footer(), "加载更多");
        if (c.networkOff) sys::Settings::shared().set("network", "off");
        else h->server().scriptOnce("Coinlog/index", c.reply);
        tapFooter();
        EXPECT_EQ(rows().size(), 21u);
        EXPECT_EQ(footer(), "加载更多");
        EXPECT_FALSE(spinnerShows());
        alert = h->topAlert();
        EXPECT_EQ(alert ? alert->message : "<none>", c.alert ? c.alert : "<none>");
        while (h->topAlert()) h->tapAlertButton(0);
        sys::Settings::shared().set("network", "on");
        h->server().scriptOnce("Coinlog/index", page(entries(21, 20), 50));
        tapFooter();
        EXPECT_EQ(rows().size(), 41u);
        EXPECT_EQ(footer(), "加载更多");
        EXPECT_EQ(bodies("Coinlog/index"), c.networkOff ? (std::vector<std::string>{first, second})
                                                        : (std::vector<std::string>{first, second, second}));
        h->tap("返回");
        h->advance(1);
    }
}

// A failed page is offered for as long as it fails; a good page afterwards still ends the list
// by the total, and "已加载全部" then asks for nothing.
TEST_F(RecordLists, AFailedPageIsOfferedUntilItComes) {
    h->server().scriptOnce("Pay/log", page(entries(1, 5), 7));
    h->server().scriptOnce("Pay/log", test::Reply::dropped());
    h->server().scriptOnce("Pay/log", test::Reply::envelope(0, "服务器忙"));
    h->server().scriptOnce("Pay/log", page(entries(6, 2), 7));
    ASSERT_TRUE(openList("MoneyRecordViewController"));
    ASSERT_EQ(footer(), "加载更多");
    for (const char* alert : {"请检查您的网络或稍后重试", "服务器忙"}) {
        tapFooter();
        EXPECT_EQ(rows().size(), 6u);
        EXPECT_EQ(footer(), "加载更多");
        auto shown = h->topAlert();
        EXPECT_EQ(shown ? shown->message : "<none>", alert);
        while (h->topAlert()) h->tapAlertButton(0);
    }
    tapFooter();
    EXPECT_EQ(rows().size(), 8u);
    EXPECT_EQ(footer(), "已加载全部");
    tapFooter();
    const std::string second = "n=2&perPage=5&ajax=1";
    EXPECT_EQ(bodies("Pay/log"), (std::vector<std::string>{"n=1&perPage=5&ajax=1", second, second, second}));
}

// A row shows what it holds and blanks for the rest; a row that is no dictionary shows blanks.
TEST_F(RecordLists, RowsShowWhatTheyHold) {
    Json records = Json::array({
        Json{{"id", 5}, {"coin", 20}, {"addtime", 0}, {"content", "数字也照样显示"}},
        Json{{"id", "6"}},
        "not a row",
        Json::array({1, 2}),
        Json{{"id", "9"}, {"coin", "+1"}, {"addtime", "86400"}, {"content", nullptr}},
    });
    h->server().script("Coinlog/index", page(records, 5));
    ASSERT_TRUE(openList("ScoreDetailViewController"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"5 | 20 | 1970-01-01 08:00 | 数字也照样显示", "6", "", "",
                                                "9 | +1 | 1970-01-02 08:00", "已加载全部"}));
    // A record row takes no tap and shows no highlight.
    h->server().clearRequests();
    auto cell = list()->tableView()->cellForRowAtIndexPath({0, 0});
    h->tap(cell);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_EQ(h->server().requestCount(), 0u);
    EXPECT_FALSE(h->topAlert());
}

// Taps on the footer while its page loads find nothing to do: one request, one page appended.
TEST_F(RecordLists, FooterTapsWhileAPageLoadsAreIgnored) {
    h->server().scriptOnce("Invite/user", page(entries(1, 20), 60));
    ASSERT_TRUE(openList("ApplyDetailViewController"));
    ASSERT_EQ(footer(), "加载更多");
    auto table = list()->tableView();
    table->setContentOffset(table->maximumOffset());
    auto footerCell = table->cellForRowAtIndexPath({0, 20});
    ASSERT_TRUE(footerCell);
    // While the second page is on its way, the user taps the footer again and sees the spinner.
    std::atomic<bool> tappedAgain{false}, spinnerWhileLoading{false};
    test::AppHarness* harness = h.get();
    h->server().script("Invite/user", [&, harness, footerCell](const test::RecordedRequest&) {
        sys::performOnMain([&, harness, footerCell] {
            spinnerWhileLoading = [&] {
                for (auto& s : harness->findType<ui::ActivityIndicatorView>())
                    if (s->isAnimating()) return true;
                return false;
            }();
            ui::Input::tap(footerCell);
            tappedAgain = true;
        });
        for (int i = 0; i < 500 && !tappedAgain; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return page(entries(21, 20), 60);
    });
    h->tap(footerCell);
    EXPECT_TRUE(tappedAgain);
    EXPECT_TRUE(spinnerWhileLoading);
    EXPECT_EQ(bodies("Invite/user"), (std::vector<std::string>{"n=1&perPage=20&ajax=1", "n=2&perPage=20&ajax=1"}));
    EXPECT_EQ(rows().size(), 41u);
    EXPECT_EQ(footer(), "加载更多");
    EXPECT_FALSE(spinnerShows());
}

// A first page that arrives after its screen was popped changes nothing and shows nothing.
TEST_F(RecordLists, APageForAPoppedScreenChangesNothing) {
    std::atomic<bool> arrived{false}, release{false};
    h->server().script("Pay/log", [&](const test::RecordedRequest&) {
        arrived = true;
        for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return test::Reply::envelope(0, "这条不该出现");
    });
    auto nav = h->tab(h->selectedTab());
    auto screen = std::make_shared<MoneyRecordViewController>();
    nav->pushViewController(screen, false);
    // Loading: the spinner over one footer row.
    EXPECT_TRUE(spinnerShows());
    EXPECT_EQ(rows(), std::vector<std::string>{"已加载全部"});
    for (int i = 0; i < 500 && !arrived; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(arrived);
    nav->popViewController(false);
    release = true;
    h->runUntilIdle();
    EXPECT_FALSE(h->topAlert());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

// A later page whose screen was popped while it came shows nothing either, not even a refusal.
TEST_F(RecordLists, ANextPageForAPoppedScreenShowsNothing) {
    h->server().scriptOnce("Invite/user", page(entries(1, 20), 60));
    ASSERT_TRUE(openList("ApplyDetailViewController"));
    ASSERT_EQ(footer(), "加载更多");
    auto nav = h->tab(h->selectedTab());
    std::atomic<bool> popped{false};
    h->server().script("Invite/user", [&, nav](const test::RecordedRequest&) {
        sys::performOnMain([&, nav] {
            nav->popViewController(false);
            popped = true;
        });
        for (int i = 0; i < 500 && !popped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return test::Reply::envelope(0, "这条不该出现");
    });
    tapFooter();
    ASSERT_TRUE(popped);
    h->runUntilIdle();
    EXPECT_FALSE(list());
    EXPECT_FALSE(h->topAlert()) << h->screenText();
}

// An ended session on the first page opens the login screen on the tab, without an alert.
TEST_F(RecordLists, AnEndedSessionOpensTheLoginScreen) {
    h->server().script("Invite/user", test::Reply::envelope(700, "请重新登录"));
    h->open("ApplyDetailViewController");
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<LoginViewController>()) << h->screenText();
    EXPECT_FALSE(h->topAlert());
}

}  // namespace

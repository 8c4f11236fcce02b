/*
 * Tests the earning-hub channel list against a fake server: the first page's request and how it is
 * drawn, paging by pull-up, pull-down refresh, refused pages, pulls made during a load, and lists
 * that are short or fail. Each test scripts Public/adlist through hubtest::Hub::start before
 * launch, then drives the screen by drags and taps while stepping the harness clock with advance.
 * It then reads the controller's list state, table geometry and cells. A pull's request is only
 * sent at 2 s on that clock, which is why the tests check at 1.9 or 1.99 s and again at 2 s.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "code/utility/app/AppUtility.h"
#include "hub_support.h"
#include "ui/image_view.h"

namespace {

using hubtest::adlistData;
using hubtest::entries;
using hubtest::Json;

// n of each request to the channel list, in order.
std::vector<std::string> pagesAsked(test::FakeServer& s) {
    // Requests come back in the order they were sent, so the result can be compared with an exact
    // sequence such as {"1", "2", "3"}.
    std::vector<std::string> out;
    for (auto& r : s.requestsTo("Public/adlist")) out.push_back(r.field("n"));
    return out;
}

// Mixing the gtest fixture with hubtest::Hub lets the tests call start, hub, cell, tapRow and the
// pulls directly; h exists only after start.
struct HubList : ::testing::Test, hubtest::Hub {};

TEST_F(HubList, FirstPageBodyAndRows) {
    start([](test::FakeServer& s) { s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6), 6))); });
    auto reqs = h->server().requestsTo("Public/adlist");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, "os=ios&n=1&perPage=15&ajax=1");

    auto hub = this->hub();
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->title(), "做任务赚积分");
    ASSERT_TRUE(hub->tableArray());
    // Six entries in, five kept, so the last kept entry has id 4.
    EXPECT_EQ(hub->tableArray()->size(), 5u);  // the first page's last entry is dropped
    EXPECT_EQ((*hub->tableArray())[4]["id"], 4);
    EXPECT_EQ(hub->totalCount(), 6);
    EXPECT_FALSE(hub->tableNeedLoadMore());
    EXPECT_TRUE(hub->tableNeedUpdata());
    // After the first page, curPage already names the next page to ask for.
    EXPECT_EQ(hub->curPage(), 2);

    auto table = hub->tableView();
    // The table is 460 - 90 = 370 high, while five rows give a content height of 350 (70 each), so
    // the footer sits at the frame's 370, not at the content's 350.
    EXPECT_EQ(table->frame(), (ui::Rect{0, 0, 320, 460 - 90}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->contentSize().height, 350);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cellText(r, 1002), "zaz－渠道" + std::to_string(r));
        EXPECT_EQ(cellText(r, 1003), "zaz，您的小钱包");
        EXPECT_EQ(cell(r)->reuseIdentifier(), "AppMarketViewCellIdentifier");
        EXPECT_TRUE(cell(r)->selectedBackgroundView());
    }
    EXPECT_EQ(h->findAll("zaz，您的小钱包").size(), 5u);
    EXPECT_TRUE(h->bottomBarVisible());
    // The console shows the home tab with its rows.
    EXPECT_NE(h->screenText().find("zaz－渠道4"), std::string::npos);
    // The decorations: the header above the content, the footer below the table's height.
    EXPECT_EQ(hub->refreshHeaderView()->frame().maxY(), 0);
    ASSERT_TRUE(hub->refreshFooterView());
    EXPECT_EQ(hub->refreshFooterView()->frame().y, 370);
}

// Paging as a table over (entries on the first page, adtotal, pulls at the bottom).
TEST(HubPaging, AsksForTheNextPageOnlyWhileMoreRemain) {
    struct Case {
        const char* name;
        int firstPage;
        Json adtotal;
        int pulls;
        std::vector<std::string> pages;
        size_t listSize;
        bool loadMoreAfter;
    };
    const Case cases[] = {
        {"six of six", 6, 6, 1, {"1"}, 5, false},
        {"fifteen of fifteen", 16, 15, 1, {"1"}, 15, false},
        {"forty: two more pages, then none", 16, 40, 3, {"1", "2", "3"}, 45, false},
        {"forty as text", 16, "40", 1, {"1", "2"}, 30, true},
        {"sixteen", 16, 16, 2, {"1", "2"}, 30, false},
        {"thirty: the second page is the last", 16, 30, 3, {"1", "2"}, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hubtest::Hub t;
        int first = c.firstPage;
        Json total = c.adtotal;
        // Copies of the case's values are captured because the reply runs later, for every request
        // the server receives.
        t.start([first, total](test::FakeServer& s) {
            s.script("Public/adlist", [first, total](const test::RecordedRequest& r) {
                int n = std::stoi(r.field("n"));
                // Later pages get 15 entries whose ids start at 100 * n, so they never repeat the
                // first page's ids.
                return test::Reply::envelope(1, "", adlistData(n == 1 ? entries(first) : entries(15, "other", 100 * n), total));
            });
        });
        for (int p = 0; p < c.pulls; ++p) {
            t.pullUp();
            EXPECT_TRUE(t.hub()->reloading());
            // At 1.9 s this pull's request has not gone out yet. The count is one for page 1 plus
            // one per earlier pull that asked, capped at the pages the case ever asks.
            t.h->advance(1.9);
            EXPECT_EQ(pagesAsked(t.h->server()).size(), std::min<size_t>(c.pages.size(), 1 + p));
            t.h->advance(0.1);
            EXPECT_FALSE(t.hub()->reloading());
        }
        EXPECT_EQ(pagesAsked(t.h->server()), c.pages);
        for (auto& r : t.h->server().requestsTo("Public/adlist"))
            EXPECT_EQ(r.body, "os=ios&n=" + r.field("n") + "&perPage=15&ajax=1");
        ASSERT_TRUE(t.hub()->tableArray());
        EXPECT_EQ(t.hub()->tableArray()->size(), c.listSize);
        EXPECT_EQ(t.hub()->tableNeedLoadMore(), c.loadMoreAfter);
        // Later pages change nothing on the screen: still five rows.
        EXPECT_EQ(t.hub()->tableView()->numberOfRowsInSection(0), 5);
        EXPECT_TRUE(t.hub()->refreshFooterView());
    }
}

TEST_F(HubList, RefreshDropsTheListBeforeItsRequest) {
    // These are atomics because the scripted reply runs on the server's thread while the main
    // thread waits for it.
    std::atomic<int> seen{0};
    std::atomic<bool> listDuringRequest{true};
    std::atomic<AppMarketViewController*> screen{nullptr};
    start([&](test::FakeServer& s) {
        s.script("Public/adlist", [&](const test::RecordedRequest&) {
            // The first reply serves the launch; the second is the refresh, which records whether
            // the list still existed when the request arrived and then refuses.
            if (++seen == 1) return test::Reply::envelope(1, "", adlistData(entries(6), 6));
            // The main thread waits in the request, which it made after dropping the list.
            if (auto* hub = screen.load()) listDuringRequest = hub->tableArray().has_value();
            return test::Reply::envelope(0, "刷新失败");
        });
    });
    // The first page is requested during launch, before the controller exists, so the pointer can
    // only be set now.
    screen = hub().get();
    ASSERT_TRUE(hub()->tableArray());
    pullDown();
    EXPECT_EQ(hub()->refreshHeaderView()->state(), ui::PullRefreshState::Loading);
    // While loading, the header stays visible by pushing the content down 60.
    EXPECT_EQ(hub()->tableView()->contentInset().top, 60);
    h->advance(1.99);
    EXPECT_EQ(seen, 1);
    h->advance(0.01);
    ASSERT_EQ(seen, 2);
    EXPECT_FALSE(listDuringRequest);
    EXPECT_EQ(h->server().lastRequestTo("Public/adlist").body, "os=ios&n=1&perPage=15&ajax=1");
    auto alert = h->topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, "刷新失败");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"确定"}));
    EXPECT_FALSE(hub()->tableArray());
    EXPECT_EQ(hub()->refreshHeaderView()->state(), ui::PullRefreshState::Normal);
    EXPECT_EQ(hub()->tableView()->contentInset().top, 0);
    // The rows keep the cells they had; a tap now acts as with no list (row 4: no Waps wall).
    h->tapAlertButton("确定");
    tapRow(4);
    // With a list, row 4 would pass the entry's "waps-id". The empty appId shows that no entry was
    // read.
    EXPECT_EQ(services::WapsClient::shared().lastCall("connect")->args["appId"], "");
    EXPECT_FALSE(services::WapsClient::shared().isShown());
    EXPECT_TRUE(h->bottomBarVisible());
}

// A refused next page shows its info when there is one, and nothing when there is none.
TEST(HubNextPage, RefusalShowsInfoOnlyWhenThereIsOne) {
    struct Case {
        const char* name;
        test::Reply reply;
        std::vector<std::string> alerts;
    };
    const Case cases[] = {
        {"with info", test::Reply::envelope(0, "没有更多了"), {"没有更多了"}},
        {"without info", test::Reply::json({{"status", 0}}), {}},
        {"null info", test::Reply::json({{"status", 2}, {"info", nullptr}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hubtest::Hub t;
        t.start([&c](test::FakeServer& s) {
            // The first page (16 entries, adtotal 40) is served once. Every later request, here
            // only page 2, gets the case's reply.
            s.scriptOnce("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(16), 40)));
            s.script("Public/adlist", c.reply);
        });
        ASSERT_TRUE(t.hub()->tableArray());
        t.pullUp();
        t.h->advance(2);
        EXPECT_EQ(pagesAsked(t.h->server()), (std::vector<std::string>{"1", "2"}));
        std::vector<std::string> shown;
        for (auto& a : t.h->alerts()) shown.push_back(a.message);
        EXPECT_EQ(shown, c.alerts);
        // A refused page adds nothing: the 15 entries kept from the first page remain.
        EXPECT_EQ(t.hub()->tableArray()->size(), 15u);  // unchanged
    }
}

TEST_F(HubList, APullWhileLoadingStartsNothing) {
    // The first page's adtotal of 40 leaves room for a page 2.
    start([](test::FakeServer& s) { s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6), 40))); });
    // Only the first pull starts a load. The pull-down and the second pull-up made during it ask
    // for nothing, so after 2 s only page 2 was added.
    pullUp();
    pullDown();
    pullUp();
    h->advance(2.0);
    EXPECT_EQ(pagesAsked(h->server()), (std::vector<std::string>{"1", "2"}));
}

// Lists that do not fill five rows, and first pages that fail: the rows without an entry stay bare.
TEST(HubShortLists, RowsReadOnlyTheEntriesTheListHolds) {
    struct Case {
        const char* name;
        std::function<test::Reply()> reply;
        std::string network = "on";
        std::optional<size_t> listSize = std::nullopt;
        std::string alert = "";
    };
    // As with full pages, the last entry is dropped (five keep four). An empty or absent adlist
    // still yields an empty list. Missing data, a refusal, non-JSON text or no network leaves no
    // list at all.
    const Case cases[] = {
        {"five entries keep four", [] { return test::Reply::envelope(1, "", adlistData(entries(5), 5)); }, "on", 4},
        {"three entries keep two", [] { return test::Reply::envelope(1, "", adlistData(entries(3), 3)); }, "on", 2},
        {"empty adlist", [] { return test::Reply::envelope(1, "", adlistData(Json::array(), 0)); }, "on", 0},
        {"absent adlist", [] { return test::Reply::envelope(1, "", Json{{"adtotal", 3}}); }, "on", 0},
        {"status 1 without data", [] { return test::Reply::envelope(1, "", nullptr); }, "on", std::nullopt},
        {"failed first page", [] { return test::Reply::envelope(0, "服务器忙"); }, "on", std::nullopt, "服务器忙"},
        {"failed first page without info", [] { return test::Reply::json({{"status", 0}}); }, "on", std::nullopt},
        {"not JSON", [] { return test::Reply::text("<html>oops</html>"); }, "on", std::nullopt},
        {"no network", [] { return test::Reply::envelope(1, "", adlistData(entries(6), 6)); }, "off", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hubtest::Hub t;
        test::HarnessOptions o;
        o.network = c.network;
        auto reply = c.reply;
        // Options go to start, which still forces launch off and adds the o2omobi settings before
        // launching.
        t.start([reply](test::FakeServer& s) { s.script("Public/adlist", reply()); }, o);
        auto hub = t.hub();
        ASSERT_TRUE(hub);
        EXPECT_EQ(hub->tableArray().has_value(), c.listSize.has_value());
        if (c.listSize) {
            EXPECT_EQ(hub->tableArray()->size(), *c.listSize);
        }
        EXPECT_EQ(t.h->server().requestCountTo("Public/adlist"), c.network == "off" ? 0u : 1u);
        auto alerts = t.h->alerts();
        if (c.alert.empty()) {
            // The hub's alerts have an empty title. Any alert shown here must have a title, so it
            // belongs to something else, such as the update check's network alert.
            for (auto& a : alerts) EXPECT_NE(a.title, "") << a.message;  // no alert of the hub's
        } else {
            ASSERT_FALSE(alerts.empty());
            EXPECT_EQ(alerts.back().message, c.alert);
        }
        // Only the first min(listSize, 5) rows get an entry; the rest stay bare.
        size_t filled = c.listSize ? std::min<size_t>(*c.listSize, 5) : 0;
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE(r);
            auto cell = t.cell(r);
            ASSERT_TRUE(cell);
            bool full = static_cast<size_t>(r) < filled;
            EXPECT_EQ(t.cellText(r, 1002), full ? "zaz－渠道" + std::to_string(r) : "");
            EXPECT_EQ(t.cellText(r, 1003), full ? "zaz，您的小钱包" : "");
            auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(1001));
            ASSERT_TRUE(icon);
            // The icon is only expected when the bundled image exists, so a missing asset does not
            // fail the test.
            EXPECT_EQ(icon->image() != nullptr, full && AppUtility::getLocalImage("Icon@2x") != nullptr);
            EXPECT_EQ(cell->selectedBackgroundView() != nullptr, full);
            // A bare row shows only its background and the disclosure indicator.
            EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
            auto bg = std::dynamic_pointer_cast<ui::ImageView>(cell->backgroundView());
            ASSERT_TRUE(bg);
            EXPECT_EQ(bg->image() != nullptr, AppUtility::getLocalImage("home_list_bg") != nullptr);
        }
        // Every row can be tapped without a list entry.
        ui::AlertView::dismissAll();
        // After each tap, every offer wall the tap may have opened is closed, alerts are dismissed
        // and pending work runs, so the next tap starts from the list screen.
        for (int r = 0; r < 5; ++r) {
            t.tapRow(r);
            for (auto* c2 : std::initializer_list<services::OfferWallClient*>{
                     &services::O2OmobiClient::shared(), &services::YouMiClient::shared(),
                     &services::DianRuClient::shared(), &services::AdwoClient::shared(),
                     &services::WapsClient::shared()})
                c2->close();
            ui::AlertView::dismissAll();
            t.h->runUntilIdle();
        }
        EXPECT_TRUE(t.h->bottomBarVisible());
    }
}

}  // namespace

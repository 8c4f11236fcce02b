/*
 * Drives the pull-to-refresh header and footer through a real table with simulated drags. The
 * tests check where each one arms, when it triggers its delegate, how it holds the list open while
 * loading, and how it springs back once told loading finished. Hub stands in for the owning
 * screen: it is the table's data source and delegate, forwards scroll and end-drag events to both
 * decorations, and, as their delegate, records each trigger's position (0 for the header, 1 for
 * the footer here) and reports loading. PullFixture pins the clock and time zone so date labels
 * and timed animations repeat exactly, and settle() lets pending run-loop work finish.
 */
#include "ui/pull_refresh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "sys/clock.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "sys/user_defaults.h"
#include "ui/table_view.h"

namespace {

using ui::PullRefreshState;
using ui::Rect;

// A list screen in miniature: five rows of 70 in a 370-high table, the scroll events passed to
// the header and footer, loading until told otherwise.
struct Hub : ui::TableViewDataSource, ui::TableViewDelegate, ui::PullRefreshDelegate {
    std::shared_ptr<ui::PullRefreshHeaderView> header;
    std::shared_ptr<ui::PullRefreshFooterView> footer;
    bool loading = false;
    std::vector<int> triggered;
    double lastUpdated = 1'700'000'000;
    int rows = 5;

    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return rows; }
    // Reuses the cell the table already shows at this path, or else a blank one, so a reload keeps
    // existing cells.
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& t, ui::IndexPath ip) override {
        auto c = t.cellForRowAtIndexPath(ip);
        return c ? c : std::make_shared<ui::TableViewCell>();
    }
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 70; }
    // The decorations learn of the pull only through these forwarded events; without them neither
    // would arm.
    void scrollViewDidScroll(ui::ScrollView& sv) override {
        if (header) header->refreshScrollViewDidScroll(sv);
        if (footer) footer->refreshScrollViewDidScroll(sv);
    }
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& sv, bool) override {
        if (header) header->refreshScrollViewDidEndDragging(sv);
        if (footer) footer->refreshScrollViewDidEndDragging(sv);
    }
    void refreshViewDidTriggerRefresh(ui::PullRefreshView&, int position) override {
        loading = true;
        triggered.push_back(position);
    }
    // Answering true makes the header refuse to trigger, as HeaderNotTriggeredWhileTheOwnerLoads
    // expects.
    bool refreshViewDataSourceIsLoading(ui::PullRefreshView&) override { return loading; }
    std::optional<double> refreshViewDataSourceLastUpdated(ui::PullRefreshView&) override { return lastUpdated; }
};

struct PullFixture : ::testing::Test {
    std::shared_ptr<sys::ManualClock> clock = std::make_shared<sys::ManualClock>();
    std::filesystem::path dir;
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();
    std::shared_ptr<ui::TableView> table;

    void SetUp() override {
        // UTC plus the manual clock make the last-updated text depend only on the timestamp given.
        setenv("TZ", "UTC", 1);
        tzset();
        sys::Clock::install(clock);
        dir = std::filesystem::temp_directory_path() / ("pull_refresh_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        sys::Settings::shared().set("data_dir", dir.string());
        // The store is reloaded after data_dir points at the fresh folder, then reset, so
        // last-updated times stored by earlier runs don't leak in.
        sys::UserDefaults::standard().reload();
        sys::UserDefaults::standard().resetForTests();

        table = std::make_shared<ui::TableView>(Rect{0, 0, 320, 370});
        table->setDataSource(hub);
        table->setDelegate(hub);
        table->reloadData();
        // The header sits one table height above the content, wholly above offset 0, so it shows
        // only when the content is pulled down.
        hub->header = std::make_shared<ui::PullRefreshHeaderView>(Rect{0, -370, 320, 370});
        hub->header->setDelegate(hub);
        table->addSubview(hub->header);
        // The footer starts at the content's end, or at the table's bottom when the content is
        // shorter: 5 × 70 = 350 < 370, so y = 370.
        double y = std::max(table->contentSize().height, table->frame().height);
        hub->footer = std::make_shared<ui::PullRefreshFooterView>(Rect{0, y, 320, 370});
        hub->footer->setDelegate(hub);
        table->addSubview(hub->footer);
    }
    void TearDown() override {
        sys::UserDefaults::standard().resetForTests();
        sys::Settings::shared().unset("data_dir");
        sys::Clock::install(nullptr);
        std::filesystem::remove_all(dir);
    }
    void settle() {
        // Advancing one second before draining lets timed animations and delayed calls come due,
        // so later inset and offset checks see final values.
        clock->advanceSeconds(1);
        sys::RunLoop::current().drain();
    }
    // The finger moves the content by dy (positive pulls the content down).
    void drag(double dy, bool release = true) {
        table->dragBegin();
        table->dragMove(0, dy);
        if (release) table->dragEnd();
    }
};

TEST_F(PullFixture, HeaderTriggersAtSixtyFivePointsAndHoldsSixty) {
    auto status = hub->header->statusLabel();
    EXPECT_EQ(status->text(), "下拉进行刷新...");

    struct Case {
        double pull;
        bool triggers;
    };
    // The trigger count is cumulative across cases, so 30 and 64 must leave it empty and 65 alone
    // adds the one entry; the threshold is reached at exactly 65.
    for (auto c : std::vector<Case>{{30, false}, {64, false}, {65, true}}) {
        SCOPED_TRACE(c.pull);
        drag(c.pull, false);
        // Before release, the status switches to the armed text only once the pull reaches the
        // threshold.
        EXPECT_EQ(status->text(), c.triggers ? "松手进行刷新..." : "下拉进行刷新...");
        table->dragEnd();
        settle();
        EXPECT_EQ(hub->triggered.size(), c.triggers ? 1u : 0u);
    }
    EXPECT_EQ(hub->triggered, (std::vector<int>{0}));
    EXPECT_EQ(hub->header->state(), PullRefreshState::Loading);
    EXPECT_EQ(status->text(), "正在努力加载...");
    EXPECT_TRUE(hub->header->activityView()->isAnimating());
    // While loading, the header holds 60 points of top inset, a little less than the 65 that
    // trigger.
    EXPECT_EQ(table->contentInset().top, 60);
    EXPECT_EQ(table->contentOffset().y, -60);  // the list rests open over the header

    // A pull while loading starts nothing more.
    drag(100);
    settle();
    EXPECT_EQ(hub->triggered.size(), 1u);

    // Loading is cleared before the finish call, so the data source no longer reports it when the
    // header resets.
    hub->loading = false;
    hub->header->refreshScrollViewDataSourceDidFinishedLoading(*table);
    settle();
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(hub->header->state(), PullRefreshState::Normal);
    EXPECT_EQ(status->text(), "下拉进行刷新...");
    EXPECT_FALSE(hub->header->activityView()->isAnimating());
}

TEST_F(PullFixture, HeaderNotTriggeredWhileTheOwnerLoads) {
    hub->loading = true;
    // 80 is past the threshold, yet nothing triggers and no inset is added, because the owner
    // reports loading.
    drag(80);
    EXPECT_TRUE(hub->triggered.empty());
    EXPECT_EQ(hub->header->state(), PullRefreshState::Normal);
    EXPECT_EQ(table->contentInset().top, 0);
}

TEST_F(PullFixture, FooterTriggersPastSixtyFivePointsBeyondTheEnd) {
    // Content 350 in a 370-high table: the end is the table's own height.
    EXPECT_EQ(hub->footer->frame().y, 370);
    auto status = hub->footer->statusLabel();
    EXPECT_EQ(status->text(), "上提显示更多...");
    // Exactly 65 past the end is not enough for the footer, unlike the header, which triggers at
    // 65; 66 is.
    drag(-65);
    settle();
    EXPECT_TRUE(hub->triggered.empty());
    drag(-66, false);
    EXPECT_EQ(status->text(), "松手进行加载...");
    table->dragEnd();
    EXPECT_EQ(hub->triggered, (std::vector<int>{1}));
    EXPECT_EQ(status->text(), "正在努力加载");
    // The footer's 65-point loading inset is already in place after dragEnd, before any settle.
    EXPECT_EQ(table->contentInset().bottom, 65);
    settle();
    hub->footer->refreshScrollViewDataSourceDidFinishedLoading(*table);
    settle();
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(status->text(), "上提显示更多...");
}

TEST_F(PullFixture, FooterMeasuresFromTheContentWhenItIsTaller) {
    hub->rows = 10;  // 700 of content
    table->reloadData();
    // The footer is placed by hand at the new content end of 10 × 70 = 700.
    hub->footer->setFrame({0, 700, 320, 370});
    // The largest offset is 700 − 370 = 330, so −390 is 60 past the end and −400 is 70 past; only
    // the second exceeds the threshold.
    drag(-(700 - 370) - 60);  // 60 past the end
    settle();
    EXPECT_TRUE(hub->triggered.empty());
    drag(-(700 - 370) - 70);
    EXPECT_EQ(hub->triggered, (std::vector<int>{1}));
}

TEST_F(PullFixture, LastUpdatedLineShowsTheDateAndKeepsIt) {
    // 1'384'510'380 − 1'384'473'600 = 36'780 s = 10 h 13 min past the midnight used below, hence
    // 10:13 in the morning form.
    hub->lastUpdated = 1'384'510'380;  // 2013-11-15 10:13 UTC
    hub->header->refreshLastUpdatedDate();
    EXPECT_EQ(hub->header->lastUpdatedLabel()->text(), "最后更新时间: 13-11-15 上午10:13");
    EXPECT_EQ(sys::UserDefaults::standard().doubleForKey(hub->header->lastUpdatedKey()), 1'384'510'380);

    struct Case {
        double t;
        const char* text;
    };
    for (auto c : std::vector<Case>{{1'384'473'600, "最后更新时间: 13-11-15 上午12:00"},
                                    {1'384'516'800 + 3660, "最后更新时间: 13-11-15 下午1:01"}}) {
        hub->lastUpdated = c.t;
        hub->footer->refreshLastUpdatedDate();
        EXPECT_EQ(hub->footer->lastUpdatedLabel()->text(), c.text);
    }
    // Header and footer store under different keys, so each keeps its own last-updated time.
    EXPECT_NE(hub->header->lastUpdatedKey(), hub->footer->lastUpdatedKey());
    EXPECT_EQ(sys::UserDefaults::standard().doubleForKey(hub->footer->lastUpdatedKey()), 1'384'516'800 + 3660);
    // The header's own key is untouched by the footer.
    EXPECT_EQ(sys::UserDefaults::standard().doubleForKey(hub->header->lastUpdatedKey()), 1'384'510'380);
}

TEST_F(PullFixture, DecorationsWithoutADelegateStayAtRest) {
    // With an empty delegate there is no trigger, no loading check and no date, so the state stays
    // Normal and the label stays empty.
    hub->header->setDelegate({});
    drag(100);
    settle();
    EXPECT_EQ(hub->header->state(), PullRefreshState::Normal);
    hub->header->refreshLastUpdatedDate();
    EXPECT_EQ(hub->header->lastUpdatedLabel()->text(), "");
}

}  // namespace

// The wealth and promotion hubs, reached as a developer reaches them: each row opens its screen
// with the bottom bar left as it was; "返回" shows the bar.
#include "code/content/PersonMsg/promotionCernter/ApplyCenterViewController.h"
#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"
#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"
#include "code/content/PersonMsg/wealthCenter/wealthCenterViewController.h"
#include "redeem_fixture.h"
#include "support/table_text.h"

namespace {

using redeemtest::RedeemTest;

class Hubs : public RedeemTest {
protected:
    // The hub pushed on the current tab, once its push is done.
    std::shared_ptr<HubViewController> openHub(const std::string& className) {
        h->open(className);
        h->advance(1);
        auto hub = h->topScreenAs<HubViewController>();
        EXPECT_TRUE(hub) << h->screenText();
        return hub;
    }
};

// Each hub's title, rows and look; each row pushes a new screen of its kind and leaves the bar as
// it was; the highlight goes 0.1 s after the tap.
TEST_F(Hubs, EachRowOpensItsScreen) {
    using Check = std::function<bool(const std::shared_ptr<ui::ViewController>&)>;
    struct Row {
        const char* name;
        Check opened;
    };
    struct Case {
        const char* className;
        const char* title;
        std::vector<int> rowsPerSection;
        bool white;
        std::vector<Row> rows;
    };
    auto is = [](auto* type) -> Check {
        using T = std::remove_pointer_t<decltype(type)>;
        return [](const std::shared_ptr<ui::ViewController>& s) { return std::dynamic_pointer_cast<T>(s) != nullptr; };
    };
    const Case cases[] = {
        {"wealthCenterViewController", "财富中心", {1, 1}, false,
         {{"我要申请", is(static_cast<applyMoneyViewController*>(nullptr))},
          {"申请记录", is(static_cast<MoneyRecordViewController*>(nullptr))}}},
        {"ApplyCenterViewController", "推广中心", {2}, true,
         {{"积分明细", is(static_cast<ScoreDetailViewController*>(nullptr))},
          {"推广明细", is(static_cast<ApplyDetailViewController*>(nullptr))}}},
    };
    for (const auto& c : cases) {
        for (bool barShown : {true, false}) {
            SCOPED_TRACE(std::string(c.className) + (barShown ? ", bar shown" : ", bar hidden"));
            start(options());
            // On the More tab, which leaves the bar as it is when a screen covers it.
            h->tapTab(2);
            h->advance(1);
            if (!barShown) h->app()->hiddenBottomView();
            auto hub = openHub(c.className);
            ASSERT_EQ(h->bottomBarVisible(), barShown);
            ASSERT_TRUE(hub);
            EXPECT_EQ(hub->title(), c.title);
            auto table = hub->tableView();
            ASSERT_EQ(table->numberOfSections(), static_cast<int>(c.rowsPerSection.size()));
            for (size_t s = 0; s < c.rowsPerSection.size(); ++s)
                EXPECT_EQ(table->numberOfRowsInSection(static_cast<int>(s)), c.rowsPerSection[s]);
            std::vector<std::string> names;
            for (const auto& row : c.rows) names.push_back(row.name);
            EXPECT_EQ(test::rowTexts(*table), names);
            EXPECT_EQ(table->backgroundColor(), c.white ? ui::Color::white() : ui::Color::clear());
            if (c.white) {
                EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->backgroundColor(), ui::Color::white());
            }

            for (const auto& row : c.rows) {
                SCOPED_TRACE(row.name);
                h->tap(row.name);
                EXPECT_TRUE(table->indexPathForSelectedRow());
                h->advance(0.11);
                EXPECT_FALSE(table->indexPathForSelectedRow());
                h->advance(1);
                auto top = h->topScreen();
                EXPECT_TRUE(row.opened(top)) << h->screenText();
                EXPECT_EQ(h->bottomBarVisible(), barShown);
                h->tab(h->selectedTab())->popViewController(false);
                h->advance(1);
                ASSERT_EQ(h->topScreen(), hub);
            }

            // Back: the bar shows whatever lay beneath.
            h->tap("返回");
            h->advance(1);
            EXPECT_TRUE(h->bottomBarVisible());
            EXPECT_NE(h->topScreen(), hub);
        }
    }
}

// "我要申请" opens the payout form without a kind: no title, the QQ-coin rows, "qq" sent.
TEST_F(Hubs, TheWealthCentreOpensTheQQCoinForm) {
    ASSERT_TRUE(openHub("wealthCenterViewController"));
    h->tap("我要申请");
    h->advance(1);
    auto form = h->topScreenAs<applyMoneyViewController>();
    ASSERT_TRUE(form) << h->screenText();
    EXPECT_EQ(form->title(), "");
    EXPECT_TRUE(h->shows("请输入QQ号"));
    EXPECT_TRUE(h->shows("请选择Q币个数"));
    h->tap("提交");
    EXPECT_EQ(h->server().lastRequestTo("Pay/index").field("paytype"), "qq");
}

}  // namespace

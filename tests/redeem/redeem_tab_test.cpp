// The redeem tab: the four kinds at their frames, the line that runs across the top for ever, and
// the payout form a row opens with the bottom bar hidden until the way back.
#include <cmath>

#include "redeem_fixture.h"
#include "render/presentation.h"
#include "support/table_text.h"
#include "ui/image_view.h"
#include "ui/text.h"

namespace {

using redeemtest::RedeemTest;

using RedeemTab = RedeemTest;

// The title, the four rows with their icons (only the third rounded and scaled to fit), and the
// list's frame by system version; the bar shows.
TEST_F(RedeemTab, FourKindsWithTheirIcons) {
    struct Case {
        const char* system;
        ui::Rect table;
        bool indicators;
    };
    const Case cases[] = {{"7.0", {10, 40, 300, 460 - 88}, false}, {"6.1", {0, 40, 320, 460 - 70}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        auto o = options();
        o.systemVersion = c.system;
        start(o);
        auto tab = redeemTab();
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->title(), "积分兑换");
        EXPECT_TRUE(h->bottomBarVisible());
        auto table = tab->tableView();
        EXPECT_EQ(table->frame(), c.table);
        EXPECT_EQ(table->showsVerticalScrollIndicator(), c.indicators);
        EXPECT_EQ(test::rowTexts(*table), (std::vector<std::string>{"Q币充值", "话费充值", "支付宝充值", "财付通充值"}));
        const char* icons[] = {"QQ", "phone", "aliPay", "QQPay"};
        for (int r = 0; r < 4; ++r) {
            auto cell = table->cellForRowAtIndexPath({0, r});
            EXPECT_EQ(cell->frame().height, 60);
            auto images = test::findAll<ui::ImageView>(cell->contentView());
            ASSERT_FALSE(images.empty());
            auto icon = images.front();
            ASSERT_TRUE(icon->image()) << icons[r];
            EXPECT_EQ(icon->image()->name, icons[r]);
            EXPECT_EQ(icon->frame(), (ui::Rect{5, 10, 40, 40}));
            const bool rounded = r == 2;
            EXPECT_EQ(icon->cornerRadius(), rounded ? 8 : 0) << r;
            EXPECT_EQ(icon->clipsToBounds(), rounded) << r;
            EXPECT_EQ(icon->contentMode(), rounded ? ui::ContentMode::ScaleAspectFit : ui::ContentMode::ScaleToFill) << r;
        }
    }
}

// The line enters with its left edge at x 320 and leaves with its right edge at x 0 fifty seconds
// later, at constant speed, then starts over at once, for as long as the tab lives.
TEST_F(RedeemTab, TheLineRunsAcrossForEver) {
    auto tab = redeemTab();
    ASSERT_TRUE(tab);
    auto line = tab->line();
    ASSERT_TRUE(line);
    EXPECT_EQ(ui::utf8Length(line->text()), 783u);
    EXPECT_EQ(line->text().rfind("一分钟前5432****兑换了2个Q币，", 0), 0u);
    EXPECT_EQ(line->textColor(), ui::Color::red());
    const double width = ui::measureText(line->text(), line->font()).width;
    EXPECT_EQ(line->frame(), (ui::Rect{0, 20, width, 20}));

    const auto* fly = line->animationForKey(RedeemViewController::kLineKey);
    ASSERT_TRUE(fly);
    // The tab has been up a while: times count from the start of the next pass.
    const double passes = std::ceil((render::clockSeconds() - fly->startedAt) / RedeemViewController::kLineDuration);
    const double started = fly->startedAt + passes * RedeemViewController::kLineDuration;
    auto leftEdge = [&] { return render::presentationAt(*line, render::clockSeconds()).frame.x; };
    auto at = [&](double t) { h->advance(t - (render::clockSeconds() - started)); };
    struct Case {
        double t, left;
    };
    const Case cases[] = {
        {0, 320},
        {12.5, 320 - (320 + width) / 4},
        {25, 320 - (320 + width) / 2},
        {49.999, -width + (320 + width) * 0.001 / 50},
        {50.001, 320 - (320 + width) * 0.001 / 50},
        {50 * 1000 + 25, 320 - (320 + width) / 2},
    };
    for (const auto& c : cases) {
        at(c.t);
        EXPECT_NEAR(leftEdge(), c.left, 1e-3) << "t = " << c.t;
        EXPECT_NEAR(render::presentationAt(*line, render::clockSeconds()).frame.y, 10, 1e-9) << "t = " << c.t;
    }
}

// A tap on a kind pushes its form and hides the bar; the row shows orange until 0.1 s later; the
// form's back button shows the bar again over the tab.
TEST_F(RedeemTab, ARowOpensItsFormAndBackShowsTheBar) {
    auto tab = redeemTab();
    ASSERT_TRUE(tab);
    auto table = tab->tableView();
    h->tap("支付宝充值");
    EXPECT_FALSE(h->bottomBarVisible());
    EXPECT_TRUE(table->indexPathForSelectedRow());
    h->advance(0.05);
    EXPECT_TRUE(table->indexPathForSelectedRow()) << "still lit before 0.1 s";
    h->advance(0.06);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    h->advance(1);
    auto form = h->topScreenAs<applyMoneyViewController>();
    ASSERT_TRUE(form) << h->screenText();
    EXPECT_EQ(form->title(), "支付宝充值");
    EXPECT_EQ(form->Foottitle(), "支付宝充值");
    EXPECT_TRUE(h->shows("请输入支付宝帐号"));

    h->tap("返回");
    h->advance(1);
    EXPECT_TRUE(h->bottomBarVisible());
    EXPECT_EQ(h->topScreen(), tab);
}

}  // namespace

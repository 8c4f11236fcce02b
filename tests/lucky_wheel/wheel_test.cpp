// The lucky wheel against the fake server: the confirmation, the draw, the spin read from the
// clock, the prize under the arrow in the painted screen, and the replies that are no draw.
#include <cmath>

#include "AppDelegate.h"
#include "code/content/More/ChouJiangViewController.h"
#include "code/content/More/MoreViewController.h"
#include "more_tab/more_fixture.h"
#include "render/presentation.h"
#include "support/wheel_art.h"
#include "ui/navigation_controller.h"

namespace {

using moretest::Json;

test::Reply prize(Json lottery, int status = 1) {
    return test::Reply::envelope(status, "恭喜您抽中了积分", {{"lottery", lottery}, {"restcoin", "480"}});
}

class Wheel : public moretest::MoreTest {
protected:
    std::shared_ptr<ChouJiangViewController> openWheel() {
        h->tapTab(2);
        h->tap("幸运抽奖");
        h->advance(1);
        auto wheel = h->topScreenAs<ChouJiangViewController>();
        EXPECT_TRUE(wheel) << h->screenText();
        return wheel;
    }
    // Arrow, confirmation, "确定抽奖".
    void draw() {
        h->tap(screen()->arrow());
        ASSERT_EQ(alertText(), "系统提示|每次抽奖需要消耗20积分，确定抽奖吗？|[不抽了][确定抽奖]");
        h->tapAlertButton("确定抽奖");
    }
    // Back buttons until the More tab's root shows.
    void backToMore() {
        dismissAlerts();
        for (int i = 0; i < 3 && !h->topScreenAs<MoreViewController>(); ++i) {
            h->tap("返回");
            h->advance(1);
        }
        ASSERT_TRUE(h->topScreenAs<MoreViewController>()) << h->screenText();
    }
    std::shared_ptr<ChouJiangViewController> screen() const { return h->topScreenAs<ChouJiangViewController>(); }
    // The wheel's angle as it is painted now.
    double shownAngle() const { return render::presentationAt(*screen()->wheel(), render::clockSeconds()).rotation; }
    // The prize of the sector the arrow points at in the painted screen.
    std::optional<long long> prizeUnderArrow() const {
        ui::Rect f = screen()->wheel()->frameInWindow();
        double scale = f.width / 320;
        ui::Color c = h->paint().colorAt({f.x + f.width / 2, f.y + f.height / 2 - 130 * scale});
        auto p = wheelart::prizeOfColour(c);
        if (!p) ADD_FAILURE() << "no prize has the colour " << c.describe();
        return p;
    }
};

// Both layouts, by screen height: the wheel, the arrow, the tip and the banner, back to front.
TEST_F(Wheel, LayoutsByScreenHeight) {
    struct Case {
        bool tall;
        ui::Rect wheel, arrow;
        double tipY, bannerY;
    };
    const Case cases[] = {
        {true, {0, 0, 320, 320}, {101, 55, 120, 210}, 340, 430},
        {false, {32, 0, 256, 256}, {112.8, 44, 96, 168}, 260, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tall ? "tall" : "short");
        auto o = options();
        o.tallScreen = c.tall;
        start(o);
        auto s = openWheel();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->title(), "幸运抽奖");
        EXPECT_EQ(s->wheel()->frame(), c.wheel);
        EXPECT_EQ(s->wheel()->image()->name, "zhuanPan_yuan");
        EXPECT_EQ(s->arrow()->frame(), c.arrow);
        auto tip = std::dynamic_pointer_cast<ui::Label>(h->find(
            "友情提示：此抽奖纯属娱乐，所有积分奖励均为系统随机，每次抽奖扣除20积分，扣除积分记录和中奖积分记录将在我的积分明细显示，"
            "快来试下运气吧 ！"));
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->frame().y, c.tipY);
        // Tall enough for every line of the text.
        EXPECT_EQ(tip->frame().height, tip->sizeThatFits({300, 1e6}).height);
        EXPECT_EQ(s->banner()->superview()->frame(), (ui::Rect{10, c.bannerY, 300, 40}));
        const auto& views = s->view()->subviews();
        std::vector<ui::View*> order;
        for (auto& v : views) order.push_back(v.get());
        auto at = [&](ui::View* v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
        EXPECT_LT(at(tip.get()), at(s->banner()->superview().get()));
        EXPECT_LT(at(s->banner()->superview().get()), at(s->wheel().get()));
        EXPECT_LT(at(s->wheel().get()), at(s->arrow().get()));
        // The tab's bar turns black; the bottom bar hides.
        EXPECT_EQ(h->tab(2)->navigationBar()->backgroundColor(), ui::Color::black());
        EXPECT_FALSE(h->bottomBarVisible());
    }
}

// Each prize, with status 1 or 0: one request with no body, the "lottery" event, the wheel stopping
// on the prize's sector after 2.5 s, and then the prize alert.
TEST_F(Wheel, EachPrizeStopsOnItsSector) {
    struct Case {
        long long lottery;
        double target;  // half turns
        const char* message;
        const char* button;
        int status = 1;
    };
    const Case cases[] = {
        {10, 1 / 12.0, "您中了10积分！ ", "确定"},      {1000, 3 / 12.0, "您中了1000积分！ ", "确定"},
        {500, 7 / 12.0, "您中了500积分！ ", "确定"},    {100, 11 / 12.0, "您中了100积分！ ", "确定"},
        {50, 15 / 12.0, "您中了50积分！ ", "确定"},     {20, 19 / 12.0, "您中了20积分！ ", "确定"},
        {2000, 23 / 12.0, "您中了2000积分！ ", "确定！"},
        // Status 0 with a prize from the table is a draw like any other.
        {100, 11 / 12.0, "您中了100积分！ ", "确定", 0}, {2000, 23 / 12.0, "您中了2000积分！ ", "确定！", 0},
    };
    logIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lottery) + ", status " + std::to_string(c.status));
        h->server().clearRequests();
        services::Analytics::shared().clear();
        h->server().script("User/lottery", prize(c.lottery, c.status));
        auto s = openWheel();
        ASSERT_TRUE(s);
        draw();
        ASSERT_EQ(h->server().requestCountTo("User/lottery"), 1u);
        EXPECT_EQ(h->server().lastRequestTo("User/lottery").body, "");
        ASSERT_EQ(h->analyticsEvents().size(), 1u);
        EXPECT_EQ(h->analyticsEvents()[0].id, "lottery");
        EXPECT_EQ(h->analyticsEvents()[0].label, std::optional<std::string>("1001"));

        const double end = (static_cast<double>(static_cast<float>(c.target)) + 11) * M_PI;
        EXPECT_NEAR(shownAngle(), 0, 1e-9);
        EXPECT_FALSE(h->topAlert());
        h->advance(1.25);
        EXPECT_NEAR(shownAngle(), end / 2, 1e-6);
        EXPECT_FALSE(h->topAlert());
        h->advance(1.25);
        EXPECT_NEAR(shownAngle(), end, 1e-9);
        EXPECT_EQ(alertText(), std::string("恭喜中奖！|") + c.message + "|[" + c.button + "]");
        dismissAlerts();
        EXPECT_EQ(prizeUnderArrow(), c.lottery);
        h->tap("返回");
        h->advance(1);
    }
}

// A second draw starts where the first stopped and turns on to the next prize.
TEST_F(Wheel, TwoDrawsInARow) {
    ASSERT_TRUE(openWheel());
    h->server().scriptOnce("User/lottery", prize(20));
    h->server().scriptOnce("User/lottery", prize("500"));
    draw();
    h->advance(2.5);
    EXPECT_EQ(alertText(), "恭喜中奖！|您中了20积分！ |[确定]");
    dismissAlerts();
    draw();
    auto halfTurns = [](double target, double more) { return (static_cast<double>(static_cast<float>(target)) + more) * M_PI; };
    EXPECT_NEAR(shownAngle(), halfTurns(19 / 12.0, 1), 1e-9);
    h->advance(2.5);
    EXPECT_NEAR(shownAngle(), halfTurns(7 / 12.0, 11), 1e-9);
    EXPECT_EQ(alertText(), "恭喜中奖！|您中了500积分！ |[确定]");
    dismissAlerts();
    EXPECT_EQ(prizeUnderArrow(), 500);
}

// Replies on which the wheel does not turn: the screen's own texts for 2 and 3, the server's info
// otherwise. Any status but 2 and 3 is a draw the server has made, so it records "lottery" with
// the user id even when the prize is missing or one the wheel does not have.
TEST_F(Wheel, RepliesOnWhichTheWheelStays) {
    struct Case {
        const char* name;
        test::Reply reply;
        const char* alert;
        bool recorded;
    };
    const Case cases[] = {
        {"not enough points", test::Reply::envelope(2, "积分不足"), "提示|抽奖失败，积分不足 ！|[确定]", false},
        {"server error", test::Reply::envelope(3, "系统错误"), "提示|系统错误，请稍后再试 ！|[确定]", false},
        {"status 0 with info and no prize", test::Reply::envelope(0, "活动已结束"), "|活动已结束|[确定]", true},
        {"a prize the wheel does not have", prize(30), "|恭喜您抽中了积分|[确定]", true},
        {"a prize that is no number", prize("很多"), "|恭喜您抽中了积分|[确定]", true},
        {"status 5 with a prize it does not have", prize(0, 5), "|恭喜您抽中了积分|[确定]", true},
        {"no data, no info", test::Reply::json({{"status", 1}}), "<no alert>", true},
        {"not a dictionary", test::Reply::json(Json::array()), "<no alert>", false},
        {"ended session", test::Reply::envelope(700, "请先登录"), "|请先登录|[确定]", false},
        {"failed connection", test::Reply::dropped(), "网络错误|请检查您的网络或稍后重试|[确定]", false},
    };
    logIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!AccountController::isLogin()) logIn();
        services::Analytics::shared().clear();
        h->server().script("User/lottery", c.reply);
        auto s = openWheel();
        ASSERT_TRUE(s);
        draw();
        EXPECT_EQ(alertText(), c.alert);
        dismissAlerts();
        h->advance(3);
        EXPECT_FALSE(h->topAlert()) << alertText();
        EXPECT_EQ(s->wheel()->rotation(), 0);
        if (c.recorded) {
            ASSERT_EQ(h->analyticsEvents().size(), 1u);
            EXPECT_EQ(h->analyticsEvents()[0].id, "lottery");
            EXPECT_EQ(h->analyticsEvents()[0].label, std::optional<std::string>("1001"));
        } else {
            EXPECT_TRUE(h->analyticsEvents().empty());
        }
        backToMore();
    }
}

// "不抽了" asks nothing; the arrow takes no tap while the wheel turns.
TEST_F(Wheel, TheArrowWhileTheWheelTurns) {
    ASSERT_TRUE(openWheel());
    h->tap(screen()->arrow());
    h->tapAlertButton("不抽了");
    EXPECT_EQ(h->server().requestCountTo("User/lottery"), 0u);
    EXPECT_TRUE(h->analyticsEvents().empty());

    h->server().script("User/lottery", prize(50));
    draw();
    h->advance(1);
    h->tap(screen()->arrow());
    EXPECT_FALSE(h->topAlert()) << alertText();
    h->advance(1.5);
    EXPECT_EQ(alertText(), "恭喜中奖！|您中了50积分！ |[确定]");
    dismissAlerts();
    h->tap(screen()->arrow());
    EXPECT_EQ(alertText(), "系统提示|每次抽奖需要消耗20积分，确定抽奖吗？|[不抽了][确定抽奖]");
}

// Leaving while the wheel turns: the bar comes back and no prize is announced.
TEST_F(Wheel, ASpinThatEndsAfterTheScreenWentShowsNothing) {
    auto s = openWheel();
    ASSERT_TRUE(s);
    h->server().script("User/lottery", prize(1000));
    draw();
    h->advance(1);
    h->tap("返回");
    EXPECT_TRUE(h->bottomBarVisible());
    h->advance(3);
    EXPECT_TRUE(h->topScreenAs<MoreViewController>());
    EXPECT_FALSE(h->topAlert()) << alertText();
}

// The banner of recent winners runs from x 1000 to -1500 (its centre) over 15 s of which 10 show,
// then starts over, for as long as the screen lives.
TEST_F(Wheel, TheBannerRunsForEver) {
    auto s = openWheel();
    ASSERT_TRUE(s);
    auto label = s->banner();
    EXPECT_EQ(label->text(),
              "最新中奖：Tobrin用户774965*** 抽中了2000积分   Tobrin用户323965*** 抽中了1000积分  Tobrin用户532135*** "
              "抽中了500积分  Tobrin用户6323234*** 抽中了100积分 Tobrin用户563432*** 抽中了50积分");
    EXPECT_EQ(label->textColor(), ui::Color::red());
    auto centreX = [&] {
        ui::Rect f = render::presentationAt(*label, render::clockSeconds()).frame;
        return f.x + f.width / 2;
    };
    // The screen opened a second ago (the push), so the banner's clock runs a second ahead.
    const double opened = render::clockSeconds() - 1;
    auto expected = [&](double t) { return 1000 - 2500 * (std::fmod(t, 10) / 10) / 1.5; };
    for (double t : {1.0, 5.0, 9.99, 10.01, 1000.0 * 10 + 2.5}) {
        h->advance(t - (render::clockSeconds() - opened));
        EXPECT_NEAR(centreX(), expected(t), 1e-3) << "t = " << t;
    }
    EXPECT_NEAR(render::presentationAt(*label, render::clockSeconds()).frame.y, 2.5, 1e-9);
}

}  // namespace

// Last week's rankings from the reference server: points earned and users brought in by three
// phones, then a week later the two ranking screens.
#include <httplib.h>

#include "code/content/More/HeroViewController.h"
#include "code/content/More/RichListViewController.h"
#include "e2e/e2e_fixture.h"
#include "services/analytics.h"

namespace e2e {
namespace {

class Rankings : public EndToEnd {
protected:
    // A session cookie of the account, logged in from another phone.
    std::string sessionOf(const Credentials& c) {
        httplib::Client cli("127.0.0.1", port_);
        auto r = cli.Post("/index.php/Public/login", "username=" + c.account + "&password=" + c.password + "&ajax=1",
                          "application/x-www-form-urlencoded");
        if (!r) return {};
        std::string cookie = r->get_header_value("Set-Cookie");
        return cookie.substr(0, cookie.find(';'));
    }
    // Points the network reports for an offer the account completed.
    void earn(const Credentials& c, long long points, const std::string& txid) {
        auto reply = networkPostback("youmi", c.account, points, txid);
        EXPECT_EQ(reply.value("status", -1), 1) << reply.dump();
    }
    void setInviter(const Credentials& invitee, const Credentials& inviter) {
        auto reply = postElsewhere("User/setuserinfo", "nickname=x&fullname=&sex=%E7%94%B7&birth=&pid=" + inviter.account + "&ajax=1",
                                   sessionOf(invitee));
        EXPECT_EQ(reply.value("status", -1), 1) << reply.dump();
    }

    // Opens the ranking through its row of the More tab; its rows as shown (account, value,
    // place), or nothing when it shows no table.
    std::optional<std::vector<std::vector<std::string>>> openRanking(const char* screen) {
        const bool points = std::string(screen) == "RichListViewController";
        h->tapTab(2);
        h->advance(1);
        services::Analytics::shared().clear();
        h->tap(points ? "上周财富榜" : "上周英雄榜");
        h->advance(1);
        auto top = h->topScreenAs<WeeklyRankViewController>();
        EXPECT_TRUE(top) << h->screenText();
        EXPECT_EQ(h->analyticsIds(), std::vector<std::string>{points ? "banksSort" : "herosSort"});
        auto rich = std::dynamic_pointer_cast<RichListViewController>(top);
        auto hero = std::dynamic_pointer_cast<HeroViewController>(top);
        auto table = rich ? rich->Rich_tableView() : hero ? hero->Hero_tableView() : nullptr;
        if (!table) return std::nullopt;
        EXPECT_TRUE(h->shows("Tobrin号"));
        EXPECT_TRUE(h->shows("名次"));
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < table->numberOfRowsInSection(0); ++i) {
            auto cell = std::dynamic_pointer_cast<WeeklyRankCell>(table->cellForRowAtIndexPath({0, i}));
            if (!cell) return std::nullopt;
            rows.push_back({cell->ZhangHao_Label()->text(), cell->middleLabel()->text(), cell->MingCi_Label()->text()});
        }
        return rows;
    }
    void back() {
        h->tap("返回");
        h->advance(1);
        EXPECT_TRUE(h->bottomBarVisible());
    }
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(Rankings, LastWeeksPointsAndInvitations) {
    // Two weeks on, the server's own demo points lie behind both rankings.
    serverClock_->advance(14 * 86400);
    Credentials a = registerOnServer("13800000031");
    Credentials b = registerOnServer("13800000032");
    Credentials c = registerOnServer("13800000033");
    earn(a, 30, "t1");
    earn(b, 50, "t2");
    earn(c, 5, "t3");
    earn(a, 4, "t4");
    setInviter(b, a);  // each new invitee earns the inviter reward too
    setInviter(c, a);

    // This week counts next week: today both rankings are empty.
    for (const char* screen : {"RichListViewController", "HeroViewController"}) {
        SCOPED_TRACE(screen);
        EXPECT_EQ(openRanking(screen), Rows{});
        back();
    }

    serverClock_->advance(7 * 86400);
    const std::string pa = std::to_string(serverCoin(a.account)), pb = std::to_string(serverCoin(b.account)),
                      pc = std::to_string(serverCoin(c.account));
    EXPECT_EQ(pa, "34");
    EXPECT_EQ(openRanking("RichListViewController"),
              (Rows{{b.account, pb, "第1名"}, {a.account, pa, "第2名"}, {c.account, pc, "第3名"}}));
    EXPECT_TRUE(h->shows("周积分"));
    back();
    EXPECT_EQ(openRanking("HeroViewController"), (Rows{{a.account, "2", "第1名"}}));
    EXPECT_TRUE(h->shows("用户数"));
    back();
    EXPECT_FALSE(h->topAlert()) << alertMessage();
}

// With the server gone there is no reply: the network alert and no table.
TEST_F(Rankings, NoReply) {
    server_->stop();
    for (const char* screen : {"RichListViewController", "HeroViewController"}) {
        SCOPED_TRACE(screen);
        EXPECT_EQ(openRanking(screen), std::nullopt);
        auto alert = h->topAlert();
        EXPECT_TRUE(alert && alert->title == "网络错误" && alert->message == "请检查您的网络或稍后重试")
            << alertMessage();
        dismissAlerts();
        back();
    }
}

}  // namespace
}  // namespace e2e

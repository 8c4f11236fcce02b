// Points exchanged through the redeem tab and the payout form against the reference server: what
// it answers each request as the form builds it, and what it keeps.
#include <httplib.h>

#include <atomic>
#include <tuple>

#include "code/content/PersonMsg/wealthCenter/applyMoneyViewController.h"
#include "db.h"
#include "e2e/e2e_fixture.h"
#include "support/fake_server.h"
#include "support/payout_cases.h"
#include "sys/settings.h"

namespace e2e {
namespace {

class Payout : public EndToEnd {
protected:
    // The redeem tab's row for a kind, tapped: the form on top.
    std::shared_ptr<applyMoneyViewController> openForm(const std::string& kind) {
        h->tapTab(3);
        h->advance(1);
        h->tap(kind);
        h->advance(1);
        auto form = h->topScreenAs<applyMoneyViewController>();
        EXPECT_TRUE(form) << h->screenText();
        return form;
    }
    void backToTab() {
        h->tap("返回");
        h->advance(1);
    }
    // The requests the server keeps for an account: kind, account, holder, amount, state.
    using Stored = std::tuple<std::string, std::string, std::string, std::int64_t, std::string>;
    std::vector<Stored> storedPayouts(const std::string& account) {
        auto db = server_->store().db();
        tobrin::server::Stmt st(*db,
                                "SELECT paytype, account, holder, amount, state FROM payouts WHERE user_id = ? ORDER BY id");
        st.with(std::stoll(account));
        std::vector<Stored> out;
        while (st.step()) out.emplace_back(st.text(0), st.text(1), st.text(2), st.integer(3), st.text(4));
        return out;
    }
};

// The demo account changes 200 points into two QQ coins: the server's answer shows and the request
// is kept as pending; a wrong withdrawal password, then a request signed with another constant,
// show the server's refusals and keep nothing.
TEST_F(Payout, TheDemoAccountExchangesQQCoins) {
    auto demo = server_->store().demo_account();
    ASSERT_TRUE(demo);
    const Credentials c{demo->mobile, std::to_string(demo->account), demo->password};
    openLoginFromCentre();
    logInOnTopScreen(c);

    ASSERT_TRUE(openForm("Q币充值"));
    test::fillPayoutField(*h, "请输入QQ号", "12345678");
    test::pickPayoutEntry(*h, "数量", "2个Q币");
    EXPECT_TRUE(h->shows("2个Q币"));
    test::fillPayoutField(*h, "请输入提现密码", demo->pay_password);
    h->tap("提交");
    EXPECT_EQ(alertMessage(), test::kPayoutAccepted);
    dismissAlerts();
    EXPECT_EQ(storedPayouts(c.account), (std::vector<Stored>{{"qq", "12345678", "", 2, "pending"}}));
    const std::string spent = "兑换2个Q币到QQ 12345678，消耗200积分";
    EXPECT_EQ(lastLedgerLine(c.account), spent);

    test::fillPayoutField(*h, "请输入提现密码", demo->pay_password + "0");
    h->tap("提交");
    EXPECT_EQ(alertMessage(), "提现密码错误");
    dismissAlerts();

    sys::Settings::shared().set("pay_sign_key", std::string(26, 'f'));
    test::fillPayoutField(*h, "请输入提现密码", demo->pay_password);
    h->tap("提交");
    EXPECT_EQ(alertMessage(), "签名错误");
    dismissAlerts();
    EXPECT_EQ(storedPayouts(c.account).size(), 1u);
    EXPECT_EQ(lastLedgerLine(c.account), spent);

    backToTab();
    EXPECT_TRUE(h->bottomBarVisible());
}

// Each request as the form builds it, answered by the reference server: the accepted ones are kept
// with the amount their entry shows and the kind's type.
TEST_F(Payout, TheServerAnswersEveryKindOfRequest) {
    Credentials c = loggedInUser("13800000201");
    // A network's report credits at most 100000 points at a time.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(networkPostback("youmi", c.account, 100000, "seed-" + std::to_string(i)).value("status", 0), 1);
    const std::string password = payPassword(c.mobile);
    ASSERT_FALSE(password.empty());

    std::vector<Stored> expected;
    for (const auto& pc : test::payoutCases()) {
        SCOPED_TRACE(pc.name);
        ASSERT_TRUE(openForm(pc.kind));
        test::fillPayoutForm(*h, pc, password);
        h->tap("提交");
        EXPECT_EQ(alertMessage(), pc.serverInfo);
        dismissAlerts();
        backToTab();
        if (pc.serverInfo == std::string(test::kPayoutAccepted))
            expected.emplace_back(pc.stored.paytype, pc.stored.account, pc.stored.holder, pc.stored.amount, "pending");
    }
    EXPECT_EQ(storedPayouts(c.account), expected);
}

// The server makes the payout but its reply is lost on the way back (a proxy between the two drops
// it): the form shows the network alert, and "提交" again is answered with the first reply, with
// one payout made and its points spent once.
TEST_F(Payout, ALostReplyIsAskedForAgainWithoutPayingTwice) {
    auto demo = server_->store().demo_account();
    ASSERT_TRUE(demo);
    const Credentials c{demo->mobile, std::to_string(demo->account), demo->password};
    openLoginFromCentre();
    logInOnTopScreen(c);
    const std::int64_t coin = serverCoin(c.account);

    // Forwards the payout request (with its session cookie) to the server; the first reply is lost.
    test::FakeServer proxy;
    std::atomic<int> forwarded{0};
    proxy.script("Pay/index", [&](const test::RecordedRequest& req) {
        httplib::Client server("127.0.0.1", port_);
        httplib::Headers headers{{"Cookie", req.header("Cookie")}};
        auto r = server.Post(req.path.c_str(), headers, req.body, "application/x-www-form-urlencoded");
        if (!r) return test::Reply::text("no server", "text/plain", 502);
        return forwarded++ == 0 ? test::Reply::dropped() : test::Reply::text(r->body, r->get_header_value("Content-Type"));
    });

    ASSERT_TRUE(openForm("Q币充值"));
    test::fillPayoutField(*h, "请输入QQ号", "12345678");
    test::pickPayoutEntry(*h, "数量", "2个Q币");
    test::fillPayoutField(*h, "请输入提现密码", demo->pay_password);
    sys::Settings::shared().set("base_url", proxy.baseUrl());
    h->tap("提交");
    EXPECT_EQ(h->topAlert() ? h->topAlert()->title : "<no alert>", "网络错误");
    dismissAlerts();
    EXPECT_EQ(storedPayouts(c.account), (std::vector<Stored>{{"qq", "12345678", "", 2, "pending"}}));

    h->advance(30);
    serverClock_->advance(30);
    h->tap("提交");
    EXPECT_EQ(alertMessage(), test::kPayoutAccepted);
    dismissAlerts();
    sys::Settings::shared().set("base_url", baseUrl());
    EXPECT_EQ(forwarded.load(), 2);
    const auto requests = proxy.requestsTo("Pay/index");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, requests[0].body);
    EXPECT_EQ(storedPayouts(c.account), (std::vector<Stored>{{"qq", "12345678", "", 2, "pending"}}));
    auto db = server_->store().db();
    tobrin::server::Stmt spent(*db, "SELECT costcoin FROM users WHERE id = ?");
    spent.with(std::stoll(c.account));
    ASSERT_TRUE(spent.step());
    EXPECT_EQ(spent.integer(0), 200);
    EXPECT_EQ(serverCoin(c.account), coin);
}

}  // namespace
}  // namespace e2e

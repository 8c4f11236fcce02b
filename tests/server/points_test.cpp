// Sign-in, lucky wheel, payouts, postbacks, rankings and the version check.
#include <sqlite3.h>

#include <optional>
#include <set>

#include "crypto.h"
#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

// Seconds in a day, used to move the test clock across day and week boundaries.
constexpr std::int64_t kDay = 86400;

TEST_F(ServerTest, SignInOnceADayWithStreakBonuses) {
    Account a = new_user("13900000020");
    // Each call posts the same form with the account's cookie: status 1 credits a point, status 0
    // refuses.
    auto sign = [&] { return post("User/sign", form({{"username", "1"}}), a.cookie); };
    ASSERT_EQ(sign().status(), 1);
    EXPECT_EQ(sign().status(), 0);         // same day
    // Going by the comment's 23:59, the start time is 06:13 local, so 17 h 46 min later is a
    // minute before midnight.
    clock_->advance(17 * 3600 + 46 * 60);  // 23:59 local: still the same day
    EXPECT_EQ(sign().status(), 0);
    // Only the first sign-in paid; the refused ones credited nothing.
    EXPECT_EQ(record(a)["coin"], "1");

    // Days 2 to 7 in a row: the seventh brings 10 more.
    for (int day = 2; day <= 7; ++day) {
        // Exactly one day between sign-ins keeps the streak unbroken, so the streak equals the day
        // number.
        clock_->advance(kDay);
        Reply r = sign();
        ASSERT_EQ(r.status(), 1) << "day " << day;
        EXPECT_EQ(r.envelope["data"]["streak"], day);
    }
    // 17 = one point for each of the seven days plus the 10 bonus on day seven.
    EXPECT_EQ(record(a)["coin"], "17");

    // A missed day starts the streak again.
    clock_->advance(2 * kDay);
    Reply r = sign();
    ASSERT_EQ(r.status(), 1);
    EXPECT_EQ(r.envelope["data"]["streak"], 1);
    // 17 + 1 = 18: a restarted streak pays the plain point with no bonus.
    EXPECT_EQ(record(a)["coin"], "18");
}

TEST_F(ServerTest, LotteryNeedsTwentyPointsAndPaysAPrizeOfTheWheel) {
    const std::set<int> wheel = {10, 20, 50, 100, 500, 1000, 2000};
    // A draw costs 20 points: exactly 20 may spin, a point less may not.
    struct Edge {
        std::int64_t balance;
        int status;
    } edges[] = {{0, 2}, {19, 2}, {20, 1}};
    int n = 0;
    for (const auto& e : edges) {
        // Phone numbers ending 060, 061 and 062 give each case a fresh account.
        Account u = new_user("1390000006" + std::to_string(n));
        // A zero balance sends no postback, since a postback of 0 points is refused.
        if (e.balance > 0) {
            ASSERT_EQ(postback(u.account, e.balance, "edge" + std::to_string(n)).status(), 1);
        }
        ++n;
        Reply r = post("User/lottery", "", u.cookie);
        ASSERT_EQ(r.status(), e.status) << e.balance << ": " << r.body;
        if (e.status == 1) {
            int prize = r.envelope["data"]["lottery"];
            EXPECT_TRUE(wheel.count(prize)) << prize;
            // With exactly 20, the stake leaves 0, so the remaining balance is the prize alone.
            EXPECT_EQ(r.envelope["data"]["restcoin"], std::to_string(prize)) << e.balance;
        }
        // A refused draw leaves the credited balance untouched; a draw leaves the record equal to
        // the reply.
        EXPECT_EQ(record(u)["restcoin"], e.status == 1 ? r.envelope["data"]["restcoin"].get<std::string>()
                                                        : std::to_string(e.balance))
            << e.balance;
    }

    Account a = new_user("13900000021");
    // 1000 points cover all 20 draws whatever they pay: a draw loses at most 10 (stake 20,
    // smallest prize 10), so the balance never falls below 800.
    ASSERT_EQ(postback(a.account, 1000, "t1").status(), 1);
    std::int64_t balance = 1000;
    for (int i = 0; i < 20; ++i) {
        Reply r = post("User/lottery", "", a.cookie);
        ASSERT_EQ(r.status(), 1) << r.body;
        int prize = r.envelope["data"]["lottery"];
        EXPECT_TRUE(wheel.count(prize)) << prize;
        // Each draw takes the 20 stake and adds the prize; for example, a first prize of 10 gives
        // 990.
        balance += prize - 20;
        EXPECT_EQ(r.envelope["data"]["restcoin"], std::to_string(balance));
    }
    EXPECT_EQ(record(a)["restcoin"], std::to_string(balance));
    // 41 = 1 credit + 20 draws × 2 records.
    EXPECT_EQ(record(a)["coinnum"], "41");  // the credit, then a stake and a prize per draw
}

// The account's record and its point-record list report how many records it has, also for a data
// folder written before the server kept that number: it is counted once when the server starts.
TEST_F(ServerTest, RecordCountsHoldAcrossDrawsAndAnOlderDataFolder) {
    Account a = new_user("13900000022");
    Account other = new_user("13900000023");
    ASSERT_EQ(postback(a.account, 1000, "c1").status(), 1);
    ASSERT_EQ(postback(other.account, 50, "c2").status(), 1);
    // Two draws on a's balance of 1000.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(post("User/lottery", "", a.cookie).status(), 1);
    auto total = [&](const Account& who) {
        Reply r = post("Coinlog/index", form({{"n", "1"}, {"perPage", "2"}}), who.cookie);
        return r.envelope["data"]["total"].get<std::int64_t>();
    };
    // 5 = 1 credit + 2 draws × 2 records.
    EXPECT_EQ(record(a)["coinnum"], "5");  // the credit, then a stake and a prize per draw
    // The list total equals the record count even with a page size of 2.
    EXPECT_EQ(total(a), 5);
    // Counts are kept per account: other has only its credit.
    EXPECT_EQ(record(other)["coinnum"], "1");

    // With the server stopped, the triggers and the table that keep the per-account count are
    // dropped straight from the database file.
    stop_server();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "tobrin.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "DROP TRIGGER coinlog_counted; DROP TRIGGER coinlog_uncounted; DROP TABLE coinlog_counts;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The restarted server must count the records again on its own before any new write.
    start_server();
    EXPECT_EQ(record(a)["coinnum"], "5");
    EXPECT_EQ(total(a), 5);
    EXPECT_EQ(record(other)["coinnum"], "1");
    ASSERT_EQ(post("User/lottery", "", a.cookie).status(), 1);
    // The draw after the restart adds a stake and a prize: 5 + 2 = 7. The count goes on being
    // kept, and the other account still shows 1.
    EXPECT_EQ(record(a)["coinnum"], "7");
    EXPECT_EQ(total(a), 7);
    EXPECT_EQ(record(other)["coinnum"], "1");
}

TEST(Digests, MatchKnownVectors) {
    // Well-known MD5 and HMAC-SHA256 test vectors.
    EXPECT_EQ(crypto::md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(crypto::hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // Three rounds keep the test fast; one changed letter must fail.
    std::string h = crypto::hash_password("secret", 3);
    EXPECT_TRUE(crypto::verify_password("secret", h));
    EXPECT_FALSE(crypto::verify_password("secreT", h));
    // The stored form is scheme$rounds$salt$hash, with salt and hash in hex. A record whose salt
    // is not hex is refused.
    EXPECT_FALSE(crypto::verify_password("secret", "pbkdf2-sha256$3$zz$00"));
    // Published PBKDF2-HMAC-SHA256 vectors, in the stored form: hashes stored earlier keep verifying.
    const std::string once = "pbkdf2-sha256$1$73616c74$55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
    const std::string many = "pbkdf2-sha256$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a";
    EXPECT_TRUE(crypto::verify_password("passwd", once));
    EXPECT_TRUE(crypto::verify_password("password", many));
    // The round count is part of what verifies: 4095 instead of 4096 fails, and 0 rounds is
    // refused.
    EXPECT_FALSE(crypto::verify_password("password", "pbkdf2-sha256$4095$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
    EXPECT_FALSE(crypto::verify_password("password", "pbkdf2-sha256$0$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
}

// Builds payout requests as the client's form does, so tests can change one field or the signature
// at a time.
class PayoutTest : public ServerTest {
protected:
    struct Request {
        std::string paytype = "alipay", account = "pay@example.com", holder = "张三", amount = "10";
        std::string paypass;
        // Defaults to kStart, the test clock's start, so a default request is not stale.
        std::int64_t time = kStart;
        std::string key;  // signing constant; empty: the server's
        std::string signedAmount;  // the amount the signature covers; empty: the one sent
    };

    // The body and sign exactly as the payout form builds them.
    Reply pay(const Account& a, const Request& q) {
        // The withdrawal password and the kind lead the form.
        std::vector<std::pair<std::string, std::string>> f = {{"paypass", q.paypass}, {"paytype", q.paytype}};
        const std::map<std::string, std::vector<std::string>> own = {
            {"qq", {"qqnum", "qqamount"}},
            {"mobile", {"mobilenum", "mobileamount"}},
            {"alipay", {"alipayuser", "alipaynum", "alipayamount"}},
            {"tenpay", {"tenpayuser", "tenpaynum", "tenpayamount"}}};
        // at() throws for a kind missing from the map, such as "bank". That is why the test sends
        // "bank" without this helper.
        for (const auto& key : own.at(q.paytype)) {
            bool user = key.find("user") != std::string::npos, amount = key.find("amount") != std::string::npos;
            // A field holding "user" takes the holder, one holding "amount" takes the amount, and
            // any other takes the account: alipayuser gets the holder, alipaynum the account,
            // alipayamount the amount.
            f.emplace_back(key, user ? q.holder : amount ? q.amount : q.account);
        }
        // Fields of every other kind, and the bank fields, are added empty only when not already
        // present, so each name appears once.
        for (const char* key :
             {"qqnum", "qqamount", "mobilenum", "mobileamount", "alipaynum", "alipayuser", "alipayamount", "tenpaynum",
              "tenpayuser", "tenpayamount", "bankname", "banknum", "bankaddress", "bankuser", "bankmount"}) {
            bool present = false;
            for (const auto& [k, v] : f) present = present || k == key;
            if (!present) f.emplace_back(key, "");
        }
        std::string t = std::to_string(q.time);
        f.insert(f.end(), {{"os", "ios"}, {"version", "1.0"}, {"timetamp", t}});
        // An empty key falls back to the server's own pay_sign_key setting.
        std::string key = q.key.empty() ? setting("pay_sign_key") : q.key;
        // The MD5 covers the password, kind, platform, version, time, key, account and amount in
        // this fixed order, but not the holder. signedAmount lets the signature cover another
        // amount than the one sent.
        f.emplace_back("sign", crypto::md5_hex("Paypass=" + q.paypass + "&Paytype=" + q.paytype +
                                               "&os=ios&Version=1.0&timetamp=" + t + "&keypass=" + key +
                                               "&number=" + q.account + "&Amount=" +
                                               (q.signedAmount.empty() ? q.amount : q.signedAmount)));
        return post("Pay/index", form(f), a.cookie);
    }
};

TEST_F(PayoutTest, PayoutChecksSignTimePasswordAndPoints) {
    Account a = new_user("13900000022");
    // 5000 points, so only the too-expensive case fails for want of points.
    ASSERT_EQ(postback(a.account, 5000, "seed").status(), 1);
    Request good;
    good.paypass = a.pay_password;

    struct Case {
        const char* name;
        Request q;
    };
    // Each refused case changes one thing from the good request.
    std::vector<Case> refused;
    {
        Request q = good;
        q.key = std::string(26, 'a');
        refused.push_back({"other signing constant", q});
        q = good;
        q.amount = "30";
        q.signedAmount = "10";
        refused.push_back({"amount changed after signing", q});
        q = good;
        q.paypass = "wrong";
        refused.push_back({"wrong withdrawal password", q});
        q = good;
        // An hour before the server's clock.
        q.time = kStart - 3600;
        refused.push_back({"stale time", q});
        q = good;
        // 20 is not an alipay amount.
        q.amount = "20";
        refused.push_back({"amount the kind does not offer", q});
        q = good;
        // 1000 yuan at 100 points per yuan (10 yuan costs 1000) needs 100000 points, far beyond
        // 5000.
        q.amount = "1000";
        refused.push_back({"too few points", q});
        q = good;
        q.holder = "";
        refused.push_back({"no holder name", q});
        q = good;
        q.paytype = "qq";
        q.account = "12ab";
        // Amount 1 is a valid QQ amount, so only the number is wrong.
        q.amount = "1";
        refused.push_back({"bad QQ number", q});
        q = good;
        q.paytype = "mobile";
        q.account = "1234";
        refused.push_back({"bad phone number", q});
        q = good;
        q.paytype = "bank";
        refused.push_back({"unknown kind", q});
    }
    for (const auto& c : refused) {
        // "bank" posts just the kind, since the helper has no fields for it.
        Reply r = c.q.paytype == "bank" ? post("Pay/index", form({{"paytype", "bank"}}), a.cookie) : pay(a, c.q);
        EXPECT_EQ(r.status(), 0) << c.name << ": " << r.body;
        EXPECT_FALSE(r.info().empty()) << c.name;
    }
    EXPECT_EQ(record(a)["restcoin"], "5000");

    Reply r = pay(a, good);
    ASSERT_EQ(r.status(), 1) << r.body;
    json rec = record(a);
    // 10 yuan costs 1000 points: 5000 becomes 4000, and banknum counts one payout.
    EXPECT_EQ(rec["restcoin"], "4000");
    EXPECT_EQ(rec["costcoin"], "1000");
    EXPECT_EQ(rec["banknum"], "1");
    EXPECT_EQ(pay(a, good).body, r.body) << "the same signed request twice pays once";
    // The repeat charged nothing.
    EXPECT_EQ(record(a)["restcoin"], "4000");

    Request qq = good;
    // kStart + 1 makes a new signature; with kStart the request would repeat the first one and get
    // its reply.
    qq.paytype = "qq", qq.account = "123456", qq.amount = "3", qq.time = kStart + 1;
    ASSERT_EQ(pay(a, qq).status(), 1);

    Reply log = post("Pay/log", form({{"n", "1"}, {"perPage", "5"}}), a.cookie);
    ASSERT_EQ(log.status(), 1);
    // Two payouts: the repeated request was not logged again.
    EXPECT_EQ(log.envelope["data"]["total"], 2);
    const json& rows = log.envelope["data"]["data"];
    ASSERT_EQ(rows.size(), 2u);
    // Newest first: the QQ payout, then the 10 yuan one.
    EXPECT_EQ(rows[0]["amount"], "3个Q币");
    EXPECT_EQ(rows[1]["amount"], "10元");
    EXPECT_NE(rows[1]["content22"].get<std::string>().find("pay@example.com"), std::string::npos);
    // addtime is the server clock's time, kStart.
    EXPECT_EQ(rows[1]["addtime"], kStart);
}

// A request sent again because its reply was lost (the same body, so the same signature) is
// answered with the first reply, however late, and pays nothing more; only its own account gets it.
TEST_F(PayoutTest, ARepeatedRequestGetsTheFirstReplyAndPaysOnce) {
    Account a = new_user("13900000023");
    Account b = new_user("13900000024");
    ASSERT_EQ(postback(a.account, 5000, "seed-a").status(), 1);
    ASSERT_EQ(postback(b.account, 5000, "seed-b").status(), 1);
    Request q;
    q.paypass = a.pay_password;
    // 30 yuan costs 3000 points.
    q.amount = "30";
    const Reply first = pay(a, q);
    ASSERT_EQ(first.status(), 1) << first.body;
    // The advances add up to 0, 1 and 3601 seconds after the first request, well beyond the hour
    // that made a fresh request stale earlier.
    for (std::int64_t later : {0, 1, 3600}) {
        clock_->advance(later);
        Reply again = pay(a, q);
        EXPECT_EQ(again.body, first.body) << later << " s later";
    }
    json rec = record(a);
    // 5000 − 3000 = 2000, with a single payout.
    EXPECT_EQ(rec["restcoin"], "2000");
    EXPECT_EQ(rec["banknum"], "1");
    // Another account sending those bytes is judged as itself.
    clock_->set(kStart);
    Reply other = pay(b, q);
    EXPECT_EQ(other.status(), 0) << other.body;
    EXPECT_EQ(record(b)["restcoin"], "5000");

    // A request refused is judged again when it comes again.
    Request poor = q;
    // 100 yuan needs 10000 points; b has 5000.
    poor.amount = "100";
    poor.paypass = b.pay_password;
    EXPECT_EQ(pay(b, poor).info(), "积分不足，无法兑换");
    // A second 5000 makes exactly 10000. The same bytes now pay and leave 0, since a refusal is
    // not replayed.
    ASSERT_EQ(postback(b.account, 5000, "seed-b2").status(), 1);
    EXPECT_EQ(pay(b, poor).status(), 1);
    EXPECT_EQ(record(b)["restcoin"], "0");
}

// Every amount each kind offers is paid out; the one between two offered amounts is not.
TEST_F(PayoutTest, PayoutAcceptsEveryAmountItsKindOffers) {
    struct Case {
        const char* paytype;
        const char* account;
        std::vector<int> accepted, refused;
    };
    // The amounts both alipay and tenpay offer.
    const std::vector<int> withdrawals = {10, 30, 50, 100, 200, 300, 500, 1000};
    const Case cases[] = {
        {"qq", "12345678", {1, 2, 3, 4, 5}, {6, 10}},
        {"mobile", "13800138000", {10, 20}, {5, 15, 30}},
        {"alipay", "pay@example.com", withdrawals, {20, 40, 2000}},
        {"tenpay", "10001", withdrawals, {20, 150, 999}},
    };
    int n = 0;
    for (const auto& c : cases) {
        Account a = new_user("1390000005" + std::to_string(n));
        // A postback credits at most 100000 points.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(postback(a.account, 100000, "seed" + std::to_string(n) + "-" + std::to_string(i)).status(), 1);
        ++n;
        Request q;
        q.paytype = c.paytype;
        q.account = c.account;
        q.paypass = a.pay_password;
        for (int amount : c.accepted) {
            q.amount = std::to_string(amount);
            // A new time makes a new signature; otherwise the previous reply would be replayed.
            ++q.time;  // a fresh signature each time
            Reply r = pay(a, q);
            EXPECT_EQ(r.status(), 1) << c.paytype << " " << amount << ": " << r.body;
        }
        for (int amount : c.refused) {
            q.amount = std::to_string(amount);
            ++q.time;
            Reply r = pay(a, q);
            // Unoffered amounts fail the amount check, not the points check.
            EXPECT_EQ(r.info(), "兑换金额不正确") << c.paytype << " " << amount << ": " << r.body;
        }
    }
}

TEST_F(PayoutTest, PayoutMayCostTheWholeBalanceAndNotAPointMore) {
    struct Case {
        std::int64_t balance;
        int status;
        const char* left;
        const char* info;
    } cases[] = {{1000, 1, "0", "兑换申请已提交，我们将在1到3个工作日内处理"},
                 {999, 0, "999", "积分不足，无法兑换"},
                 {500, 0, "500", "积分不足，无法兑换"}};
    int n = 0;
    for (const auto& c : cases) {
        Account a = new_user("1390000004" + std::to_string(n));
        ASSERT_EQ(postback(a.account, c.balance, "seed" + std::to_string(n++)).status(), 1);
        Request q;
        q.paypass = a.pay_password;  // alipay, 10 yuan: 1000 points
        Reply r = pay(a, q);
        EXPECT_EQ(r.status(), c.status) << c.balance << ": " << r.body;
        EXPECT_EQ(r.info(), c.info) << c.balance << ": " << r.body;
        EXPECT_EQ(record(a)["restcoin"], std::string(c.left)) << c.balance;
    }
}

TEST_F(PayoutTest, WrongWithdrawalPasswordsBackOff) {
    Account a = new_user("13900000042");
    ASSERT_EQ(postback(a.account, 5000, "seed").status(), 1);
    Request wrong, right;
    wrong.paypass = "000000";
    right.paypass = a.pay_password;
    for (int i = 1; i <= 5; ++i) {
        // A new time each attempt, so every wrong try is judged and none is a repeat.
        wrong.time = right.time = kStart + i;  // a fresh signature each time
        EXPECT_EQ(pay(a, wrong).info(), "提现密码错误") << i;
    }
    // After five wrong passwords, even the right one is refused.
    right.time = kStart + 10;
    Reply closed = pay(a, right);
    EXPECT_EQ(closed.status(), 0);
    EXPECT_EQ(closed.info(), "密码错误次数过多，请30秒后再试");
    // Changing the withdrawal password asks for the same secret, so it waits too.
    EXPECT_EQ(post("User/changepaypass",
                   form({{"oldpass", a.pay_password}, {"newpass", "654321"}, {"newpass2", "654321"}}), a.cookie)
                  .info(),
              closed.info());
    EXPECT_EQ(record(a)["restcoin"], "5000");
    clock_->advance(30);
    // The clock now reads kStart + 30, so kStart + 40 is a fresh, current time.
    right.time = kStart + 40;
    EXPECT_EQ(pay(a, right).status(), 1);
}

TEST_F(ServerTest, PostbackWithoutAValidSignCreditsNothing) {
    Account a = new_user("13900000043");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"network", "youmi"}, {"user", a.account}, {"points", "100"}, {"txid", "t"}};
    struct Case {
        const char* name;
        // optional tells an absent sign field apart from an empty one.
        std::optional<std::string> sign;
    } cases[] = {{"no sign", std::nullopt}, {"empty sign", ""}, {"sign of other fields", std::string(64, 'a')}};
    for (const auto& c : cases) {
        auto f = fields;
        if (c.sign) f.emplace_back("sign", *c.sign);
        Reply r = post("Offer/postback", form(f));
        EXPECT_EQ(r.status(), 0) << c.name << ": " << r.body;
    }
    json rec = record(a);
    EXPECT_EQ(rec["coin"], "0");
    // coinnum 0: the refusals wrote no record at all.
    EXPECT_EQ(rec["coinnum"], "0");
}

TEST_F(ServerTest, SessionEndsAtItsExpirySecond) {
    Account a = new_user("13900000044");
    // One second before the lifetime ends the session still answers.
    clock_->advance(Store::kSessionLifetime - 1);
    EXPECT_EQ(post("User/getuserinfo", "", a.cookie).status(), 1);
    clock_->advance(1);
    // At exactly the lifetime the session is over, answered with status 700.
    EXPECT_EQ(post("User/getuserinfo", "", a.cookie).status(), 700);
}

TEST_F(ServerTest, PostbackCreditsOncePerTransaction) {
    Account a = new_user("13900000023");
    Reply forged = post("Offer/postback", form({{"network", "youmi"},
                                                {"user", a.account},
                                                {"points", "100"},
                                                {"txid", "x"},
                                                {"sign", std::string(64, '0')}}));
    EXPECT_EQ(forged.status(), 0);
    // In turn: an unknown network, an unknown user, and zero points.
    EXPECT_EQ(postback(a.account, 100, "x", "nosuchnet").status(), 0);
    EXPECT_EQ(postback("999999", 100, "x").status(), 0);
    EXPECT_EQ(postback(a.account, 0, "x").status(), 0);

    Reply first = postback(a.account, 100, "x");
    ASSERT_EQ(first.status(), 1);
    EXPECT_EQ(first.envelope["data"]["credited"], true);
    Reply again = postback(a.account, 100, "x");
    EXPECT_EQ(again.status(), 1);
    // A repeated transaction id is answered with status 1 but credited false.
    EXPECT_EQ(again.envelope["data"]["credited"], false);
    // The same id under another network credits again, giving 100 + 50.
    EXPECT_EQ(postback(a.account, 50, "x", "waps").status(), 1);  // transaction ids are per network
    EXPECT_EQ(record(a)["coin"], "150");
}

TEST_F(ServerTest, RankingsCoverLastWeek) {
    Account rich = new_user("13900000024");
    Account poor = new_user("13900000025");
    Account late = new_user("13900000026");
    ASSERT_EQ(postback(rich.account, 300, "a").status(), 1);
    ASSERT_EQ(postback(poor.account, 100, "b").status(), 1);
    auto invite = [&](const Account& who, const Account& by) {
        return post("User/setuserinfo",
                    form({{"nickname", ""}, {"fullname", ""}, {"sex", "男"}, {"birth", ""}, {"pid", by.account}}),
                    who.cookie);
    };
    ASSERT_EQ(invite(poor, rich).status(), 1);
    // Seven days on puts the clock in the next week, so earlier credits count as last week's.
    clock_->advance(7 * kDay);                                 // into the next week
    ASSERT_EQ(postback(late.account, 9000, "c").status(), 1);  // this week: not ranked

    Reply money = post("Rank/index", form({{"type", "lastweekmoney"}}));
    ASSERT_EQ(money.status(), 1) << money.body;
    // Ranked by points earned last week (the demo account's welcome points are there too).
    std::map<std::string, std::pair<std::string, int>> by_uid;
    for (const auto& row : money.envelope["data"]["data"])
        by_uid[row["uid"]] = {row["content"], std::stoi(row["rank"].get<std::string>())};
    ASSERT_TRUE(by_uid.count(rich.account) && by_uid.count(poor.account)) << money.body;
    EXPECT_EQ(by_uid[rich.account].first, "300");
    // 110 is poor's 100 plus the inviter reward.
    EXPECT_EQ(by_uid[poor.account].first, "110");  // with the inviter reward
    // rich is ranked directly above poor.
    EXPECT_EQ(by_uid[rich.account].second + 1, by_uid[poor.account].second);
    EXPECT_FALSE(by_uid.count(late.account));

    Reply hero = post("Rank/index", form({{"type", "lastweekhero"}}));
    ASSERT_EQ(hero.status(), 1);
    // The hero ranking counts invitations: rich invited one account.
    EXPECT_EQ(hero.envelope["data"]["data"],
              (json::array({json{{"uid", rich.account}, {"content", "1"}, {"rank", "1"}}})));
    // "thisweek" is not a ranking type the server takes.
    EXPECT_EQ(post("Rank/index", form({{"type", "thisweek"}})).status(), 0);
}

TEST_F(ServerTest, VersionChecksAnswerBothForms) {
    // Versions ahead of the server's latest find nothing; the shipped one is current.
    for (const char* ep : {"Public/enterapp", "Version/check"}) {
        Reply r = post(ep, form({{"version", "1.0"}, {"os", "ios"}}));
        EXPECT_EQ(r.status(), 0) << ep;
        EXPECT_FALSE(r.info().empty());
        EXPECT_EQ(post(ep, form({{"os", "ios"}})).status(), 0) << "no version";
    }
    // The latest version is read when the server starts, so it is restarted with the variable set.
    stop_server();
    setenv("TOBRIN_LATEST_VERSION", "1.2", 1);
    start_server();
    // The variable is removed at once, since the environment is shared by the whole test process.
    unsetenv("TOBRIN_LATEST_VERSION");
    for (const char* ep : {"Public/enterapp", "Version/check"}) {
        Reply r = post(ep, form({{"version", "1.0"}, {"os", "ios"}}));
        ASSERT_EQ(r.status(), 1) << ep << r.body;
        EXPECT_FALSE(r.info().empty());
        // url is the server's download_url setting.
        EXPECT_EQ(r.envelope["url"], setting("download_url"));
        EXPECT_FALSE(r.envelope["data"]["con"].get<std::string>().empty());  // the older form's message
        // Versions compare part by part as numbers: 10 > 2, so 1.10 is ahead of 1.2 and finds
        // nothing.
        EXPECT_EQ(post(ep, form({{"version", "1.10"}})).status(), 0);
    }
}

}  // namespace
}  // namespace tobrin::server::testing

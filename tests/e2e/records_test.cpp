// The records a user's points leave on the server, as the personal centre's lists show them; the
// lucky wheel, the More tab and the older settings menu against the reference server.
#include <regex>

#include "code/content/More/ChouJiangViewController.h"
#include "code/content/More/MoreViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/RecordListViewController.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/net/NetUtility.h"
#include "crypto.h"
#include "db.h"
#include "e2e/e2e_fixture.h"
#include "support/time_zone.h"
#include "net/form.h"
#include "support/table_text.h"

namespace e2e {
namespace {

class Records : public EndToEnd {
protected:
    // A row of the personal centre's record section opened; the list's rows as they show.
    std::vector<std::string> openList(const std::string& row) {
        h->tapTab(1);
        h->advance(1);
        h->tap(row);
        h->advance(1);
        auto list = h->topScreenAs<RecordListViewController>();
        if (!list) {
            ADD_FAILURE() << "no list: " << h->screenText();
            return {};
        }
        EXPECT_FALSE(h->bottomBarVisible());
        return test::rowTexts(*list->tableView());
    }
    // Back from a list: the centre shows the bottom bar again.
    void closeList() {
        h->tap("返回");
        h->advance(1);
        EXPECT_EQ(h->topScreen(), centre());
        EXPECT_TRUE(h->bottomBarVisible());
    }
    // "yyyy-MM-dd HH:mm" of the server's now, in the users' zone (UTC+8), as the lists show it.
    std::string serverDate() const {
        std::time_t t = static_cast<std::time_t>(serverClock_->now() + 8 * 3600);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
        return buf;
    }
    // The lists show dates in the users' zone.
    test::UsersTimeZone zone;
};

// A sign-in and a completed offer: the ledger lists both, newest first.
TEST_F(Records, TheLedgerAfterASignInAndAnOffer) {
    Credentials c = loggedInUser("13800000101");
    h->tapTab(0);
    tapRow(0);
    h->tapAlertButton("立即签到");
    dismissAlerts();
    services::offerWallClient(0).close();
    h->runUntilIdle();
    const std::string signedIn = serverDate();
    serverClock_->advance(60);
    creditOffer(1, 30);
    ASSERT_EQ(serverCoin(c.account), 31);

    auto rows = openList("积分明细");
    ASSERT_EQ(rows.size(), 3u);
    std::smatch m;
    EXPECT_TRUE(std::regex_match(rows[0], m, std::regex("\\d+ \\| \\+30 \\| " + serverDate() + " \\| 完成有米任务奖励")))
        << rows[0];
    EXPECT_TRUE(std::regex_match(rows[1], m, std::regex("\\d+ \\| \\+1 \\| " + signedIn + " \\| 每日签到"))) << rows[1];
    EXPECT_EQ(rows[2], "已加载全部");
    closeList();
}

// A payout request (signed as the payout form signs it) shows in the payout requests as pending.
TEST_F(Records, APayoutShowsInThePayoutRequests) {
    Credentials c = loggedInUser("13800000102");
    creditOffer(1, 500);
    const std::string paypass = payPassword(c.mobile), t = std::to_string(serverClock_->now());
    ASSERT_FALSE(paypass.empty());
    const std::string sign = tobrin::server::crypto::md5_hex("Paypass=" + paypass + "&Paytype=qq&os=ios&Version=1.0&timetamp=" +
                                                             t + "&keypass=" + serverSetting("pay_sign_key") +
                                                             "&number=12345678&Amount=2");
    const std::string body = "paypass=" + net::formEscape(paypass) + "&paytype=qq&qqnum=12345678&qqamount=2&os=ios&version=1.0" +
                             "&timetamp=" + t + "&sign=" + sign;
    auto reply = NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "Pay/index", body);
    ASSERT_EQ(values::intField(reply, "status"), 1) << reply.dump();
    EXPECT_EQ(values::textField(values::field(reply, "data"), "restcoin"), "300");

    auto rows = openList("兑换记录");
    ASSERT_EQ(rows.size(), 2u);
    std::smatch m;
    EXPECT_TRUE(std::regex_match(rows[0], m,
                                 std::regex("\\d+ \\| 2个Q币 \\| " + serverDate() +
                                            " \\| 兑换2个Q币到QQ 12345678，消耗200积分，处理中")))
        << rows[0];
    EXPECT_EQ(rows[1], "已加载全部");
    closeList();
    // The ledger shows the points the payout took.
    rows = openList("积分明细");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_NE(rows[0].find("-200"), std::string::npos) << rows[0];
}

// The wheel: refused without points; with them, the server's prize is the one the wheel stops on
// and announces, and the ledger shows the draw.
TEST_F(Records, TheLuckyWheelDrawsOnTheServer) {
    Credentials c = loggedInUser("13800000103");
    std::shared_ptr<ChouJiangViewController> wheel;
    auto openWheel = [&] {
        h->tapTab(2);
        h->tap("幸运抽奖");
        h->advance(1);
        wheel = h->topScreenAs<ChouJiangViewController>();
        ASSERT_TRUE(wheel) << h->screenText();
    };
    auto draw = [&] {
        h->tap(wheel->arrow());
        h->tapAlertButton("确定抽奖");
    };
    openWheel();
    draw();
    EXPECT_EQ(alertMessage(), "抽奖失败，积分不足 ！");
    dismissAlerts();
    EXPECT_EQ(wheel->wheel()->rotation(), 0);
    h->tap("返回");
    h->advance(1);

    creditOffer(1, 100);
    openWheel();
    draw();
    h->advance(2.5);
    const std::int64_t prize = serverCoin(c.account) - 80;
    EXPECT_EQ(alertMessage(), "您中了" + std::to_string(prize) + "积分！ ");
    dismissAlerts();
    EXPECT_EQ(lastLedgerLine(c.account), "幸运抽奖中奖");
    h->tap("返回");
    h->advance(1);
    EXPECT_TRUE(h->bottomBarVisible());

    auto rows = openList("积分明细");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[0].find("+" + std::to_string(prize) + " | "), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("-20 | "), std::string::npos) << rows[1];
}

// The server's version is the bundle's: the More tab and the older settings menu both say so. The
// settings menu's logout ends the session on the server and brings the login screen.
TEST_F(Records, VersionCheckAndTheSettingsMenusLogout) {
    h->tapTab(2);
    h->tap("版本更新");
    EXPECT_EQ(alertMessage(), "当前已是最新版本");
    dismissAlerts();

    Credentials c = loggedInUser("13800000104");
    h->tapTab(2);
    ASSERT_TRUE(h->open("SettingViewController"));
    h->advance(1);
    h->tap("版本更新");
    EXPECT_EQ(alertMessage(), "当前已是最新版本");
    dismissAlerts();
    auto menu = h->topScreen();
    auto sessions = [&] {
        auto db = server_->store().db();
        tobrin::server::Stmt st(*db, "SELECT COUNT(*) FROM sessions WHERE user_id = ?");
        st.with(std::stoll(c.account));
        return st.step() ? st.integer(0) : -1;
    };
    ASSERT_EQ(sessions(), 1);
    h->tap("注销帐号");
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_EQ(sessions(), 0);
    EXPECT_EQ(alertMessage(), "您已安全退出");
    auto alert = h->topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, 999);
    h->tapAlertButton("确定");
    h->advance(1);
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login) << h->screenText();
    EXPECT_EQ(login->navigationController(), menu->navigationController());
}

}  // namespace
}  // namespace e2e

// A new user's first minutes against the reference server: registered on the phone, logged in,
// straight into the profile editor, the profile and the inviter saved, the reward in the centre.
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "code/utility/account/AccountController.h"
#include "db.h"
#include "e2e/e2e_fixture.h"
#include "support/time_zone.h"

namespace e2e {
namespace {

class Profile : public EndToEnd {
protected:
    // The users' zone: the picker's days are theirs.
    test::UsersTimeZone zone;

    // The profile as the server keeps it: nickname|fullname|sex|birth|pid.
    std::string serverProfile(const std::string& account) {
        auto db = server_->store().db();
        tobrin::server::Stmt st(*db, "SELECT nickname, fullname, sex, birth, pid FROM users WHERE id = ?");
        st.with(std::stoll(account));
        if (!st.step()) return "<no user>";
        return st.text(0) + "|" + st.text(1) + "|" + st.text(2) + "|" + st.text(3) + "|" +
               std::to_string(st.integer(4));
    }
    std::int64_t invitedBy(const std::string& account) {
        auto db = server_->store().db();
        tobrin::server::Stmt st(*db, "SELECT COUNT(*) FROM users WHERE pid = ?");
        st.with(std::stoll(account));
        return st.step() ? st.integer(0) : -1;
    }
};

TEST_F(Profile, ANewUserSetsTheProfileAndTheInviterRightAfterTheFirstLogin) {
    auto demo = server_->store().demo_account();
    ASSERT_TRUE(demo);
    const std::string inviter = std::to_string(demo->account);

    // Registered on the phone; the first login lands in the editor.
    const std::string mobile = "13800000031";
    Credentials c = registerOnPhone(mobile);
    ASSERT_FALSE(c.account.empty());
    h->tap("登录");
    h->advance(1);
    submitLogin(c);
    auto editor = h->topScreenAs<BaseSettingViewController>();
    ASSERT_TRUE(editor) << h->screenText();
    EXPECT_FALSE(h->bottomBarVisible());
    EXPECT_EQ(editor->nickText()->shownText(), "请输入昵称");
    EXPECT_EQ(editor->sexSwitch()->shownText(), "男");
    EXPECT_TRUE(h->shows("请输入您的生日"));
    EXPECT_EQ(editor->inviteText()->shownText(), "请输入邀请人Tobrin号");

    // The profile, typed and picked.
    fill(editor->nickText(), "小明");
    fill(editor->nameText(), "王小明");
    EXPECT_EQ(h->command("switch 男 off"), "");
    h->tap("请输入您的生日");
    h->advance(1);
    EXPECT_EQ(h->command("date 1990-03-01"), "");
    EXPECT_EQ(h->command("done"), "");
    EXPECT_TRUE(h->shows("1990-03-01"));

    // The server refuses oneself as the inviter; the editor keeps what was typed.
    fill(editor->inviteText(), c.account);
    h->tap("保存");
    EXPECT_EQ(alertMessage(), "不能填写自己为邀请人");
    dismissAlerts();
    EXPECT_EQ(h->topScreen(), editor);
    EXPECT_EQ(serverProfile(c.account), "||男||0");

    fill(editor->inviteText(), inviter);
    h->tap("保存");
    EXPECT_EQ(alertMessage(), "保存成功");
    EXPECT_EQ(serverProfile(c.account), "小明|王小明|女|1990-03-01|" + inviter);
    EXPECT_EQ(invitedBy(inviter), 1);
    h->tapAlertButton("确定");
    h->advance(1);

    // Back in the centre, the reward for naming an inviter is in the summary.
    ASSERT_EQ(h->topScreen(), centre()) << h->screenText();
    h->tap("刷新");
    h->advance(1);
    EXPECT_EQ(summaryValue(0), "10");
    EXPECT_EQ(serverCoin(c.account), 10);
    EXPECT_EQ(lastLedgerLine(c.account), "填写邀请人奖励");

    // The editor opened again shows the saved profile, the inviter fixed; saving again changes
    // nothing and rewards nothing twice.
    h->tap("mine_setinfo_normal");
    h->advance(1);
    h->tap("个人资料修改");
    h->advance(1);
    editor = h->topScreenAs<BaseSettingViewController>();
    ASSERT_TRUE(editor) << h->screenText();
    EXPECT_EQ(editor->nickText()->text(), "小明");
    EXPECT_EQ(editor->nameText()->text(), "王小明");
    EXPECT_EQ(editor->sexSwitch()->shownText(), "女");
    EXPECT_TRUE(h->shows("1990-03-01"));
    EXPECT_EQ(editor->inviteText()->text(), inviter);
    h->tap(editor->inviteText());
    EXPECT_FALSE(editor->inviteText()->isFirstResponder());
    h->tap("保存");
    EXPECT_EQ(alertMessage(), "保存成功");
    dismissAlerts();
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<PersonSettingViewController>()) << h->screenText();
    EXPECT_EQ(serverProfile(c.account), "小明|王小明|女|1990-03-01|" + inviter);
    EXPECT_EQ(serverCoin(c.account), 10);
    EXPECT_EQ(invitedBy(inviter), 1);
}

// Logged in again later, an account that has its inviter goes straight back to the centre.
TEST_F(Profile, AnAccountWithAnInviterIsNotSentToTheEditor) {
    auto demo = server_->store().demo_account();
    ASSERT_TRUE(demo);
    Credentials c = registerOnServer("13800000032");
    ASSERT_TRUE(openLoginFromCentre());
    submitLogin(c);
    auto editor = h->topScreenAs<BaseSettingViewController>();
    ASSERT_TRUE(editor) << h->screenText();
    fill(editor->inviteText(), std::to_string(demo->account));
    h->tap("保存");
    EXPECT_EQ(alertMessage(), "保存成功");
    dismissAlerts();
    h->advance(1);

    // The next launch starts logged out; the login from the centre goes back to it.
    h->relaunch();
    ASSERT_TRUE(openLoginFromCentre());
    submitLogin(c);
    EXPECT_EQ(h->topScreen(), centre()) << h->screenText();
    EXPECT_TRUE(h->bottomBarVisible());
}

}  // namespace
}  // namespace e2e

// Registration, login, profile, inviter and password flows.
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ServerTest, RegistrationTextsTheCredentialsAndStoresOnlyHashes) {
    Account a = register_user("13900000010");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "sms-outbox.jsonl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same number twice, a malformed number, and the per-phone minute of the outbox.
    EXPECT_EQ(post("Public/reg", form({{"mobile", "13900000010"}})).status(), 0);
    for (const char* bad : {"1390000001", "139000000100", "23900000010", "1390000001a", ""})
        EXPECT_EQ(post("Public/reg", form({{"mobile", bad}})).status(), 0) << bad;

    // Log in by account number and by phone number; a wrong password is refused.
    for (const std::string& name : {a.account, a.mobile}) {
        Reply r = post("Public/login", form({{"username", name}, {"password", a.password}}));
        EXPECT_EQ(r.status(), 1) << name << r.body;
    }
    Reply wrong = post("Public/login", form({{"username", a.account}, {"password", a.password + "x"}}));
    EXPECT_EQ(wrong.status(), 0);
    EXPECT_TRUE(wrong.set_cookie.empty());
    EXPECT_EQ(post("Public/login", form({{"username", "999999"}, {"password", "x"}})).status(), 0);

    // Neither password is in the database in the clear.
    server_->stop();
    std::string db = file_bytes(dir_ / "tobrin.db") + file_bytes(dir_ / "tobrin.db-wal");
    EXPECT_EQ(db.find(a.password), std::string::npos);
    EXPECT_EQ(db.find(a.pay_password), std::string::npos);
}

TEST_F(ServerTest, AccountRecordHoldsTheFieldsTheClientReadsAsTexts) {
    Account a = new_user("13900000011");
    Reply r = post("Public/login", form({{"username", a.account}, {"password", a.password}}));
    const json& d = r.envelope["data"];
    for (const char* key : {"id", "nickname", "fullname", "sex", "birth", "pid", "coin", "costcoin", "restcoin",
                            "coinnum", "banknum", "tuiguangnum", "userip"})
        EXPECT_TRUE(d.contains(key) && d[key].is_string()) << key << " in " << d.dump();
    EXPECT_EQ(d["id"], a.account);
    EXPECT_EQ(d["pid"], "0");
    EXPECT_EQ(d["userip"], "127.0.0.1");
}

TEST_F(ServerTest, ProfileSaveReturnsTheNewRecord) {
    Account a = new_user("13900000012");
    Reply r = post(
        "User/setuserinfo",
        form(
            {{"nickname", "小明 & co=1"}, {"fullname", "王小明"}, {"sex", "女"}, {"birth", "1990-03-01"}, {"pid", ""}}),
        a.cookie);
    ASSERT_EQ(r.status(), 1) << r.body;
    EXPECT_EQ(r.envelope["data"]["nickname"], "小明 & co=1");
    EXPECT_EQ(r.envelope["data"]["sex"], "女");
    EXPECT_EQ(r.envelope["data"]["birth"], "1990-03-01");
    EXPECT_EQ(record(a)["fullname"], "王小明");
}

TEST_F(ServerTest, InviterCanBeSetOnceAndEarnsTheInviteeTenPoints) {
    Account inviter = new_user("13900000013");
    Account other = new_user("13900000014");
    Account b = new_user("13900000015");
    auto save = [&](const std::string& pid) {
        return post("User/setuserinfo",
                    form({{"nickname", "b"}, {"fullname", ""}, {"sex", "男"}, {"birth", ""}, {"pid", pid}}), b.cookie);
    };
    struct Case {
        std::string pid;
        int status;
        std::string pid_after;
        std::string coin_after;
    } cases[] = {
        {b.account, 0, "0", "0"},  // not oneself
        {"999999", 0, "0", "0"},   // no such user
        {"-7", 0, "0", "0"},       // as the client may send it
        {"", 1, "0", "0"},         // no inviter is fine
        {inviter.account, 1, inviter.account, "10"},
        {inviter.account, 1, inviter.account, "10"},  // sent again by the editor: no second reward
        {other.account, 0, inviter.account, "10"},    // set once
        {"", 1, inviter.account, "10"},
    };
    for (const auto& c : cases) {
        Reply r = save(c.pid);
        EXPECT_EQ(r.status(), c.status) << "pid " << c.pid << ": " << r.body;
        json rec = record(b);
        EXPECT_EQ(rec["pid"], c.pid_after) << "pid " << c.pid;
        EXPECT_EQ(rec["coin"], c.coin_after) << "pid " << c.pid;
    }
    EXPECT_EQ(record(inviter)["tuiguangnum"], "1");
    Reply list = post("Invite/user", form({{"n", "1"}, {"perPage", "20"}}), inviter.cookie);
    ASSERT_EQ(list.status(), 1);
    ASSERT_EQ(list.envelope["data"]["total"], 1);
    EXPECT_EQ(list.envelope["data"]["data"][0]["id"], b.account);
    EXPECT_EQ(list.envelope["data"]["data"][0]["nickname"], "b");
    EXPECT_EQ(list.envelope["data"]["data"][0]["coin"], "10");
}

TEST_F(ServerTest, PasswordChangesCheckTheOldPasswordAndTheRepetition) {
    Account a = new_user("13900000016");
    Account other_device = login(a);
    struct Case {
        const char* endpoint;
        std::string oldpass, newpass, newpass2;
        int status;
    } cases[] = {
        {"User/changepass", "", "abcdef", "abcdef", 0},
        {"User/changepass", a.password, "abc", "abc", 0},
        {"User/changepass", a.password, "abcdef", "abcdeg", 0},
        {"User/changepass", "wrong1", "abcdef", "abcdef", 0},
        {"User/changepaypass", a.password, "123456", "123456", 0},  // the login password is not the withdrawal one
        {"User/changepaypass", a.pay_password, "123456", "123456", 1},
        {"User/changepass", a.password, "新密码abc", "新密码abc", 1},
    };
    for (const auto& c : cases) {
        Reply r = post(c.endpoint, form({{"oldpass", c.oldpass}, {"newpass", c.newpass}, {"newpass2", c.newpass2}}),
                       a.cookie);
        EXPECT_EQ(r.status(), c.status) << c.endpoint << " " << c.oldpass << "/" << c.newpass << ": " << r.body;
        EXPECT_FALSE(r.info().empty());
    }
    EXPECT_EQ(post("Public/login", form({{"username", a.account}, {"password", a.password}})).status(), 0);
    EXPECT_EQ(post("Public/login", form({{"username", a.account}, {"password", "新密码abc"}})).status(), 1);
    // The device that changed it stays logged in; the other one must log in again.
    EXPECT_EQ(post("User/getuserinfo", "", a.cookie).status(), 1);
    EXPECT_EQ(post("User/getuserinfo", "", other_device.cookie).status(), 700);
}

TEST_F(ServerTest, RecoveredPasswordTakesOverOnlyAtItsFirstLogin) {
    Account a = new_user("13900000017");
    Account other_device = login(a);
    auto texted_password = [&] {
        std::smatch m;
        std::string sms = last_sms(a.mobile);
        EXPECT_TRUE(std::regex_search(sms, m, std::regex("登录密码：(\\w+)"))) << sms;
        return std::string(m[1]);
    };
    auto login_with = [&](const std::string& password) {
        return post("Public/login", form({{"username", a.account}, {"password", password}}));
    };
    clock_->advance(61);
    ASSERT_EQ(post("Public/getpass", form({{"mobile", a.mobile}})).status(), 1);
    const std::string first = texted_password();

    // Whoever asked only knows the phone number: the owner is not logged out, nor locked out.
    EXPECT_EQ(post("User/getuserinfo", "", a.cookie).status(), 1);
    EXPECT_EQ(login_with(a.password).status(), 1);
    EXPECT_EQ(post("Public/getpass", form({{"mobile", a.mobile}})).status(), 0);       // within the minute
    EXPECT_EQ(post("Public/getpass", form({{"mobile", "13900000099"}})).status(), 0);  // not registered
    clock_->advance(61);
    ASSERT_EQ(post("Public/getpass", form({{"mobile", a.mobile}})).status(), 1);
    const std::string second = texted_password();
    EXPECT_EQ(post("User/getuserinfo", "", other_device.cookie).status(), 1);

    // Only the latest texted password counts; its first login makes it the password and ends
    // every other session.
    EXPECT_EQ(login_with(first).status(), 0);
    Account b = login(Account{a.account, a.mobile, second, a.pay_password, ""});
    EXPECT_EQ(login_with(a.password).status(), 0);
    EXPECT_EQ(post("User/getuserinfo", "", a.cookie).status(), 700);
    EXPECT_EQ(post("User/getuserinfo", "", other_device.cookie).status(), 700);
    EXPECT_EQ(post("User/getuserinfo", "", b.cookie).status(), 1);
    EXPECT_EQ(login_with(second).status(), 1);

    EXPECT_EQ(post("User/getpaypass", "", b.cookie).status(), 0);  // still within the minute
    clock_->advance(61);
    ASSERT_EQ(post("User/getpaypass", "", b.cookie).status(), 1);
    std::smatch m;
    std::string sms = last_sms(a.mobile);
    ASSERT_TRUE(std::regex_search(sms, m, std::regex("提现密码：(\\w+)"))) << sms;
    EXPECT_NE(std::string(m[1]), a.pay_password);
    EXPECT_EQ(
        post("User/changepaypass", form({{"oldpass", m[1]}, {"newpass", "654321"}, {"newpass2", "654321"}}), b.cookie)
            .status(),
        1);

    // A texted password still unused dies when the owner changes the password: whoever read the
    // text cannot log in with it afterwards.
    clock_->advance(61);
    ASSERT_EQ(post("Public/getpass", form({{"mobile", a.mobile}})).status(), 1);
    const std::string unused = texted_password();
    ASSERT_EQ(post("User/changepass", form({{"oldpass", second}, {"newpass", "new-pass1"}, {"newpass2", "new-pass1"}}),
                   b.cookie)
                  .status(),
              1);
    EXPECT_EQ(login_with(unused).status(), 0);
    EXPECT_EQ(login_with("new-pass1").status(), 1);
}

TEST_F(ServerTest, FailedLoginsBackOffPerAccount) {
    Account a = register_user("13900000030");
    auto attempt = [&](const std::string& password) {
        return post("Public/login", form({{"username", a.account}, {"password", password}}));
    };
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(attempt("wrong" + std::to_string(i)).info(), "帐号或密码错误") << i;
    // Five failures: even the right password waits, and says for how long.
    Reply closed = attempt(a.password);
    EXPECT_EQ(closed.status(), 0);
    EXPECT_EQ(closed.info(), "密码错误次数过多，请30秒后再试");
    EXPECT_EQ(post("Public/login", form({{"username", a.mobile}, {"password", a.password}})).info(), closed.info());
    clock_->advance(29);
    EXPECT_EQ(attempt(a.password).info(), "密码错误次数过多，请1秒后再试");
    // Each further failure doubles the wait.
    clock_->advance(1);
    EXPECT_EQ(attempt("wrong6").info(), "帐号或密码错误");
    EXPECT_EQ(attempt(a.password).info(), "密码错误次数过多，请1分钟后再试");
    clock_->advance(60);
    EXPECT_EQ(attempt("wrong7").info(), "帐号或密码错误");
    EXPECT_EQ(attempt(a.password).info(), "密码错误次数过多，请2分钟后再试");
    clock_->advance(120);
    // The phone number names the same account.
    EXPECT_EQ(post("Public/login", form({{"username", a.mobile}, {"password", "wrong8"}})).status(), 0);
    EXPECT_EQ(attempt(a.password).info(), "密码错误次数过多，请4分钟后再试");
    clock_->advance(240);
    EXPECT_EQ(attempt(a.password).status(), 1);
    // A login that succeeds starts the count again.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(attempt("wrong").info(), "帐号或密码错误");
    EXPECT_EQ(attempt(a.password).status(), 1);
}

TEST_F(ServerTest, FailedLoginsBackOffPerAddress) {
    Account a = register_user("13900000031");
    // Guesses spread over many accounts from one address close that address.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(post("Public/login", form({{"username", std::to_string(200000 + i)}, {"password", "x"}})).status(), 0);
    Reply here = post("Public/login", form({{"username", a.account}, {"password", a.password}}));
    EXPECT_EQ(here.status(), 0);
    EXPECT_EQ(here.info(), "密码错误次数过多，请30秒后再试");
    EXPECT_EQ(post_from("127.0.0.2", "Public/login", form({{"username", a.account}, {"password", a.password}}))
                  .status(),
              1);
    clock_->advance(30);
    EXPECT_EQ(post("Public/login", form({{"username", a.account}, {"password", a.password}})).status(), 1);
}

// Account numbers are easy to guess: a stranger's wrong guesses close the account to the stranger's
// address only, and the owner elsewhere logs in as ever.
TEST_F(ServerTest, AStrangersGuessesCloseTheAccountOnlyToTheStrangersAddress) {
    Account a = register_user("13900000032");
    const std::string stranger = "127.0.0.2";
    auto from = [&](const std::string& address, const std::string& username, const std::string& password) {
        return post_from(address, "Public/login", form({{"username", username}, {"password", password}}));
    };
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(from(stranger, a.account, "wrong" + std::to_string(i)).info(), "帐号或密码错误") << i;
    EXPECT_EQ(from(stranger, a.account, a.password).info(), "密码错误次数过多，请30秒后再试");
    EXPECT_EQ(from(stranger, a.mobile, a.password).info(), "密码错误次数过多，请30秒后再试");
    for (const std::string& name : {a.account, a.mobile}) EXPECT_EQ(from("127.0.0.1", name, a.password).status(), 1);
    EXPECT_EQ(from("127.0.0.3", a.account, a.password).status(), 1);
    // The owner's success does not open the account to the stranger.
    EXPECT_EQ(from(stranger, a.account, a.password).info(), "密码错误次数过多，请30秒后再试");
}

// The password texted by recovery logs in once even where the account and the address wait.
TEST_F(ServerTest, TheTextedPasswordLogsInWhileTheAddressWaits) {
    Account a = register_user("13900000033");
    clock_->advance(61);  // the phone's minute between text messages
    auto login_with = [&](const std::string& password) {
        return post("Public/login", form({{"username", a.account}, {"password", password}}));
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login_with("wrong").status(), 0);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(post("Public/login", form({{"username", std::to_string(300000 + i)}, {"password", "x"}})).status(), 0);
    ASSERT_EQ(login_with(a.password).info(), "密码错误次数过多，请30秒后再试");
    ASSERT_EQ(post("Public/getpass", form({{"mobile", a.mobile}})).status(), 1);
    std::smatch m;
    const std::string sms = last_sms(a.mobile);
    ASSERT_TRUE(std::regex_search(sms, m, std::regex("登录密码：(\\w+)"))) << sms;
    const std::string texted = m[1];

    EXPECT_EQ(login_with("wrong").info(), "密码错误次数过多，请30秒后再试");
    Reply in = login_with(texted);
    EXPECT_EQ(in.status(), 1) << in.body;
    EXPECT_EQ(post("User/getuserinfo", "", in.set_cookie.substr(0, in.set_cookie.find(';'))).status(), 1);
    // Once: it is now the password, and this address still waits for its other guesses.
    EXPECT_EQ(login_with(texted).info(), "密码错误次数过多，请30秒后再试");
    EXPECT_EQ(login_with(a.password).info(), "密码错误次数过多，请30秒后再试");
    clock_->advance(30);
    EXPECT_EQ(login_with(texted).status(), 1);
    EXPECT_EQ(login_with(a.password).info(), "帐号或密码错误");
}

// Each registration costs two slow hashes: one address registers ten accounts in ten minutes.
TEST_F(ServerTest, RegistrationsFromOneAddressAreLimited) {
    auto reg = [&](const std::string& from, int n) {
        return post_from(from, "Public/reg", form({{"mobile", "136000000" + std::to_string(10 + n)}}));
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reg("127.0.0.2", i).status(), 1) << i;
    Reply refused = reg("127.0.0.2", 10);
    EXPECT_EQ(refused.status(), 0);
    EXPECT_EQ(refused.info(), "注册过于频繁，请稍后再试");
    // Refusals that cost no hash (a number taken) say so, not the limit.
    EXPECT_EQ(reg("127.0.0.2", 0).info(), "该手机号已注册，请直接登录");
    EXPECT_EQ(reg("127.0.0.1", 11).status(), 1);
    clock_->advance(599);
    EXPECT_EQ(reg("127.0.0.2", 12).info(), "注册过于频繁，请稍后再试");
    clock_->advance(1);
    EXPECT_EQ(reg("127.0.0.2", 13).status(), 1);
}

TEST_F(ServerTest, LogoutWithoutSessionStillSucceeds) {
    Reply r = post("Public/logout", "");
    EXPECT_EQ(r.status(), 1);
    EXPECT_NE(r.set_cookie.find("Max-Age=0"), std::string::npos);
}

}  // namespace
}  // namespace tobrin::server::testing

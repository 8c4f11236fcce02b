// The settings file, first start and restarts.
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "config.h"
#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

// Checks that server.conf, the database and the demo file have mode 0600, that the pay key passes
// is_pay_sign_key and that postback_secret has at least 32 characters. The demo account, with 5000
// points, exists only on the first start. A restart on the same folder keeps the key and live
// sessions.
TEST_F(ServerTest, SettingsArePrivateRandomAndKeptAcrossRestarts) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "server.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir_ / "tobrin.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = setting("pay_sign_key");
    EXPECT_TRUE(is_pay_sign_key(key)) << key.size();
    EXPECT_GE(setting("postback_secret").size(), 32u);

    // First start: a demo account that can log in and has points to spend; its passwords are in a
    // file only the owner may read.
    ASSERT_TRUE(server_->store().demo_account());
    ASSERT_EQ(::stat((dir_ / "demo-account.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(dir_ / "demo-account.txt");
    std::string line;
    std::getline(in, line);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex("demo account: (\\d+) password: (\\w+) withdrawal password: (\\w+)")))
        << line;
    // Account fields are account, mobile, password, pay_password and cookie, in that order, so the
    // three captures fill account, password and pay_password.
    Account d = login(Account{m[1], "", m[2], m[3], ""});
    EXPECT_EQ(record(d)["restcoin"], "5000");

    Account a = new_user("13900000030");
    stop_server();
    // Same folder and clock; the port may differ after the restart.
    start_server();
    EXPECT_FALSE(server_->store().demo_account()) << "the demo credential is made and shown once";
    EXPECT_EQ(setting("pay_sign_key"), key);
    EXPECT_EQ(post("User/getuserinfo", "", a.cookie).status(), 1) << "sessions survive a restart";
}

// The environment variable overrides the file. A 26-character lowercase hex key is accepted.
// Uppercase hex, 25 characters and a non-hex 'z' each make load_settings throw. After unset, the
// key comes from the file again. The server is stopped first and restarted at the end for
// TearDown.
TEST_F(ServerTest, EnvironmentOverridesAndBadKeysAreRefused) {
    stop_server();
    setenv("TOBRIN_PAY_SIGN_KEY", "0123456789abcdef0123456789", 1);
    EXPECT_EQ(load_settings(dir_).pay_sign_key, "0123456789abcdef0123456789");
    for (const char* bad : {"0123456789ABCDEF0123456789", "0123456789abcdef012345678", "zz23456789abcdef0123456789"}) {
        setenv("TOBRIN_PAY_SIGN_KEY", bad, 1);
        EXPECT_THROW(load_settings(dir_), std::runtime_error) << bad;
    }
    unsetenv("TOBRIN_PAY_SIGN_KEY");
    EXPECT_NE(load_settings(dir_).pay_sign_key, "0123456789abcdef0123456789");
    start_server();
}

}  // namespace
}  // namespace tobrin::server::testing

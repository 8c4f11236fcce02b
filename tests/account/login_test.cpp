#include <sys/stat.h>

#include "account_fixture.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/utility/net/NetUtility.h"
#include "sys/keychain.h"
#include "sys/log.h"
#include "sys/user_defaults.h"

namespace {

using accounttest::AccountTest;
using accounttest::Json;
using accounttest::record;

TEST_F(AccountTest, LoginBodyFieldByFieldWithEscaping) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    h->server().scriptOnce("Public/login", test::Reply::envelope(0, "密码错误"));
    // Values that must survive the form: "&", "=", "+", a blank, "%", "/" and Chinese.
    typeLogin(login, "a&b=c d+中", "p%/w 1");
    h->tap("登录");
    ASSERT_EQ(h->server().requestCountTo("Public/login"), 1u);
    auto req = h->server().lastRequestTo("Public/login");
    EXPECT_EQ(req.method, "POST");

    // The facts this machine gives, read the way the login reads them.
    const std::string mac = NetUtility::macAddress().value_or("");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"username", "a&b=c d+中"},
        {"password", "p%/w 1"},
        {"pid", "0"},
        {"os", "ios"},
        {"version", "1.0.3"},
        {"hardware", NetUtility::gethardware()},
        {"softver", "7.0"},
        {"mac", mac},
        {"clientip", NetUtility::localIPAddress()},
        {"imei", NetUtility::getIMEI()},
        {"nettype", NetUtility::getNetType().value_or("")},
        {"uuid", NetUtility::getUUID().value_or("")},
        {"isjarbroken", NetUtility::isJailBroken() ? "1" : "0"},
        {"telephone", "13912345678"},
        {"screen", "640x960"},
        {"ajax", "1"},
    };
    EXPECT_EQ(req.formFields(), want);
    // The raw bytes: each value escaped in UTF-8, every byte but letters, digits, "-", "." and "_".
    EXPECT_EQ(req.body.rfind("username=a%26b%3Dc%20d%2B%E4%B8%AD&password=p%25%2Fw%201&pid=0&os=ios&version=1.0.3&hardware=", 0),
              0u)
        << req.body;
    EXPECT_NE(req.body.find("&screen=640x960&ajax=1"), std::string::npos);
}

TEST_F(AccountTest, AccountIsCheckedBeforePassword) {
    struct Case {
        const char* account;
        const char* password;
        const char* alert;
    };
    const Case cases[] = {
        {"", "", "帐号不能为空"},
        {"", "pw", "帐号不能为空"},
        {"1001", "", "密码不能为空"},
    };
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    for (auto& c : cases) {
        typeLogin(login, c.account, c.password);
        h->tap("登录");
        ASSERT_EQ(h->alerts().size(), 1u) << c.account << "/" << c.password;
        EXPECT_EQ(alertMessage(), c.alert) << c.account << "/" << c.password;
        h->tapAlertButton("确定");
    }
    EXPECT_EQ(h->server().requestCountTo("Public/login"), 0u);
}

TEST_F(AccountTest, RefusedLoginStoresNothing) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    for (Json status : {Json(0), Json(2), Json("abc")}) {
        test::Reply r = test::Reply::json({{"status", status}, {"info", "密码错误"}, {"data", record()}});
        h->server().scriptOnce("Public/login", r);
    }
    for (int i = 0; i < 3; ++i) {
        typeLogin(login, "1001", "wrong");
        h->tap("登录");
        EXPECT_EQ(alertMessage(), "密码错误");
        h->tapAlertButton("确定");
    }
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_EQ(AccountController::getAccountInfo(), nullptr);
    EXPECT_FALSE(sys::UserDefaults::standard().stringForKey("UD101"));
    EXPECT_FALSE(LoginViewController::lastLoginPassword());
    EXPECT_EQ(h->topScreen(), login);
    EXPECT_EQ(login->numberField()->text(), "1001");
    EXPECT_EQ(login->passField()->text(), "wrong");
    EXPECT_TRUE(h->analyticsIds().empty() || h->analyticsIds().back() != "loginIn");
}

TEST_F(AccountTest, SuccessFromTheCentreStoresPopsTellsTheCentreThenRecords) {
    sys::LogCapture log;
    Json data = record("0");  // no inviter: the centre opens the profile editor
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    EXPECT_FALSE(h->bottomBarVisible());  // hidden by the login screen as it was built
    // A status given as the text "1" counts as success.
    h->server().scriptOnce("Public/login",
                           test::Reply::json({{"status", "1"}, {"info", "ok"}, {"data", data}}));
    h->server().script("User/getuserinfo", test::Reply::envelope(1, "", data));
    typeLogin(login, "1001", "s3cret!");
    h->tap("登录");

    EXPECT_TRUE(AccountController::isLogin());
    ASSERT_TRUE(AccountController::getAccountInfo());
    EXPECT_EQ(*AccountController::getAccountInfo(), data);
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("UD101"), "1001");
    EXPECT_EQ(LoginViewController::lastLoginPassword(), "s3cret!");
    // The keychain file is private to the user, and the password reached no log line.
    struct stat st {};
    ASSERT_EQ(::stat(sys::Keychain::shared().filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(log.contains("s3cret!"));

    // Popped, bar shown, then the centre pushed the editor without animation and hid the bar again.
    auto stack = h->stack(1);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonMsgViewController>(stack[0]));
    auto editor = std::dynamic_pointer_cast<BaseSettingViewController>(stack[1]);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->delegate(), std::static_pointer_cast<BaseSettingDelegate>(centre()));
    EXPECT_FALSE(h->bottomBarVisible());

    // "loginIn" after the centre was told, with the new record's userip and id.
    auto events = h->analyticsEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().id, "loginIn");
    EXPECT_EQ(events.back().attributes, (Json{{"userIp", "10.0.0.9"}, {"userId", "1001"}}));
}

TEST_F(AccountTest, SuccessWithInviterAndWithoutUserIp) {
    Json data = record(7);
    data.erase("userip");
    loginFromCentre(data);
    EXPECT_EQ(h->stack(1).size(), 1u);  // an inviter already: no editor
    EXPECT_TRUE(h->bottomBarVisible());
    auto events = h->analyticsEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().attributes, (Json{{"userId", "1001"}}));
}

// The centre refreshes the record as the login screen goes (its blocking User/getuserinfo runs
// before it is told of the login); "loginIn" still carries what the login reply said.
TEST_F(AccountTest, LoginInCarriesTheLoginReplysUserIpWhateverTheRefreshReturns) {
    struct Case {
        const char* name;
        Json loginIp;    // null: the login reply has no userip
        Json refreshIp;  // null: the refreshed record has none
        Json attributes;
    };
    const Case cases[] = {
        {"refresh says another address", "10.0.0.9", "192.168.7.7", {{"userIp", "10.0.0.9"}, {"userId", "1001"}}},
        {"refresh has none", "10.0.0.9", nullptr, {{"userIp", "10.0.0.9"}, {"userId", "1001"}}},
        {"login reply has none", nullptr, "192.168.7.7", {{"userId", "1001"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.reset();  // a fresh launch for each case
        SetUp();
        Json data = record(7), fresh = record(7);
        data.erase("userip");
        fresh.erase("userip");
        if (!c.loginIp.is_null()) data["userip"] = c.loginIp;
        if (!c.refreshIp.is_null()) fresh["userip"] = c.refreshIp;
        loginFromCentre(data, fresh);
        EXPECT_EQ(h->server().requestCountTo("User/getuserinfo"), 1u);
        EXPECT_EQ(*AccountController::getAccountInfo(), fresh);  // the refresh did land
        auto events = h->analyticsEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().id, "loginIn");
        EXPECT_EQ(events.back().attributes, c.attributes);
    }
}

TEST_F(AccountTest, SuccessWithoutDelegateOnlyStoresAndGoesBack) {
    // The login screen the request layer opens on an ended session has no delegate.
    h->tapTab(0);
    h->runUntilIdle();
    h->app()->didLogin();
    h->runUntilIdle();
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->delegate());
    h->server().scriptOnce("Public/login", test::Reply::envelope(1, "ok", record("0")));
    typeLogin(login, "1001", "pw");
    auto before = h->analyticsIds().size();
    h->tap("登录");
    EXPECT_TRUE(AccountController::isLogin());
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("UD101"), "1001");
    EXPECT_EQ(LoginViewController::lastLoginPassword(), "pw");
    EXPECT_NE(h->topScreenAs<LoginViewController>(), login);
    EXPECT_EQ(h->stack(0).size(), 1u);  // no profile editor although pid is 0
    EXPECT_TRUE(h->bottomBarVisible());
    EXPECT_EQ(h->analyticsIds().size(), before);
}

TEST_F(AccountTest, NoReplyLeavesTheScreenAsItWas) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    h->server().scriptOnce("Public/login", test::Reply::dropped());
    typeLogin(login, "1001", "pw");
    h->tap("登录");
    EXPECT_EQ(h->topAlert()->title, "网络错误");
    h->tapAlertButton("确定");
    // A reply that is not an object is no reply either.
    h->server().scriptOnce("Public/login", test::Reply::json(Json::array({1, 2})));
    h->tap("登录");
    EXPECT_TRUE(h->alerts().empty());
    EXPECT_EQ(h->topScreen(), login);
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_FALSE(LoginViewController::lastLoginPassword());
}

// The form's first texts: UD101 and the keychain item, with the one-time move of UD102.
TEST(LoginPrefill, AccountPasswordAndTheMoveOfUD102) {
    struct Case {
        const char* name;
        std::optional<std::string> ud101;
        std::optional<Json> ud102;  // absent, or the stored value
        std::optional<std::string> keychain;
        std::string wantAccount, wantPassword;
        std::optional<std::string> wantKeychain;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, "", "", std::nullopt},
        {"account only", "13800000000", std::nullopt, std::nullopt, "13800000000", "", std::nullopt},
        {"keychain only", "1001", std::nullopt, "kc", "1001", "kc", "kc"},
        {"empty keychain item", "1001", std::nullopt, "", "1001", "", ""},
        {"UD102 non-empty replaces the item", "1001", Json("old"), "kc", "1001", "old", "old"},
        {"UD102 non-empty, no item", std::nullopt, Json("old"), std::nullopt, "", "old", "old"},
        {"UD102 empty", "1001", Json(""), "kc", "1001", "kc", "kc"},
        {"UD102 not a text", "1001", Json(42), std::nullopt, "1001", "", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppHarness h;
        test::dismissAlerts(h);
        auto& defaults = sys::UserDefaults::standard();
        if (c.ud101) defaults.setString("UD101", *c.ud101);
        if (c.ud102) defaults.setObject("UD102", *c.ud102);
        if (c.keychain) LoginViewController::setLastLoginPassword(*c.keychain);
        h.tapTab(1);
        h.runUntilIdle();
        auto login = h.topScreenAs<LoginViewController>();
        ASSERT_TRUE(login);
        EXPECT_EQ(login->numberField()->text(), c.wantAccount);
        EXPECT_EQ(login->passField()->text(), c.wantPassword);
        EXPECT_FALSE(defaults.objectForKey("UD102"));
        EXPECT_EQ(LoginViewController::lastLoginPassword(), c.wantKeychain);
    }
}

TEST_F(AccountTest, KeyboardGoesAwayOnLineFeedAndOnTheBackground) {
    auto login = openLoginFromCentre();
    ASSERT_TRUE(login);
    fill(login->numberField(), "12");
    h->type("\n");
    EXPECT_FALSE(login->numberField()->isFirstResponder());
    EXPECT_EQ(login->numberField()->text(), "12");
    fill(login->passField(), "ab");
    EXPECT_TRUE(login->passField()->isFirstResponder());
    h->tapAt({300, 250});  // the empty area below the buttons, above the keyboard
    EXPECT_FALSE(login->passField()->isFirstResponder());
    // A tap on a field is the field's, not the background's.
    h->tap(login->numberField());
    EXPECT_TRUE(login->numberField()->isFirstResponder());
}

}  // namespace

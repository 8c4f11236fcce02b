// Memory warnings as a person meets them: a screen is left with something on it, another screen
// covers it, the system warns of low memory, and the person goes back. Below system 6 the covered
// screen has let its view go and comes back built anew; from system 6 on it comes back as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/content/Setting/RedeemViewController.h"
#include "code/utility/account/AccountController.h"
#include "render/presentation.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "support/payout_cases.h"
#include "ui/text_field.h"
#include "ui/text_view.h"

namespace {

using Json = nlohmann::ordered_json;

const Json kRecord{{"id", "1001"},    {"nickname", "阿明"},   {"pid", "5"},       {"coin", "120"},
                   {"costcoin", "20"}, {"restcoin", "100"}, {"coinnum", "7"}, {"banknum", "2"},
                   {"tuiguangnum", "3"}};

class MemoryWarning : public test::AppTest {
public:
    void start(const std::string& systemVersion, bool loggedIn) {
        test::HarnessOptions o;
        o.systemVersion = systemVersion;
        o.settings["pay_sign_key"] = "0123456789abcdef0123456789";
        AppTest::start(o);
        h->server().script("User/getuserinfo", test::Reply::envelope(1, "", kRecord));
        if (loggedIn) logIn(kRecord);
    }
    void tap(const std::string& text) {
        h->tap(text);
        h->advance(1);
    }
    void tab(int index) {
        h->tapTab(index);
        h->advance(1);
    }
    // What the field with that placeholder shows: its text (masked where it masks), else the placeholder.
    std::string shownIn(const std::string& placeholder) {
        for (auto& f : h->findType<ui::TextField>())
            if (f->placeholder() == placeholder) return f->shownText();
        ADD_FAILURE() << "no field " << placeholder << "\n" << h->screenText();
        return "";
    }
    void fill(const std::string& placeholder, const std::string& text) { test::fillPayoutField(*h, placeholder, text); }
    // The request on `path` ends the session: the request layer opens the login screen over this one.
    void sessionEndsOn(const std::string& path, const std::string& button) {
        h->server().scriptOnce(path, test::Reply::envelope(700, "请重新登录"));
        tap(button);
        dismissAlerts();
        h->advance(1);
        ASSERT_TRUE(h->shows("用户登录")) << h->screenText();
    }
    // The personal centre's settings menu (logged in).
    void openSettingsMenu() {
        tab(1);
        tap("mine_setinfo_normal");
        ASSERT_TRUE(h->shows("个人设置")) << h->screenText();
    }
    // The left edge of the redeem tab's running line now.
    double lineLeftEdge() {
        auto line = h->find(RedeemViewController::kLineText);
        if (!line) {
            ADD_FAILURE() << "no running line\n" << h->screenText();
            return 0;
        }
        return render::presentationAt(*line, render::clockSeconds()).frame.x;
    }
};

// One screen that lets go of something of the person's with its view.
struct Case {
    const char* name;
    bool loggedIn;
    // Takes the person to the screen, leaves something of theirs there, and covers it.
    std::function<void(MemoryWarning&)> leaveAndCover;
    // Goes back to the screen.
    std::function<void(MemoryWarning&)> goBack;
    // What the person sees there: built anew when the view was let go, else as left.
    std::function<void(MemoryWarning&, bool unloaded)> sees;
};

struct PasswordTwin {
    const char* row;
    const char* endpoint;
    const char* placeholders[3];
};
const PasswordTwin kPasswordTwins[] = {
    {"登陆密码修改", "User/changepass", {"请输入旧登录密码", "请输入新登录密码", "再次输入新登录密码"}},
    {"提现密码修改", "User/changepaypass", {"请输入旧提现密码", "请输入新提现密码", "再次输入新提现密码"}},
};

Case passwordCase(const PasswordTwin& twin) {
    return {twin.row, true,
            [&twin](MemoryWarning& t) {
                t.openSettingsMenu();
                t.tap(twin.row);
                t.fill(twin.placeholders[0], "old123");
                t.fill(twin.placeholders[1], "new4567");
                t.fill(twin.placeholders[2], "new4567");
                t.sessionEndsOn(twin.endpoint, "确定");
            },
            [](MemoryWarning& t) { t.tap("返回"); },
            [&twin](MemoryWarning& t, bool unloaded) {
                const char* typed[] = {"●●●●●●", "●●●●●●●", "●●●●●●●"};
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(t.shownIn(twin.placeholders[i]), unloaded ? twin.placeholders[i] : typed[i]);
            }};
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        passwordCase(kPasswordTwins[0]),
        passwordCase(kPasswordTwins[1]),
        // The typed texts go with the view; the chosen picker position stays and is sent.
        {"payout form", true,
         [](MemoryWarning& t) {
             t.tab(3);
             t.tap("Q币充值");
             t.fill("请输入QQ号", "12345");
             test::pickPayoutEntry(*t.h, "数量", "3个Q币");
             t.fill("请输入提现密码", "pw");
             t.sessionEndsOn("Pay/index", "提交");
         },
         [](MemoryWarning& t) { t.tap("返回"); },
         [](MemoryWarning& t, bool unloaded) {
             EXPECT_EQ(t.shownIn("请输入QQ号"), unloaded ? "请输入QQ号" : "12345");
             EXPECT_EQ(t.shownIn("请选择Q币个数"), unloaded ? "请选择Q币个数" : "3个Q币");
             EXPECT_EQ(t.shownIn("请输入提现密码"), unloaded ? "请输入提现密码" : "●●");
             t.h->server().scriptOnce("Pay/index", test::Reply::envelope(0, "积分不足"));
             t.tap("提交");
             auto sent = t.h->server().lastRequestTo("Pay/index");
             EXPECT_EQ(sent.field("qqnum"), unloaded ? "" : "12345");
             EXPECT_EQ(sent.field("qqamount"), "3");
         }},
        // The line starts again from the right when the tab's view is built anew.
        {"redeem tab", true,
         [](MemoryWarning& t) {
             t.tab(3);
             t.h->advance(20);
             t.tap("支付宝充值");
         },
         [](MemoryWarning& t) { t.h->tap("返回"); },
         [](MemoryWarning& t, bool unloaded) {
             if (unloaded) {
                 EXPECT_NEAR(t.lineLeftEdge(), 320, 1e-6);
             } else {
                 EXPECT_LT(t.lineLeftEdge(), 200);
             }
             EXPECT_TRUE(t.h->bottomBarVisible());
         }},
        // The number goes; the terms box is checked again.
        {"registration", false,
         [](MemoryWarning& t) {
             t.tab(1);
             t.tap("新用户注册");
             t.fill("请输入用于接收登录密码的手机号", "13800138000");
             t.tap("form_chk_checked");
             t.tap("《服务条款》");
         },
         [](MemoryWarning& t) { t.tap("返回"); },
         [](MemoryWarning& t, bool unloaded) {
             EXPECT_EQ(t.shownIn("请输入用于接收登录密码的手机号"),
                       unloaded ? "请输入用于接收登录密码的手机号" : "13800138000");
             EXPECT_EQ(t.h->shows("form_chk_checked"), unloaded);
         }},
        // Built anew, the login form shows what is stored for it (nothing yet), not what was typed.
        {"login", false,
         [](MemoryWarning& t) {
             t.tab(1);
             t.fill("请输入Tobrin号/手机号", "13912345678");
             t.fill("请输入密码", "pw");
             t.tap("新用户注册");
         },
         [](MemoryWarning& t) { t.tap("返回"); },
         [](MemoryWarning& t, bool unloaded) {
             EXPECT_EQ(t.shownIn("请输入Tobrin号/手机号"), unloaded ? "请输入Tobrin号/手机号" : "13912345678");
             EXPECT_EQ(t.shownIn("请输入密码"), unloaded ? "请输入密码" : "●●");
         }},
        // Built anew while nobody is logged in, the personal centre opens the login screen at once.
        {"personal centre", false,
         [](MemoryWarning& t) {
             t.tab(1);
             t.tap("返回");
             ASSERT_TRUE(t.h->shows("btn_login_normal")) << t.h->screenText();
             t.tab(0);
         },
         [](MemoryWarning& t) { t.tab(1); },
         [](MemoryWarning& t, bool unloaded) {
             EXPECT_EQ(t.h->shows("用户登录"), unloaded) << t.h->screenText();
             EXPECT_EQ(t.h->shows("btn_login_normal"), !unloaded);
         }},
        // Built anew, the profile editor fills its fields from the record again.
        {"profile editor", true,
         [](MemoryWarning& t) {
             t.openSettingsMenu();
             t.tap("个人资料修改");
             ASSERT_EQ(t.shownIn("请输入昵称"), "阿明") << t.h->screenText();
             t.fill("请输入昵称", "小红");
             t.sessionEndsOn("User/setuserinfo", "保存");
         },
         [](MemoryWarning& t) { t.tap("返回"); },
         [](MemoryWarning& t, bool unloaded) { EXPECT_EQ(t.shownIn("请输入昵称"), unloaded ? "阿明" : "小红"); }},
        // The menu comes back whole, built anew or not.
        {"settings menu", true,
         [](MemoryWarning& t) {
             t.openSettingsMenu();
             t.tap("个人资料修改");
         },
         [](MemoryWarning& t) { t.tap("返回"); },
         [](MemoryWarning& t, bool) {
             for (const char* row : {"个人资料修改", "登陆密码修改", "提现密码修改", "找回提现密码"})
                 EXPECT_TRUE(t.h->shows(row)) << row << "\n" << t.h->screenText();
         }},
        // Built anew, the home tab asks for its first page again.
        {"home tab", false,
         [](MemoryWarning& t) {
             t.h->server().clearRequests();
             t.tab(2);
         },
         [](MemoryWarning& t) {
             t.tab(0);
             t.dismissAlerts();
         },
         [](MemoryWarning& t, bool unloaded) {
             auto sent = t.h->server().requestsTo("Public/adlist");
             ASSERT_EQ(sent.size(), unloaded ? 1u : 0u);
             for (const auto& request : sent) EXPECT_EQ(request.body, "os=ios&n=1&perPage=15&ajax=1");
         }},
        // The composer lets go of its texts with its view: the one typed and the right button's title.
        {"composer", false,
         [](MemoryWarning& t) {
             t.h->open("ZEZInputController");
             t.h->advance(1);  // the keyboard opens once the screen is on show
             t.h->paste("你好");
             t.h->open("SettingViewController");
             t.h->advance(1);
         },
         [](MemoryWarning& t) { t.tap("返回"); },
         [](MemoryWarning& t, bool unloaded) {
             auto texts = t.h->findType<ui::TextView>();
             ASSERT_EQ(texts.size(), 1u) << t.h->screenText();
             EXPECT_EQ(texts[0]->text(), unloaded ? "" : "你好");
             EXPECT_EQ(t.h->shows("发送"), !unloaded);
         }},
    };
    return all;
}

TEST_F(MemoryWarning, ACoveredScreenComesBackBuiltAnewBelowSystem6) {
    struct System {
        const char* version;
        bool unloads;
    };
    for (const System system : {System{"5.1", true}, System{"6.0", false}, System{"7.0", false}}) {
        for (const auto& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + " on system " + system.version);
            start(system.version, c.loggedIn);
            c.leaveAndCover(*this);
            if (HasFatalFailure()) return;
            h->memoryWarning();
            c.goBack(*this);
            c.sees(*this, system.unloads);
        }
    }
}

// The console's command delivers the warning; help lists it.
TEST_F(MemoryWarning, TheConsoleDeliversOne) {
    start("5.1", true);
    EXPECT_NE(h->command("help").find("memory-warning"), std::string::npos);
    tab(3);
    h->advance(20);
    tap("话费充值");
    EXPECT_EQ(h->command("memory-warning"), "");
    h->tap("返回");
    EXPECT_NEAR(lineLeftEdge(), 320, 1e-6);
}

}  // namespace

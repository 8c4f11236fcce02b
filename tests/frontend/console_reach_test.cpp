// What the console says when a person names something a finger cannot reach, what it lists of an
// alert's fields and of a screen under a wall: the real application in the harness, the console's
// own commands, and the screen as the console prints it.
#include <gtest/gtest.h>

#include <regex>

#include "earning_hub/hub_support.h"
#include "frontend/screen_reader.h"
#include "services/offer_walls.h"
#include "support/app_harness.h"
#include "support/logged_in_app.h"
#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/label.h"

namespace {

using Json = nlohmann::ordered_json;

using test::dismissAlerts;

// The alert block of the screen text, from its title line to its buttons.
std::string alertBlock(const std::string& screen) {
    auto from = screen.find("+-- alert:");
    return from == std::string::npos ? std::string() : screen.substr(from);
}

// The forgotten-password alert: its field is listed as it fills, typing goes into it, and what was
// typed is what the request sends. On system 7 the alert's own field takes the typing at once;
// before, the application lays a field of its own in the alert, which the console says how to reach.
TEST(ConsoleAlerts, TheFieldOfTheForgottenPasswordAlertListsAndTakesTyping) {
    struct Case {
        const char* system;
        bool editingAtOnce;
    };
    for (const Case& c : {Case{"7.0", true}, Case{"6.1", false}}) {
        SCOPED_TRACE(c.system);
        test::AppHarness h(test::HarnessOptions{.settings = {{"system_version", c.system}}});
        h.server().script("Public/getpass", test::Reply::envelope(1, "密码已发送"));
        dismissAlerts(h);
        h.tapTab(1);
        EXPECT_EQ(h.command("tap 忘记密码"), "");
        std::string block = alertBlock(h.screenText());
        ASSERT_EQ(block.rfind("+-- alert: 请输入注册时的手机号\n", 0), 0u) << block;
        // The message is a line feed that makes room for the field: no blank line.
        EXPECT_EQ(block.find("| \n"), std::string::npos) << block;
        if (c.editingAtOnce) {
            EXPECT_NE(block.find("| <> [number pad] (typing goes here: type TEXT)\n"), std::string::npos) << block;
        } else {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(block, m, std::regex(R"(\| <> \(tapat (\d+) (\d+) to type here\)\n)"))) << block;
            EXPECT_EQ(h.command("tapat " + m[1].str() + " " + m[2].str()), "");
        }
        EXPECT_EQ(h.command("type 13800138001"), "");
        block = alertBlock(h.screenText());
        EXPECT_NE(block.find("| <13800138001> [number pad] (typing goes here: type TEXT)\n| 0:[确定] 1:[取消]"),
                  std::string::npos)
            << block;
        EXPECT_EQ(h.command("alert 确定"), "");
        ASSERT_EQ(h.server().requestCountTo("Public/getpass"), 1u);
        EXPECT_EQ(h.server().requestsTo("Public/getpass").back().body, "mobile=13800138001&ajax=1");
    }
}

// Logged in on the mine tab, whose list scrolls under the navigation bar and stops above the tab bar.
struct MineTab {
    test::AppHarness h;
    MineTab() { test::logInOnMineTab(h); }
};

// A text the screen lists that a finger cannot reach: the console says what lies over it and what
// brings it within reach, where it used to say that nothing shows it.
TEST(ConsoleTaps, SayWhatCoversATextAndWhatBringsItIn) {
    struct Case {
        const char* what;
        std::function<void(test::AppHarness&)> arrange;
        std::string command, reply;
    };
    const Case cases[] = {
        {"a row below the list's end", [](test::AppHarness&) {}, "tap 更换帐号",
         "更换帐号 is off-screen, below; drag up: drag 160 343 160 157\n"},
        {"a button whose row is scrolled under the navigation bar",
         [](test::AppHarness& h) { h.drag({160, 343}, {160, 157}); }, "tap 编辑资料",
         "编辑资料 is under the navigation bar; drag down: drag 160 157 160 343\n"},
        {"a button under an alert",
         [](test::AppHarness&) { ui::AlertView::make("提示", "稍候", {}, "确定")->show(); }, "tap 刷新",
         "刷新 is under the alert \"提示\"; answer it first (alert N or alert TITLE)\n"},
        {"a text that is nowhere", [](test::AppHarness&) {}, "tap 没有这个", "nothing shows \"没有这个\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MineTab t;
        c.arrange(t.h);
        t.h.runUntilIdle();
        const std::string before = t.h.screenText();
        EXPECT_EQ(t.h.command(c.command), c.reply);
        EXPECT_EQ(t.h.screenText(), before) << "the tap went somewhere";
    }
}

// The drag the console gives brings the button out from under the bar, and the tap then reaches it.
TEST(ConsoleTaps, TheDragTheyGiveBringsTheButtonWithinReach) {
    MineTab t;
    t.h.drag({160, 343}, {160, 157});
    EXPECT_NE(t.h.screenText().find("| [编辑资料]\n"), std::string::npos) << "the screen lists it";
    std::smatch m;
    const std::string reply = t.h.command("tap 编辑资料");
    ASSERT_TRUE(std::regex_search(reply, m, std::regex(R"(; drag down: (drag \d+ \d+ \d+ \d+)\n)"))) << reply;
    EXPECT_EQ(t.h.command(m[1].str()), "");
    EXPECT_EQ(t.h.command("tap 编辑资料"), "");
    EXPECT_NE(t.h.screenText().find("- 个人资料修改\n"), std::string::npos) << t.h.screenText();
}

// A button partly under an opaque view is tapped where it shows; one wholly under it is not listed,
// and a tap on it says what lies over it.
TEST(ConsoleTaps, ReachWhatShowsOfAButtonAndNameWhatHidesTheRest) {
    test::AppHarness h;
    dismissAlerts(h);
    struct Case {
        const char* title;
        ui::Rect cover;  // over the button at (90, 200, 143, 40)
        bool listed;
        std::string reply;
        int taps;
    };
    const Case cases[] = {
        {"半遮", {0, 180, 320, 45}, true, "", 1},
        {"全遮", {0, 180, 320, 80}, false, "全遮 is under what shows \"盖子\"\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto button = ui::Button::make(ui::Button::Type::Custom, {90, 200, 143, 40});
        button->setTitle(c.title);
        int taps = 0;
        button->addTarget(ui::TouchUpInside, [&](ui::Button&) { ++taps; });
        auto cover = std::make_shared<ui::View>(c.cover);
        cover->setBackgroundColor(ui::Color::white());
        cover->addSubview(std::make_shared<ui::Label>(ui::Rect{10, 0, 100, 20}, "盖子"));
        h.window().addSubview(button);
        h.window().addSubview(cover);
        EXPECT_EQ(h.screenText().find(std::string("[") + c.title + "]") != std::string::npos, c.listed) << h.screenText();
        EXPECT_EQ(h.command(std::string("tap ") + c.title), c.reply);
        EXPECT_EQ(taps, c.taps);
        cover->removeFromSuperview();
        button->removeFromSuperview();
    }
}

// An offer wall over the screen: the console lists the wall and what is in front of it, not the
// list, the title bar or the tab bar beneath it. The O2Omobi wall is presented over the screens,
// the YouMi wall lies over the whole window; the tab bar is left under both.
TEST(ConsoleWalls, ListOnlyWhatAWallOverTheScreenLeavesInSight) {
    struct Case {
        int row;
        std::string network, tapReply;
    };
    const Case cases[] = {
        {0, "O2Omobi", "赚积分 is under what shows \"O2Omobi 积分墙\"\n"},
        {1, "YouMi", "赚积分 is under what shows \"YouMi 积分墙\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        hubtest::Hub t;
        t.start([](test::FakeServer& s) {
            s.script("Public/adlist",
                     test::Reply::envelope(1, "", hubtest::adlistData(hubtest::entries(6), 6)));
        });
        ASSERT_NE(t.h->screenText().find("== 做任务赚积分 =="), std::string::npos) << t.h->screenText();
        t.tapRow(c.row);
        t.h->advance(1);
        const std::string screen = t.h->screenText();
        EXPECT_NE(screen.find(c.network + " 积分墙\n"), std::string::npos) << screen;
        EXPECT_NE(screen.find("[关闭]\n"), std::string::npos) << screen;
        for (const char* beneath : {"== 做任务赚积分 ==", "\n- ", "[赚积分]", "[我的]"})
            EXPECT_EQ(screen.find(beneath), std::string::npos) << beneath << " in\n" << screen;
        EXPECT_EQ(t.h->command("tap 赚积分"), c.tapReply);
        EXPECT_EQ(t.h->command("tap 关闭"), "");
        EXPECT_NE(t.h->screenText().find("== 做任务赚积分 =="), std::string::npos) << t.h->screenText();
    }
}

}  // namespace

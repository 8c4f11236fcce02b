// The application's screens painted headless and compared with the reference pictures kept here
// (reference_picture.h says how to take new ones).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "code/content/AppMarket/PromoteWebController.h"
#include "code/utility/UExtend/RichText.h"
#include "code/utility/net/NetUtility.h"
#include "render/bitmap.h"
#include "reference_picture.h"
#include "scenes.h"
#include "api.h"
#include "support/payout_cases.h"
#include "sys/runloop.h"
#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/web_view.h"

namespace {

// What happens after the picture is taken (nothing for most scenes).
using Cleanup = std::function<void()>;

// One screenshot case. Its name is both the test's name suffix and the reference picture's name.
// That makes every name unique and limited to the characters a gtest name allows. The options and
// script are handed to shots::launch together.
struct Scene {
    std::string name;
    test::HarnessOptions options;
    // Sets up the fake server's replies for this scene. Scenes that need no scripted reply leave
    // it empty with {}.
    std::function<void(test::FakeServer&)> script;
    // Brings the screen to the state shown and checks that it got there.
    std::function<Cleanup(test::AppHarness&)> act;
};

// Lets gtest print a failing parameter by its scene name rather than as raw bytes.
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

// Last week's ranking as the server sends it: five places, the first worth `top`.
test::Reply rankingReply(const std::string& top) {
    // Five rows, each field a string. Uids step by 7 from 100231 (100231, 100238, …, 100259),
    // ranks run "1" to "5", and total matches the row count.
    auto rows = nlohmann::ordered_json::array();
    // Holds top's c_str() pointer, which stays valid because top is a reference that outlives the
    // loop.
    const char* values[] = {top.c_str(), "960", "512", "75", "8"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({{"uid", std::to_string(100231 + i * 7)}, {"content", values[i]}, {"rank", std::to_string(i + 1)}});
    return test::Reply::envelope(1, "", {{"data", rows}, {"total", 5}});
}

// A ranking opened the way a developer does, its list on screen.
void openRanking(test::AppHarness& h, const std::string& screen, const std::string& middleHeader) {
    // The second of advance lets the pushed screen load and lay out. Finding "第5名" shows that the
    // last of the five rows is on screen.
    h.open(screen);
    h.advance(1);
    EXPECT_TRUE(h.shows(middleHeader)) << h.screenText();
    EXPECT_TRUE(h.shows("第5名")) << h.screenText();
    // A pushed ranking screen hides the bottom bar, unlike the tab screens.
    EXPECT_FALSE(h.bottomBarVisible());
}

// The redeem tab's row for a kind, tapped: the payout form, once its push is done.
void openPayoutForm(test::AppHarness& h, const std::string& kind) {
    // Tab 3 is the redeem tab. Each advance after a tap lets the tab switch or the push settle
    // before the next tap looks for its target.
    h.tapTab(3);
    h.advance(1);
    h.tap(kind);
    h.advance(1);
    // The pushed form is titled with the kind tapped, which confirms the right row was hit.
    EXPECT_EQ(h.topScreen()->title(), kind) << h.screenText();
}

// Each entry becomes one instance of Screens.MatchReference, in this order.
const Scene kScenes[] = {
    {"guide", shots::firstLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         EXPECT_TRUE(h.app()->guideView()) << "the first launch shows the guide";
         return {};
     }},
    {"home", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         EXPECT_EQ(h.selectedTab(), 0);
         EXPECT_TRUE(h.shows("zaz－渠道4")) << h.screenText();
         EXPECT_FALSE(h.shows("zaz－渠道5")) << "the first page drops its last entry";
         return {};
     }},
    {"update_alert", shots::laterLaunch(),
     [](test::FakeServer& s) {
         // Status 1 with the new version, a local download url and the notice text, which is also
         // the envelope's message.
         s.script("Public/enterapp", test::Reply::envelope(1, "发现新版本 1.1，请立即更新",
                                                           {{"version", "1.1"},
                                                            {"url", "http://127.0.0.1/tobrin.ipa"},
                                                            {"con", "发现新版本 1.1，请立即更新"}}));
     },
     [](test::AppHarness& h) -> Cleanup {
         auto alert = h.topAlert();
         EXPECT_TRUE(alert && alert->title == "更新通知") << "the update check shows its alert";
         return {};
     }},
    {"progress", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         // The overlay a request with a view lays over the screen while it waits.
         auto hud = std::make_shared<HudDictPtr>(
             NetUtility::addHudDictInView_andStr(h.topScreen()->view(), NetUtility::kHudText));
         // The advance after display lets the overlay finish appearing before it is counted, so
         // the picture shows it in place.
         NetUtility::displayHudDict(*hud);
         h.advance(1);
         auto shown = h.findType<ui::ProgressHUD>();
         EXPECT_EQ(shown.size(), 1u);
         if (!shown.empty()) {
             EXPECT_EQ(shown[0]->labelText(), NetUtility::kHudText);
         }
         // The cleanup runs only after the picture is taken, so the overlay stays on screen for
         // it. The shared_ptr moves ownership of the HUD into the lambda. h is captured by
         // reference, which is sound because the test body keeps the harness alive until the
         // cleanup has run.
         return [hud, &h] {
             // Releasing the HUD and running to idle lets its removal finish before the harness is
             // torn down.
             NetUtility::releaseHudDict(std::move(*hud));
             h.runUntilIdle();
         };
     }},
    {"simulator_alert", shots::onSimulator(), {},
     [](test::AppHarness& h) -> Cleanup {
         // Under the simulator options, the refusal alert sits over the home tab rather than
         // replacing it.
         EXPECT_EQ(h.selectedTab(), 0) << "the home tab behind the refusal";
         auto alert = h.topAlert();
         EXPECT_TRUE(alert && alert->message == "本应用不支持模拟器运行") << h.screenText();
         return {};
     }},
    {"alert_three_lines", shots::laterLaunch(),
     [](test::FakeServer& s) {
         // The server words its update notice as it likes; this one takes three lines.
         const std::string notice = "发现新版本 1.1：修复了提示文字显示不全的问题，新增每日签到提醒，兑换记录可按月份查看，请立即更新";
         // The envelope carries no version field here, only the url and the long notice. The check
         // still expects the alert's title.
         s.script("Public/enterapp",
                  test::Reply::envelope(1, notice, {{"url", "http://127.0.0.1/tobrin.ipa"}, {"con", notice}}));
     },
     [](test::AppHarness& h) -> Cleanup {
         auto alert = h.topAlert();
         EXPECT_TRUE(alert && alert->title == "更新通知") << h.screenText();
         return {};
     }},
    {"terms_page", shots::laterLaunch(),
     [](test::FakeServer& s) { s.script("Page/agreement", test::Reply::text(tobrin::server::find_page("Page/agreement"))); },
     [](test::AppHarness& h) -> Cleanup {
         // The registration screen's terms, as the reference server serves them.
         h.tapTab(1);
         // Tab 1 leads to registration, whose terms link opens a web view.
         h.advance(1);
         h.tap("新用户注册");
         h.advance(1);
         h.tap("《服务条款》");
         auto web = h.findType<ui::WebView>();
         EXPECT_EQ(web.size(), 1u);
         if (!web.empty()) {
             // Runs the main run loop until the web view stops loading, for at most five seconds.
             // A timeout makes runUntil return false and fails the check. The later advance(2)
             // lets the page paint.
             EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return !web[0]->isLoading(); }, std::chrono::seconds(5)));
         }
         h.advance(2);
         EXPECT_TRUE(h.shows("Tobrin服务条款")) << h.screenText();
         return {};
     }},
    {"more", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         // Tab 2 is the "more" tab, and the wheel scenes start from it too.
         h.tapTab(2);
         h.advance(1);
         EXPECT_TRUE(h.shows("版本更新")) << h.screenText();
         return {};
     }},
    {"settings_menu", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         // Screens are opened by class name. h.open returns the new screen, as the promote scene
         // relies on.
         h.open("SettingViewController");
         h.advance(1);
         EXPECT_TRUE(h.shows("注销帐号")) << h.screenText();
         return {};
     }},
    {"wheel", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.tapTab(2);
         h.tap("幸运抽奖");
         h.advance(1);
         EXPECT_TRUE(h.shows("zhuanPan_jiantou")) << h.screenText();
         return {};
     }},
    {"wheel_spinning", shots::laterLaunch(),
     [](test::FakeServer& s) {
         // The lottery reply the spin receives when it starts.
         s.script("User/lottery", test::Reply::envelope(1, "", {{"lottery", 2000}, {"restcoin", "2480"}}));
     },
     [](test::AppHarness& h) -> Cleanup {
         h.tapTab(2);
         h.tap("幸运抽奖");
         h.advance(1);
         h.tap("zhuanPan_jiantou");
         h.tapAlertButton("确定抽奖");
         // The fractional advance stops the clock partway through the spin, so the picture catches
         // the wheel moving. No result alert has appeared yet.
         h.advance(1.25);
         EXPECT_FALSE(h.topAlert()) << "still turning";
         return {};
     }},
    {"money_records", shots::laterLaunch(),
     [](test::FakeServer& s) {
         // Three rows against a total of 8 leave more to fetch, so the list ends with "加载更多".
         auto rows = nlohmann::ordered_json::array();
         const char* kinds[][3] = {{"2个Q币", "兑换2个Q币到QQ 12345678，消耗200积分，处理中", "12"},
                                   {"20元", "充值20元话费到手机 13800000000，消耗2000积分，已完成", "11"},
                                   {"50元", "兑换50元到支付宝 pay@example.com（张三），消耗5000积分，已完成", "9"}};
         for (auto& k : kinds)
             rows.push_back({{"id", k[2]}, {"amount", k[0]}, {"addtime", 1700000000}, {"content22", k[1]}});
         s.script("Pay/log", test::Reply::envelope(1, "", {{"data", rows}, {"total", 8}}));
     },
     [](test::AppHarness& h) -> Cleanup {
         h.open("MoneyRecordViewController");
         h.advance(1);
         EXPECT_TRUE(h.shows("加载更多")) << h.screenText();
         return {};
     }},
    {"score_records", shots::laterLaunch(),
     [](test::FakeServer& s) {
         auto rows = nlohmann::ordered_json::array();
         const char* entries[][2] = {{"+10", "幸运抽奖中奖"}, {"-20", "幸运抽奖消耗"}, {"+1", "每日签到"},
                                     {"+30", "YouMi 任务奖励"}, {"+5000", "新手体验积分"}};
         int id = 40;
         for (auto& e : entries)
             rows.push_back({{"id", std::to_string(id--)}, {"coin", e[0]}, {"content", e[1]}, {"addtime", 1700000000 - id * 3600}});
         // The total equals the five rows sent, so the list reports "已加载全部" instead of offering
         // more.
         s.script("Coinlog/index", test::Reply::envelope(1, "", {{"data", rows}, {"total", 5}}));
     },
     [](test::AppHarness& h) -> Cleanup {
         h.open("ScoreDetailViewController");
         h.advance(1);
         EXPECT_TRUE(h.shows("已加载全部")) << h.screenText();
         return {};
     }},
    {"apply_records", shots::laterLaunch(),
     [](test::FakeServer& s) {
         auto rows = nlohmann::ordered_json::array();
         // Two invitees. The second has a masked phone number as nickname and zero points, so both
         // kinds of row are drawn.
         rows.push_back({{"id", "100007"}, {"nickname", "阿明"}, {"coin", "120"}, {"addtime", 1700000000}});
         rows.push_back({{"id", "100005"}, {"nickname", "138****0001"}, {"coin", "0"}, {"addtime", 1699900000}});
         s.script("Invite/user", test::Reply::envelope(1, "", {{"data", rows}, {"total", 2}}));
     },
     [](test::AppHarness& h) -> Cleanup {
         h.open("ApplyDetailViewController");
         h.advance(1);
         EXPECT_TRUE(h.shows("阿明")) << h.screenText();
         return {};
     }},
    {"person_settings_menu", shots::laterLaunch(), shots::scriptAccount,
     [](test::AppHarness& h) -> Cleanup {
         // scriptAccount gives the settings menu an account to show.
         shots::openSettingsMenu(h);
         EXPECT_TRUE(h.shows("找回提现密码")) << h.screenText();
         EXPECT_FALSE(h.bottomBarVisible());
         return {};
     }},
    {"login_password", shots::laterLaunch(), shots::scriptAccount,
     [](test::AppHarness& h) -> Cleanup {
         shots::openSettingsMenu(h);
         h.tap("登陆密码修改");
         h.advance(1);
         // One field typed (masked), the others at their prompts.
         h.tap("请输入旧登录密码");
         // The newline ends the entry, so the typed field shows its masked text while the next
         // field keeps its prompt.
         h.type("secret");
         h.type("\n");
         EXPECT_TRUE(h.shows("请输入新登录密码")) << h.screenText();
         return {};
     }},
    {"withdrawal_password", shots::laterLaunch(), shots::scriptAccount,
     [](test::AppHarness& h) -> Cleanup {
         shots::openSettingsMenu(h);
         h.tap("提现密码修改");
         h.advance(1);
         EXPECT_TRUE(h.shows("请输入旧提现密码")) << h.screenText();
         return {};
     }},
    {"profile_editor", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         shots::openProfileEditor(h, shots::profileRecord());
         EXPECT_TRUE(h.shows("资料设置")) << h.screenText();
         EXPECT_TRUE(h.shows("王小明")) << h.screenText();
         EXPECT_TRUE(h.shows("1990-03-01")) << h.screenText();
         return {};
     }},
    {"profile_date_picker", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         // Blanking these fields, with pid "0", opens the editor the way a fresh account sees it.
         // The birthday shows its prompt, which is then tapped.
         auto fresh = shots::profileRecord();
         for (const char* key : {"nickname", "fullname", "sex", "birth"}) fresh[key] = "";
         fresh["pid"] = "0";
         shots::openProfileEditor(h, fresh);
         h.tap("请输入您的生日");
         h.advance(1);
         EXPECT_TRUE(h.shows("出生日期")) << h.screenText();
         // The picker is expected to open showing the year 2023.
         EXPECT_TRUE(h.shows("2023年")) << h.screenText();
         return {};
     }},
    {"rich_list", shots::laterLaunch(), [](test::FakeServer& s) { s.script("Rank/index", rankingReply("4280")); },
     [](test::AppHarness& h) -> Cleanup {
         openRanking(h, "RichListViewController", "周积分");
         return {};
     }},
    {"hero_list", shots::laterLaunch(), [](test::FakeServer& s) { s.script("Rank/index", rankingReply("12")); },
     [](test::AppHarness& h) -> Cleanup {
         openRanking(h, "HeroViewController", "用户数");
         return {};
     }},
    {"promote", shots::laterLaunch(),
     [](test::FakeServer& s) { s.script("Page/promote", test::Reply::text(tobrin::server::find_page("Page/promote"))); },
     [](test::AppHarness& h) -> Cleanup {
         // dynamic_pointer_cast yields null if the opened screen is not a PromoteWebController.
         // The early return avoids dereferencing it.
         auto screen = std::dynamic_pointer_cast<PromoteWebController>(h.open("PromoteWebController"));
         EXPECT_TRUE(screen);
         if (!screen) return {};
         // Waits up to ten seconds of real run-loop time for the page to load, then gives it a
         // second to paint.
         EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return !screen->webView()->isLoading(); },
                                                   std::chrono::seconds(10)));
         h.advance(1);
         EXPECT_TRUE(h.shows("生成推广链接")) << h.screenText();
         return {};
     }},
    {"composer_emoticons", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.open("ZEZInputController");
         h.advance(1);
         h.type("今天又完成了三个任务");
         h.tap("btn_smile");
         // Tag 100 + n inserts code [n], so 102, 114 and 125 give [2][14][25]. The buttons are
         // looked up again for each tag, which also finds any created by an earlier tap.
         for (int tag : {102, 114, 125})
             for (auto& b : h.findType<ui::Button>())
                 if (b->tag() == tag) h.tap(b);
         EXPECT_TRUE(h.shows("今天又完成了三个任务[2][14][25]")) << h.screenText();
         // The counter is expected at 10/140, the count of the ten typed characters.
         EXPECT_TRUE(h.shows("10/140")) << h.screenText();
         return {};
     }},
    // No screen lays out rich text yet: a panel over the home tab shows what the layout draws.
    {"rich_text", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         // A 300×120 panel at (10, 80). Both blocks are drawn at x 10 and wrap at 280, the second
         // 80 points below the first.
         auto panel = std::make_shared<ui::View>(ui::Rect{10, 80, 300, 120});
         panel->setBackgroundColor(ui::Color::white());
         drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_wordsColor(
             "今天完成了三个任务[2]，明天继续加油[14][25]！一行写不下的字会折到下一行[7]", panel, 16, 280, 10, 10,
             ui::Color::rgb255(60, 60, 60));
         // The last argument is the cut count, 10. The checks below expect the text from "后" on to
         // be dropped.
         drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber(
             "只显示前十个字[3]后面的都不显示", panel, 14, 280, 10, 90, 10);
         h.topScreen()->view()->addSubview(panel);
         // Running to idle lays the panel out before the screen's text is read.
         h.runUntilIdle();
         EXPECT_TRUE(h.shows("只")) << h.screenText();
         EXPECT_FALSE(h.shows("后")) << h.screenText();
         return {};
     }},
    {"action_sheet", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.open("ZEZActionSheet");
         h.advance(1);
         EXPECT_TRUE(h.shows("内容区域")) << h.screenText();
         return {};
     }},
    {"redeem", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.tapTab(3);
         // The running line part of the way across.
         h.advance(10);
         EXPECT_TRUE(h.shows("支付宝充值")) << h.screenText();
         // The redeem tab keeps the bottom bar, unlike the pushed screens.
         EXPECT_TRUE(h.bottomBarVisible());
         return {};
     }},
    {"payout_qq", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "Q币充值");
         // A number typed, an entry chosen, the password masked.
         test::fillPayoutField(h, "请输入QQ号", "12345678");
         test::pickPayoutEntry(h, "数量", "2个Q币");
         test::fillPayoutField(h, "请输入提现密码", "123456");
         // Sends the return command once all three entries are in.
         h.command("return");
         h.advance(1);
         EXPECT_TRUE(h.shows("2个Q币")) << h.screenText();
         return {};
     }},
    {"payout_phone", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "话费充值");
         EXPECT_TRUE(h.shows("请选择话费金额")) << h.screenText();
         return {};
     }},
    {"payout_alipay", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "支付宝充值");
         EXPECT_TRUE(h.shows("请输入支付宝帐号")) << h.screenText();
         return {};
     }},
    {"payout_qq_keyboard", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "Q币充值");
         // The QQ number being typed: the form shortened above the keyboard the field asks for.
         test::fillPayoutField(h, "请输入QQ号", "12345678");
         h.advance(1);
         auto field = test::payoutField(h, "请输入QQ号");
         // The QQ field must still hold focus after the advance, or no keyboard would show.
         EXPECT_TRUE(field && field->isFirstResponder());
         EXPECT_EQ(h.window().keyboard()->keyboardType(), ui::KeyboardType::Default);
         // The harness's screen text names the active keyboard, so the check reads the same thing
         // the picture shows.
         EXPECT_TRUE(h.screenText().find("keyboard: default keyboard") != std::string::npos) << h.screenText();
         return {};
     }},
    {"payout_alipay_keyboard", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "支付宝充值");
         test::fillPayoutField(h, "请输入支付宝帐号", "pay@example.com");
         h.advance(1);
         // The Alipay field asks for the email keyboard, where the QQ field gets the default one.
         EXPECT_EQ(h.window().keyboard()->keyboardType(), ui::KeyboardType::EmailAddress);
         EXPECT_TRUE(h.screenText().find("keyboard: e-mail keyboard") != std::string::npos) << h.screenText();
         return {};
     }},
    {"payout_tenpay", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "财付通充值");
         // The keyboard up: the table shortened, the field being typed into.
         test::fillPayoutField(h, "请输入财付通帐号", "10001");
         h.advance(1);
         EXPECT_TRUE(h.shows("请选择提现金额")) << h.screenText();
         return {};
     }},
    {"payout_picker", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         openPayoutForm(h, "支付宝充值");
         h.tap("金额");
         // The check expects an empty reply from the pick command.
         EXPECT_EQ(h.command("pick 100元"), "");
         h.advance(1);
         EXPECT_TRUE(h.shows("完成")) << h.screenText();
         return {};
     }},
    {"wealth_centre", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.open("wealthCenterViewController");
         h.advance(1);
         EXPECT_TRUE(h.shows("申请记录")) << h.screenText();
         return {};
     }},
    {"promotion_centre", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.open("ApplyCenterViewController");
         h.advance(1);
         EXPECT_TRUE(h.shows("推广明细")) << h.screenText();
         return {};
     }},
    {"dianjoy_loading", shots::laterLaunch(), {},
     [](test::AppHarness& h) -> Cleanup {
         h.open("DianJoyViewController");
         // No advance, so the loading text is checked and painted before anything loads.
         EXPECT_TRUE(h.shows("正在载入中⋯⋯")) << h.screenText();
         return {};
     }},
};

class Screens : public testing::TestWithParam<Scene> {};

TEST_P(Screens, MatchReference) {
    const Scene& scene = GetParam();
    // The harness lives to the end of this body, past the cleanup that may still use it.
    auto h = shots::launch(scene.options, scene.script);
    Cleanup cleanup = scene.act(*h);
    // Painted at shots::kScale and compared against the reference stored under the scene's name.
    // The cleanup runs only after this.
    shots::expectMatchesReference(h->paint(shots::kScale), scene.name);
    if (cleanup) cleanup();
}

// Each instance is named after its scene, for example App/Screens.MatchReference/home.
INSTANTIATE_TEST_SUITE_P(App, Screens, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace

// The console front end, run as a person would: the real binary, commands on standard input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/fake_server.h"

namespace fs = std::filesystem;

namespace {
struct ConsoleOutput {
    std::string output;
    int status = -1;
};

ConsoleOutput runConsole(const fs::path& dataDir, const std::string& input, const std::string& extraFlags = "") {
    fs::path in = dataDir / "input.txt";
    std::ofstream(in) << input;
    std::string cmd = std::string(TOBRIN_BINARY_DIR) + "/app/tobrin --console --data-dir " + dataDir.string() +
                      " --resources-dir " + TOBRIN_RESOURCES_DIR + " --network=off --log-level=off " + extraFlags +
                      " < " + in.string() + " 2>&1";
    ConsoleOutput run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) run.output.append(buf.data(), n);
    run.status = pclose(pipe);
    return run;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tobrin-console-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};
}  // namespace

// The guide says how to turn its pages and how to go on; its button is tapped by the words on it.
TEST_F(Console, GuidesANewcomerThroughTheGuideToTheShell) {
    const std::string swipe = "drag 300 250 20 250\n";
    ConsoleOutput run = runConsole(dir_, swipe + swipe + swipe + "tap 立即体验\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto first = run.output.find("(picture image_yindao_1: 做任务 赚积分 / 下载应用、完成任务即可获得积分)\n"
                                       "(page 1 of 4: " + swipe.substr(0, swipe.size() - 1) + " for the next page)");
    const auto lastPage = run.output.find("[立即体验]\n(page 4 of 4, the last: tap 立即体验 to go on");
    const auto shell = run.output.find("== 做任务赚积分 ==");
    ASSERT_NE(first, std::string::npos) << run.output;
    ASSERT_NE(lastPage, std::string::npos) << run.output;
    ASSERT_NE(shell, std::string::npos) << run.output;
    EXPECT_LT(first, lastPage);
    EXPECT_LT(lastPage, shell);
    // The tab bar's buttons read as the words in their pictures.
    EXPECT_NE(run.output.find("[赚积分] (selected)\n[我的]\n[更多]\n[兑换]\n", shell), std::string::npos) << run.output;

    // The second launch on the same data folder goes straight to the shell; "tab" switches tabs and
    // a tab's picture name still works for "tap".
    run = runConsole(dir_, "tab 3\ntap tab_bg_mine_normal\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("(picture image_yindao_1"), std::string::npos) << run.output;
    const auto redeem = run.output.find("== 积分兑换 ==");
    ASSERT_NE(redeem, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[兑换] (selected)", redeem), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== 用户登录 ==", redeem), std::string::npos) << "the mine tab, logged out";
}

TEST_F(Console, ExplainsCommandsItDoesNotKnowAndTapsThatMissNothing) {
    ConsoleOutput run = runConsole(dir_, "dance\ntap 没有这个\nhelp\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("help lists them"), std::string::npos) << run.output;
    const auto unknown = run.output.find("no command \"dance\"; commands:\n  tap TEXT");
    ASSERT_NE(unknown, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n  clear ", unknown), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing shows \"没有这个\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("> commands:\n", unknown), std::string::npos) << "help lists them too";
}

// A filled field is emptied as a person selects all and deletes, then typed afresh.
TEST_F(Console, ClearEmptiesTheFieldBeingEdited) {
    const std::string swipe = "drag 300 250 20 250\n";
    ASSERT_EQ(runConsole(dir_, swipe + swipe + swipe + "tap 立即体验\nquit\n").status, 0);
    ConsoleOutput run = runConsole(dir_, "clear\ntab 1\ntap 请输入Tobrin号/手机号\ntype 123\ntap 请输入Tobrin号/手机号\n"
                                      "clear\ntype 456\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("no text field is being edited"), std::string::npos) << "nothing to clear at first";
    const auto typed = run.output.find("<123> (请输入Tobrin号/手机号)");
    ASSERT_NE(typed, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<请输入Tobrin号/手机号>", typed), std::string::npos) << "cleared: the placeholder shows";
    EXPECT_NE(run.output.find("<456> (请输入Tobrin号/手机号)", typed), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("123456"), std::string::npos) << run.output;
}

// The help says how to run it and where its data goes, and leaves no trace: no folder, no window.
TEST_F(Console, HelpPrintsTheUsageAndCreatesNothing) {
    const fs::path data = dir_ / "never-made";
    std::string cmd = std::string(TOBRIN_BINARY_DIR) + "/app/tobrin --help --data-dir " + data.string() +
                      " --base-url=http://example.invalid/index.php/ --pay-sign-key=0123456789abcdef 2>&1";
    std::string output;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;) output.append(buf.data(), n);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(fs::exists(data)) << "no data folder";
    for (const char* part : {"Usage: tobrin", "--console", "--screenshot FILE", "--base-url=VALUE  (TOBRIN_BASE_URL)",
                             "now: http://example.invalid/index.php/", "TOBRIN_PAY_SIGN_KEY",
                             "TOBRIN_OFFER_NETWORK_URL", "--simulator=VALUE"})
        EXPECT_NE(output.find(part), std::string::npos) << part << " in\n" << output;
    EXPECT_NE(output.find("Data folder: " + data.string()), std::string::npos) << output;
    EXPECT_NE(output.find("a secret: set"), std::string::npos) << output;
    // All of it, up to its last line, reaches the pipe.
    EXPECT_NE(output.find("first-launch guide again.\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("0123456789abcdef"), std::string::npos) << "a secret is never shown";
    EXPECT_EQ(output.find("first launch"), std::string::npos) << "the application did not start";
    // The application's keys and the platform's are listed together in one order.
    std::vector<std::string> flags;
    for (auto at = output.find("\n  --"); at != std::string::npos; at = output.find("\n  --", at + 1))
        if (auto end = output.find("=VALUE", at); end != std::string::npos && end < output.find('\n', at + 1))
            flags.push_back(output.substr(at + 5, end - at - 5));
    EXPECT_EQ(flags, (std::vector<std::string>{
                         "base-url", "o2omobi-app-id", "o2omobi-app-secret", "pay-sign-key", "offer-network-url",
                         "keychain-access-group", "bundle-version", "bundle-identifier", "data-dir", "config",
                         "resources-dir", "screen", "screen-scale", "system-version", "simulator", "network",
                         "request-timeout", "form-post-timeout", "max-reply-bytes", "phone-number", "mac-interface",
                         "script-time-limit", "script-memory-limit", "log-level", "log-file"}));
}

TEST_F(Console, OpensAScreenByItsClassNameAndListsTheNamesItKnows) {
    const std::string swipe = "drag 300 200 20 200\n";
    ASSERT_EQ(runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\nquit\n").status, 0);
    ConsoleOutput run = runConsole(dir_, "open NoSuchViewController\nopen LoginViewController\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto refusal = run.output.find("no screen \"NoSuchViewController\"; screens:");
    ASSERT_NE(refusal, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" LoginViewController", refusal), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== 用户登录 ==", refusal), std::string::npos) << run.output;
}

// The program ends cleanly with an offer wall open, after a wall was closed (which the home tab
// hears as a notification): the home tab, torn down at exit, leaves the notification centre while
// the centre still exists (run under the address sanitizer, a use after free ends it otherwise).
TEST_F(Console, QuitsCleanlyWithAnOfferWallOpen) {
    test::FakeServer server;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The first page carries one entry more than the list shows.
    for (int i = 0; i < 6; ++i) list.push_back({{"id", i}, {"addate", i == 4 ? "waps-id" : "x"}, {"adsource", "other"}});
    server.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", list}, {"adtotal", 5}}));
    const std::string swipe = "drag 300 200 20 200\n";
    ConsoleOutput run = runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\ntap zaz－渠道4\ntap 关闭\n" +
                                          "tap zaz－渠道4\nquit\n",
                                "--network=on --base_url=" + server.baseUrl());
    EXPECT_EQ(run.status, 0) << run.output;
    const auto first = run.output.find("Waps 积分墙");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Waps 积分墙", first + 1), std::string::npos) << "opened again:\n" << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
}

// The program tells the network its setting names of an offer completed on a wall, and the wall
// shows the network's answer.
TEST_F(Console, AWallTellsTheOfferNetworkTheSettingNames) {
    const std::string swipe = "drag 300 200 20 200\n";
    ASSERT_EQ(runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\nquit\n").status, 0);
    test::FakeServer server;
    const nlohmann::ordered_json user{{"id", "1001"},     {"nickname", "阿明"}, {"pid", "5"},     {"coin", "120"},
                                      {"costcoin", "20"}, {"restcoin", "100"}, {"coinnum", "7"}, {"banknum", "2"}};
    server.script("Public/login", test::Reply::envelope(1, "登录成功", user));
    server.script("User/getuserinfo", test::Reply::envelope(1, "", user));
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 6; ++i) list.push_back({{"id", i}, {"addate", i == 4 ? "waps-id" : "x"}, {"adsource", "other"}});
    server.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", list}, {"adtotal", 5}}));
    server.script("net/complete", test::Reply::envelope(1, ""));
    ConsoleOutput run = runConsole(dir_,
                                "tab 1\ntap 请输入Tobrin号/手机号\ntype 1001\ntap 请输入密码\ntype secret\ntap 登录\n"
                                "tab 0\ntap zaz－渠道4\ntap 完成一个任务 (+10积分)\nquit\n",
                                "--network=on --base_url=" + server.baseUrl() + " --offer-network-url=" + server.origin() +
                                    "net/");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(server.requestCountTo("net/complete"), 1u) << run.output;
    EXPECT_EQ(server.lastRequestTo("net/complete").body, "network=waps&user=1001&points=10");
    EXPECT_NE(run.output.find("Waps已确认，积分到账后在“我的”中刷新查看"), std::string::npos) << run.output;
}

// A screen is printed once what it waits for has come: a page slower than any timer the request
// layer sets is still waited for, and then nothing more.
TEST_F(Console, PrintsAScreenOnceItsSlowPageHasCome) {
    const std::string swipe = "drag 300 200 20 200\n";
    ASSERT_EQ(runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\nquit\n").status, 0);
    test::FakeServer server;
    server.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", nlohmann::ordered_json::array()}}));
    server.script("Content/lists/pid/1", test::Reply::text("<html><body><p>SlowNotice</p></body></html>")
                                             .withDelay(std::chrono::milliseconds(1500)));
    ConsoleOutput run = runConsole(dir_, "tab 2\ntap 通知公告\nquit\n", "--network=on --base_url=" + server.baseUrl());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto tapped = run.output.find("> ", run.output.find("> ") + 2);
    ASSERT_NE(tapped, std::string::npos) << run.output;
    const auto notice = run.output.find("SlowNotice", tapped);
    ASSERT_NE(notice, std::string::npos) << run.output;
    EXPECT_LT(notice, run.output.find("> ", tapped + 2)) << "the screen was printed before its page came:\n" << run.output;
}

// The More tab's ranking rows open their ranking: `tab 2`, `tap 上周财富榜` prints the ranking
// with its header and its rows.
TEST_F(Console, TheMoreTabsRankingRowOpensTheRanking) {
    const std::string swipe = "drag 300 200 20 200\n";
    ASSERT_EQ(runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\nquit\n").status, 0);
    test::FakeServer server;
    server.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", nlohmann::ordered_json::array()}}));
    server.script("Rank/index",
                  test::Reply::envelope(1, "", {{"data", {{{"uid", "100231"}, {"content", "860"}, {"rank", "1"}}}},
                                                {"total", 1}}));
    ConsoleOutput run = runConsole(dir_, "tab 2\ntap 上周财富榜\nquit\n", "--network=on --base_url=" + server.baseUrl());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto tapped = run.output.find("> ", run.output.find("> ") + 2);
    ASSERT_NE(tapped, std::string::npos) << run.output;
    const auto ranking = run.output.find("== 上周财富榜 ==", tapped);
    ASSERT_NE(ranking, std::string::npos) << run.output;
    for (const char* text : {"Tobrin号", "周积分", "名次", "100231", "860", "第1名"})
        EXPECT_NE(run.output.find(text, ranking), std::string::npos) << text << "\n" << run.output;
    EXPECT_EQ(server.requestCountTo("Rank/index"), 1u);
}

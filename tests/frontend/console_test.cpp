// The console front end, run as a person would: the real binary, commands on standard input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {
struct ConsoleRun {
    std::string output;
    int status = -1;
};

ConsoleRun runConsole(const fs::path& dataDir, const std::string& input, const std::string& extraFlags = "") {
    fs::path in = dataDir / "input.txt";
    std::ofstream(in) << input;
    std::string cmd = std::string(TOBRIN_BINARY_DIR) + "/app/tobrin --console --data-dir " + dataDir.string() +
                      " --resources-dir " + TOBRIN_RESOURCES_DIR + " --network=off --log-level=off " + extraFlags +
                      " < " + in.string() + " 2>&1";
    ConsoleRun run;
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

TEST_F(Console, ShowsTheGuideThenTheShellAfterItsButton) {
    const std::string swipe = "drag 300 200 20 200\n";
    ConsoleRun run = runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto guide = run.output.find("(picture image_yindao_1)");
    const auto lastPage = run.output.find("[yindao_btn_1]");
    const auto shell = run.output.find("== 做任务赚积分 ==");
    ASSERT_NE(guide, std::string::npos) << run.output;
    ASSERT_NE(lastPage, std::string::npos) << run.output;
    ASSERT_NE(shell, std::string::npos) << run.output;
    EXPECT_LT(guide, lastPage);
    EXPECT_LT(lastPage, shell);
    EXPECT_NE(run.output.find("[tab_bg_home_pressed] (selected)", shell), std::string::npos) << run.output;

    // The second launch on the same data folder goes straight to the shell; "tab" switches tabs.
    run = runConsole(dir_, "tab 3\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("(picture image_yindao_1)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== 积分兑换 =="), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[tab_bg_setting_pressed] (selected)"), std::string::npos) << run.output;
}

TEST_F(Console, ExplainsCommandsItDoesNotKnowAndTapsThatMissNothing) {
    ConsoleRun run = runConsole(dir_, "dance\ntap 没有这个\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("commands: tap TEXT"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing shows \"没有这个\""), std::string::npos) << run.output;
}

TEST_F(Console, OpensAScreenByItsClassNameAndListsTheNamesItKnows) {
    const std::string swipe = "drag 300 200 20 200\n";
    ASSERT_EQ(runConsole(dir_, swipe + swipe + swipe + "tap yindao_btn_1\nquit\n").status, 0);
    ConsoleRun run = runConsole(dir_, "open NoSuchViewController\nopen LoginViewController\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto refusal = run.output.find("no screen \"NoSuchViewController\"; screens:");
    ASSERT_NE(refusal, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" LoginViewController", refusal), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== 用户登录 ==", refusal), std::string::npos) << run.output;
}

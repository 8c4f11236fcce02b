// The console and the screenshot front ends as a new user runs them: the real binary, commands on
// standard input or as arguments, everything it prints read back; and the run command's build filter.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "support/fake_server.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    std::string output;
    int status = -1;  // the exit code
};

Outcome runShell(const std::string& cmd) {
    Outcome run;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;) run.output.append(buf.data(), n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string tobrin(const fs::path& data) {
    return std::string(TOBRIN_BINARY_DIR) + "/app/tobrin --data-dir " + data.string() + " --resources-dir " +
           TOBRIN_RESOURCES_DIR;
}

// The console with `input` on standard input; `flags` as given (no log level unless they say one).
Outcome console(const fs::path& data, const std::string& input, const std::string& flags) {
    fs::path in = data / "input.txt";
    std::ofstream(in) << input;
    return runShell(tobrin(data) + " --console " + flags + " < " + in.string());
}

const std::string kSwipe = "drag 300 250 20 250\n";
const std::string kPastTheGuide = kSwipe + kSwipe + kSwipe + "tap 立即体验\n";

class ConsoleRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tobrin-console-run-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A data folder of its own for each case.
    fs::path fresh(const std::string& name) {
        fs::path p = dir_ / name;
        fs::create_directories(p);
        return p;
    }
    fs::path dir_;
};

// What a command prints between two prompts: the text after the prompt that read `nth` command
// (from 1), up to the next prompt.
std::string afterCommand(const std::string& output, int nth) {
    size_t at = 0;
    for (int i = 0; i < nth; ++i) {
        at = output.find("> ", at);
        if (at == std::string::npos) return {};
        at += 2;
    }
    return output.substr(at, output.find("> ", at) - at);
}

}  // namespace

// A scripted screenshot is a picture of the screen the commands lead to, or no picture and a
// failure naming the command that did not go through.
TEST_F(ConsoleRun, AScreenshotFailsAtTheFirstCommandThatDoesNotGoThrough) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        int status;
        std::string says;  // in what it prints
    };
    const Case cases[] = {
        {"every command goes through", {"drag 300 250 20 250", "help", "drag 300 250 20 250"}, 0, ""},
        {"a tap on nothing", {"drag 300 250 20 250", "tap 没有这个", "tap 立即体验"}, 1,
         "nothing shows \"没有这个\"\n--screenshot: command 2 (\"tap 没有这个\") failed; no screenshot written\n"},
        {"an unknown command", {"dance"}, 1, "--screenshot: command 1 (\"dance\") failed; no screenshot written\n"},
        {"typing with no field", {"type 123"}, 1,
         "no text field is being edited\n--screenshot: command 1 (\"type 123\") failed; no screenshot written\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = fresh("shot" + std::to_string(++n));
        const fs::path png = data / "screen.png";
        std::string cmd = tobrin(data) + " --network=off --log-level=off --screenshot " + png.string();
        for (const auto& command : c.commands) cmd += " " + quoted(command);
        Outcome run = runShell(cmd);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(fs::exists(png), c.status == 0) << run.output;
        if (!c.says.empty()) {
            EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        }
        if (c.status == 0) {
            EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
        }
    }
}

// Between screens the console shows warnings and errors, not the debug lines, unless the log level
// says otherwise. A first launch logs a debug line; unreadable user defaults log a warning.
TEST_F(ConsoleRun, LogsWarningsAndErrorsUnlessTheLogLevelSaysOtherwise) {
    const std::string debugLine = "first launch: showing the guide";
    const std::string warningLine = "user defaults: unreadable file ignored";
    struct Case {
        std::string flags;
        bool debug, warning;
    };
    const Case cases[] = {
        {"", false, true},
        {"--log-level=warning", false, true},
        {"--log-level=debug", true, true},
        {"--log-level=error", false, false},
        {"--log-level=off", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.empty() ? "no flag" : c.flags);
        const fs::path data = fresh("log" + std::to_string(++n));
        std::ofstream(data / "user_defaults.json") << "{not json";
        Outcome run = console(data, "quit\n", "--network=off " + c.flags);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_NE(run.output.find("(picture image_yindao_1"), std::string::npos) << "a first launch:\n" << run.output;
        EXPECT_EQ(run.output.find(debugLine) != std::string::npos, c.debug) << run.output;
        EXPECT_EQ(run.output.find(warningLine) != std::string::npos, c.warning) << run.output;
    }
}

// The wheel turns for seconds after the draw: the console prints the screen the spin ends on, with
// the prize, before it asks for the next command.
TEST_F(ConsoleRun, WaitsForTheWheelToStopBeforePrinting) {
    const fs::path data = fresh("wheel");
    ASSERT_EQ(console(data, kPastTheGuide + "quit\n", "--network=off --log-level=off").status, 0);
    test::FakeServer server;
    server.script("Public/adlist", test::Reply::envelope(1, "", {{"adlist", nlohmann::ordered_json::array()}}));
    server.script("User/lottery", test::Reply::envelope(1, "恭喜您抽中了积分", {{"lottery", 500}, {"restcoin", "480"}}));
    Outcome run = console(data, "tab 2\ntap 幸运抽奖\ntap 抽奖\nalert 确定抽奖\nquit\n",
                      "--network=on --log-level=off --base_url=" + server.baseUrl());
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(server.requestCountTo("User/lottery"), 1u) << run.output;
    const std::string drawn = afterCommand(run.output, 4);
    EXPECT_NE(drawn.find("== 幸运抽奖 =="), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("+-- alert: 恭喜中奖！\n| 您中了500积分！ \n| 0:[确定]"), std::string::npos)
        << "the screen was printed before the wheel stopped:\n" << drawn;
    EXPECT_EQ(drawn.find("still running"), std::string::npos) << drawn;
}

// "tab N" on a screen that hides the tab bar says so and how to go back, where it used to answer
// "no tab N"; on the bar it switches tabs, and a number past the bar names the ones it has.
TEST_F(ConsoleRun, TabOnAScreenWithoutTheBarSaysHowToGoBack) {
    const fs::path data = fresh("tabs");
    ASSERT_EQ(console(data, kPastTheGuide + "quit\n", "--network=off --log-level=off").status, 0);
    Outcome run = console(data, "tab 1\ntab 0\ntap 返回\ntab 0\ntab 9\ntab\nquit\n", "--network=off --log-level=off");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(afterCommand(run.output, 1).find("== 用户登录 =="), std::string::npos) << run.output;
    EXPECT_EQ(afterCommand(run.output, 2).rfind("this screen hides the tab bar; tap 返回 to go back\n----\n== 用户登录 ==", 0), 0u)
        << run.output;
    EXPECT_EQ(afterCommand(run.output, 4).rfind("----\n== 做任务赚积分 ==", 0), 0u) << run.output;
    EXPECT_EQ(afterCommand(run.output, 5).rfind("no tab 9: the tab bar has tabs 0 to 3\n", 0), 0u) << run.output;
    EXPECT_EQ(afterCommand(run.output, 6).rfind("usage: tab N\n", 0), 0u) << run.output;
}

// The run command builds through a filter: nothing when there is nothing to build (Ninja still
// re-checks the sources and copies the bundle facts), one line and the progress when there is,
// and what the compiler says. It answers 3 when it has shown anything.
TEST_F(ConsoleRun, TheRunCommandsBuildSaysNothingWhenNothingIsBuilt) {
    struct Case {
        const char* what;
        std::string build;  // what the build prints
        std::string shown;
        int status;
    };
    const std::string copy =
        "[1/1] cd /src/build/resources && /usr/bin/cmake -E make_directory /src/build/resources/bundle && "
        "/usr/bin/cmake -E copy_if_different /src/resources/Info.json /src/build/resources/bundle/Info.json\n";
    std::string steps;
    for (int i = 1; i <= 20; ++i) steps += "[" + std::to_string(i) + "/20] Building CXX object x" + std::to_string(i) + ".o\n";
    const Case cases[] = {
        {"Ninja, nothing to build", "[0/2] Re-checking globbed directories...\n" + copy, "", 0},
        {"Ninja, nothing at all", "ninja: no work to do.\n", "", 0},
        {"Make, nothing to build", "[ 50%] Built target tobrin_platform\n[100%] Built target tobrin\n", "", 0},
        {"Ninja, a build",
         "[0/2] Re-checking globbed directories...\n" + steps.substr(0, steps.find("[3/20]")) +
             "../app/x.cpp:3:5: warning: unused variable 'y'\n" + steps.substr(steps.find("[3/20]")) +
             "[20/20] Linking CXX executable app/tobrin\n",
         "building Tobrin and its reference server into build/ (the first build takes minutes)\n  10% built\n"
         "../app/x.cpp:3:5: warning: unused variable 'y'\n  20% built\n  30% built\n  40% built\n  50% built\n"
         "  60% built\n  70% built\n  80% built\n  90% built\n  100% built\n",
         3},
        {"Make, a build", "[ 45%] Building CXX object app/x.cpp.o\n[100%] Linking CXX executable tobrin\n",
         "building Tobrin and its reference server into build/ (the first build takes minutes)\n  45% built\n"
         "  100% built\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = dir_ / "build-output.txt";
        std::ofstream(in, std::ios::trunc) << c.build;
        Outcome run = runShell("awk -f " + std::string(TOBRIN_SOURCE_DIR) + "/scripts/build-progress.awk < " + in.string());
        EXPECT_EQ(run.output, c.shown);
        EXPECT_EQ(run.status, c.status);
    }
}

// The README's list of console commands is the one `help` prints: each command the help names is
// there in backticks, and so are how to type into an alert's field and the log level.
TEST_F(ConsoleRun, TheReadmeNamesEveryCommandTheHelpLists) {
    std::ifstream file(std::string(TOBRIN_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    Outcome help = console(fresh("help"), "help\nquit\n", "--network=off --log-level=off");
    ASSERT_EQ(help.status, 0) << help.output;
    const auto from = help.output.find("commands:\n");
    ASSERT_NE(from, std::string::npos) << help.output;
    std::istringstream lines(help.output.substr(from));
    std::vector<std::string> verbs;
    static const std::regex entry(R"(^  ([a-z]+)(, ([a-z]+))?( |$))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, entry)) continue;
        verbs.push_back(m[1]);
        if (m[3].matched) verbs.push_back(m[3]);
    }
    ASSERT_GE(verbs.size(), 20u) << help.output;
    for (const std::string& verb : verbs) EXPECT_NE(readme.find("`" + verb), std::string::npos) << verb;
    for (const char* part : {"| <13800138001> [number pad] (typing goes here: type TEXT)", "`--log-level=debug`"})
        EXPECT_NE(readme.find(part), std::string::npos) << part;
}

// The tobrin-server program's command line, run as a person would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "server.h"

namespace fs = std::filesystem;

namespace {

// Result of one server run: its exit code and everything it wrote to standard output and standard
// error.
struct ServerRun {
    // Stays -1 when the shell did not exit normally, for instance when it was ended by a signal.
    int exitCode = -1;
    std::string out, err;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs tobrin-server in `cwd` with its default data folder there (no TOBRIN_SERVER_DATA); its
// output goes to files beside that folder.
ServerRun runServer(const fs::path& cwd, const std::string& args) {
    // Both output files sit in the parent of `cwd`, so `cwd` itself stays empty and the tests can
    // check that the server created nothing there.
    const fs::path out = cwd.parent_path() / "out.txt", err = cwd.parent_path() / "err.txt";
    // Paths are single-quoted for the shell; unsetting TOBRIN_SERVER_DATA makes the server fall
    // back to its default data folder inside `cwd`.
    const std::string cmd = "cd '" + cwd.string() + "' && env -u TOBRIN_SERVER_DATA '" + TOBRIN_SERVER_BINARY + "' " +
                            args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS is only read when WIFEXITED says the process exited normally.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

TEST(ServerCommandLine, HelpAndBadArgumentsCreateNothing) {
    struct Case {
        const char* args;
        int exitCode;
        std::vector<std::string> out;  // texts standard output must hold
        bool usageOnStderr;
    };
    const std::vector<std::string> help = {
        "usage: tobrin-server", "--data-dir DIR", "--port N", "--host ADDR", "--threads N",
        "tobrin-server-data", "server.conf", "tobrin.db", "sms-outbox.jsonl",
        "pay_sign_key", "TOBRIN_PAY_SIGN_KEY", "postback_secret", "TOBRIN_POSTBACK_SECRET"};
    // Help exits 0 even when other options come first; each bad argument exits 2 and prints the
    // usage on standard error.
    const Case cases[] = {
        {"--help", 0, help, false},
        {"-h", 0, help, false},
        {"--port 8080 --help", 0, help, false},
        {"--data-dir here --bogus", 2, {}, true},
        {"--port", 2, {}, true},
        {"--port http", 2, {}, true},
        {"--threads 0", 2, {}, true},
    };
    // The random suffix keeps runs that share the temporary folder apart.
    const fs::path root = fs::temp_directory_path() / ("tobrin-server-cli-" + std::to_string(std::random_device{}()));
    const fs::path cwd = root / "cwd";
    fs::create_directories(cwd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ServerRun run = runServer(cwd, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const auto& text : c.out) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
        EXPECT_EQ(run.err.find("usage: tobrin-server") != std::string::npos, c.usageOnStderr) << run.err;
        EXPECT_EQ(run.out.find("listening on"), std::string::npos);  // it never started
        // This is checked after every case, so any case that creates its data folder fails here.
        EXPECT_TRUE(fs::is_empty(cwd)) << "nothing is created in " << cwd;
    }
    fs::remove_all(root);
}

// The help names the number of request threads the server runs when --threads is not given.
TEST(ServerCommandLine, HelpGivesTheDefaultThreadCount) {
    const fs::path root = fs::temp_directory_path() / ("tobrin-server-cli-" + std::to_string(std::random_device{}()));
    const fs::path cwd = root / "cwd";
    fs::create_directories(cwd);
    ServerRun run = runServer(cwd, "--help");
    const std::string out = run.out;
    fs::remove_all(root);
    // If the text is missing, find gives npos and the +1 wraps it to 0, which the next assertion
    // catches.
    const auto line = out.find("\n  --threads N") + 1;
    ASSERT_NE(line, 0u) << out;
    const std::string text = out.substr(line, out.find('\n', line) - line);
    // The default is read from a default-constructed ServerOptions, so the help text has to match
    // the code's own default.
    EXPECT_NE(text.find("(default " + std::to_string(tobrin::server::ServerOptions{}.threads) + ")"),
              std::string::npos)
        << text;
}

}  // namespace

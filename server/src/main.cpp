// tobrin-server: the reference server of the Tobrin protocol.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "server.h"

namespace {

// Shared by usage(), which writes to standard error on a bad command line, and help(), which
// writes to standard output.
constexpr const char* kUsage = "usage: tobrin-server [--data-dir DIR] [--port N] [--host ADDR] [--threads N] [--demo-networks]\n";

// Callers follow it with exit status 2, which keeps argument errors apart from runtime failures
// (status 1).
void usage() { std::cerr << kUsage << "tobrin-server --help says more.\n"; }

// --help: on standard output, and nothing is created.
void help() {
    // The raw string is printed straight after the usage line; main returns before any server is
    // built, so --help makes no data folder.
    std::cout << kUsage << R"(
The reference server of the Tobrin protocol: every endpoint under http://HOST:PORT/index.php/,
its state in SQLite. Once it listens it prints "port: N".

  --data-dir DIR  its state and settings (default: $TOBRIN_SERVER_DATA, else ./tobrin-server-data)
  --port N        port to listen on; 0 picks a free one (default 0)
  --host ADDR     address to listen on (default 127.0.0.1)
  --threads N     request threads, 1 to 1024 (default 16)
  --demo-networks also run the advertising networks' side of the offer walls, on 127.0.0.1
                  only, and print its address (a demonstration; off by default)
  -h, --help      print this and exit

The data folder is made on the first start, which also makes a demo account with points to spend
and writes its account number and passwords to demo-account.txt (mode 0600). In it:
  server.conf       the settings below, "name = value" a line, mode 0600; secrets left out are
                    made at random and written there
  tobrin.db         the SQLite database: users, sessions, points, payouts, invitations, sign-ins
  sms-outbox.jsonl  the text messages it sends (registration and password recovery), one a line

Settings (server.conf name, and the environment variable that overrides it):
  pay_sign_key       TOBRIN_PAY_SIGN_KEY        payout signing constant, 26 lower-case hex
                                                characters; Tobrin's pay_sign_key must be the same
  postback_secret    TOBRIN_POSTBACK_SECRET     key the advertising networks sign their offer
                                                postbacks with (the demo networks use it too)
  youmi_app_id, youmi_app_secret, dianru_app_key, adwo_publisher_id, waps_app_id
                     TOBRIN_YOUMI_APP_ID, ...   channel credentials the channel list hands out
  latest_version     TOBRIN_LATEST_VERSION      the version the update checks offer
  download_url       TOBRIN_DOWNLOAD_URL        where they send the user for it
  pbkdf2_iterations  TOBRIN_PBKDF2_ITERATIONS   cost of the stored password hashes
  tz_offset_minutes  TOBRIN_TZ_OFFSET_MINUTES   the users' day for the daily sign-in (480: UTC+8)
)";
}

}  // namespace

// Parses and checks the arguments, blocks the stop signals, builds and binds the server, prints
// its addresses, then blocks in serve() until a signal makes the waiter thread call stop().
int main(int argc, char** argv) {
    tobrin::server::ServerOptions opt;
    // An empty TOBRIN_SERVER_DATA counts as unset. A later --data-dir still wins because the
    // arguments are read after this.
    const char* env_dir = std::getenv("TOBRIN_SERVER_DATA");
    opt.data_dir = env_dir && *env_dir ? env_dir : "tobrin-server-data";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument that follows a flag. If the flag is the last argument, it exits with
        // status 2 right here instead of throwing; e.g. "--port" alone never reaches std::stoi.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // std::stoi throws std::invalid_argument for "abc" and std::out_of_range for
        // "99999999999"; both end up in the catch below as status 2.
        try {
            if (a == "--data-dir")
                opt.data_dir = value();
            else if (a == "--port")
                opt.port = std::stoi(value());
            else if (a == "--host")
                opt.host = value();
            else if (a == "--demo-networks")
                opt.demo_networks = true;
            else if (a == "--threads")
                opt.threads = std::stoi(value());
            else if (a == "--help" || a == "-h") {
                help();
                return 0;
            } else {
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            usage();
            return 2;
        }
    }
    // Ranges are checked once every argument is read, so flag order does not matter; "--threads 0"
    // or "--port 70000" gives status 2.
    if (opt.port < 0 || opt.port > 65535 || opt.threads < 1 || opt.threads > 1024) {
        usage();
        return 2;
    }

    // Signals are taken by a thread of their own, which stops the server cleanly.
    sigset_t sigs;
    // The signals are blocked in this thread before the server and its threads exist. Threads
    // inherit the mask, so SIGINT and SIGTERM stay pending for sigwait below instead of ending the
    // process.
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    // With SIGPIPE ignored, writing to a socket the client has closed returns an error rather than
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        tobrin::server::Server server(opt);
        // Listening starts here; with --port 0 the returned value is the port that was actually
        // chosen.
        int port = server.bind();
        if (server.store().demo_account())
            std::cout << "demo account: written to " << server.store().demo_account_file().string() << std::endl;
        std::cout << "tobrin-server listening on http://" << opt.host << ":" << port << "/index.php/" << std::endl;
        if (int demo = server.demo_networks_port())
            std::cout << "demo networks: http://127.0.0.1:" << demo << "/" << std::endl;
        // "port: N" is printed last, after the human-readable lines, as the line the help text
        // promises once the server listens.
        std::cout << "port: " << port << std::endl;
        // sigwait returns once for the first SIGINT or SIGTERM, and stop() then wakes serve()
        // below. The thread is detached, so main never joins it.
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&sigs, &sig);
            server.stop();
        });
        waiter.detach();
        // Blocks until stop() sets the stopped flag.
        server.serve();
    } catch (const std::exception& e) {
        // Any failure while building, binding or serving is reported with exit status 1.
        std::cerr << "tobrin-server: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

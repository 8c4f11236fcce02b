// tobrin-server: the reference server of the Tobrin protocol.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "server.h"

namespace {

void usage() {
    std::cerr << "usage: tobrin-server [--data-dir DIR] [--port N] [--host ADDR] [--threads N] [--demo-networks]\n"
                 "  --data-dir DIR  state and settings (default: $TOBRIN_SERVER_DATA or ./tobrin-server-data)\n"
                 "  --port N        0 picks a free port and prints it (default 0)\n"
                 "  --host ADDR     address to listen on (default 127.0.0.1)\n"
                 "  --demo-networks also run the advertising networks' side of the offer walls, on\n"
                 "                  127.0.0.1 only, and print its address (a demonstration; off by default)\n";
}

}  // namespace

int main(int argc, char** argv) {
    tobrin::server::ServerOptions opt;
    const char* env_dir = std::getenv("TOBRIN_SERVER_DATA");
    opt.data_dir = env_dir && *env_dir ? env_dir : "tobrin-server-data";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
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
                usage();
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
    if (opt.port < 0 || opt.port > 65535 || opt.threads < 1 || opt.threads > 1024) {
        usage();
        return 2;
    }

    // Signals are taken by a thread of their own, which stops the server cleanly.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        tobrin::server::Server server(opt);
        int port = server.bind();
        if (server.store().demo_account())
            std::cout << "demo account: written to " << server.store().demo_account_file().string() << std::endl;
        std::cout << "tobrin-server listening on http://" << opt.host << ":" << port << "/index.php/" << std::endl;
        if (int demo = server.demo_networks_port())
            std::cout << "demo networks: http://127.0.0.1:" << demo << "/" << std::endl;
        std::cout << "port: " << port << std::endl;
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&sigs, &sig);
            server.stop();
        });
        waiter.detach();
        server.serve();
    } catch (const std::exception& e) {
        std::cerr << "tobrin-server: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

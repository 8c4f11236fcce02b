#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "clock.h"
#include "store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tobrin::server {

struct ServerOptions {
    std::filesystem::path data_dir;
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    int threads = 64;
    std::size_t max_body = 16 * 1024;
    std::shared_ptr<const Clock> clock;    // default: the system clock
    std::optional<int> pbkdf2_iterations;  // overrides the settings (tests keep it low)
};

// The reference server: every endpoint below "/index.php/" over HTTP.
class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the listening socket and returns the port; throws when it cannot.
    int bind();
    // Serves until stop(); bind() first.
    void serve();
    // bind() and serve() on a thread of its own (tests).
    int start();
    void stop();

    int port() const { return port_; }
    Store& store() { return *store_; }

private:
    void route();
    void dispatch(const httplib::Request& req, const std::string& path, const std::string& body,
                  httplib::Response& res);

    ServerOptions options_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace tobrin::server

#pragma once
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "clock.h"
#include "http_daemon.h"
#include "store.h"

namespace tobrin::server {

class DemoNetworks;
struct EndpointInfo;

struct ServerOptions {
    std::filesystem::path data_dir;
    std::string host = "127.0.0.1";
    int port = 0;      // 0: any free port
    int threads = 16;  // workers that run the endpoints
    HttpLimits limits;
    std::shared_ptr<const Clock> clock;    // default: the system clock
    std::optional<int> pbkdf2_iterations;  // overrides the settings (tests keep it low)
    // The advertising networks' side of the offer walls, for a demonstration on one machine:
    // off unless asked for, and only ever on the loopback address.
    bool demo_networks = false;
    int demo_networks_port = 0;  // 0: any free port
};

// The reference server: every endpoint below "/index.php/" over HTTP.
class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens (serving on threads of its own) and returns the port; throws when it cannot.
    int bind();
    // Waits until stop(); bind() first.
    void serve();
    // bind() for tests: the server serves until stop().
    int start();
    void stop();

    int port() const { return port_; }
    // The demo networks' port, 0 when they are off.
    int demo_networks_port() const;
    Store& store() { return *store_; }

    // Answers one request as it came over HTTP.
    HttpResponse dispatch(const HttpRequest& req);

private:
    void dispatch(const HttpRequest& req, const std::string& path, HttpResponse& res);
    // Runs a writing endpoint in the store's shared write transaction; replies once it is committed.
    void write(const HttpRequest& req, HttpDaemon::Reply reply);
    void answer(const HttpRequest& req, std::string_view path, const EndpointInfo& ep, Db& db, HttpResponse& res);

    ServerOptions options_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<HttpDaemon> http_;
    std::unique_ptr<DemoNetworks> demo_;
    int port_ = 0;
    std::mutex mu_;
    std::condition_variable stopped_cv_;
    bool stopped_ = false;
};

}  // namespace tobrin::server

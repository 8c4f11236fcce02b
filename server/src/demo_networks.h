#pragma once
#include <functional>
#include <memory>
#include <string>

#include "http_daemon.h"

namespace tobrin::server {

// The advertising networks' own servers, for a demonstration on one machine. A network's wall
// tells its server that a user completed an offer (POST /complete with `network`, `user` and
// `points`); the network then reports it to the application's server with a postback signed with
// the secret they share, and answers the wall with that server's envelope. The secret never
// leaves the server side. Listens on the loopback address only.
class DemoNetworks {
public:
    using Deliver = std::function<HttpResponse(const HttpRequest&)>;

    DemoNetworks(std::string postback_secret, int port, Deliver deliver);
    ~DemoNetworks();

    int start();
    void stop();
    int port() const { return port_; }

    // What a network answers its wall.
    HttpResponse handle(const HttpRequest& req);

private:
    std::string secret_;
    Deliver deliver_;
    std::unique_ptr<HttpDaemon> http_;
    int port_ = 0;
};

}  // namespace tobrin::server

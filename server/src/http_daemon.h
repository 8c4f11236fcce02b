#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace tobrin::server {

// One request as the endpoints see it.
struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // decoded, without the query
    std::string body;
    std::vector<std::string> cookies;  // every Cookie header, as sent
    std::string remote_addr;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpLimits {
    // Connections a client address may hold at once; more are refused when they connect.
    unsigned per_address = 64;
    unsigned total = 1000;
    // A connection waiting for its next request (and a fresh one waiting for its request line)
    // is closed after this long.
    unsigned idle_seconds = 5;
    // From the request line to the last byte of the body, and again for sending the reply.
    unsigned request_seconds = 10;
    std::size_t max_body = 16 * 1024;
};

// An HTTP/1.1 server over libmicrohttpd: a few epoll threads move the bytes and answer the
// requests that are quick to answer where they arrive; a pool of workers runs the slow ones,
// taking them from the client addresses in turn, so that neither a slow client nor a flood from
// one address holds the others up; and a request may be handed on, its connection waiting for the
// reply while the thread goes on with others (writes, gathered into shared transactions).
class HttpDaemon {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    // Answers a request the daemon refuses itself (413 and the like).
    using Refusal = std::function<HttpResponse(int status)>;
    // Sends the reply of a request handed on; called once, from any thread.
    using Reply = std::function<void(HttpResponse)>;
    // Takes a request to answer later through `reply`; the request stays valid until then.
    using HandOn = std::function<void(const HttpRequest&, Reply reply)>;

    // Where a request is answered: on the thread it arrived on, by a worker in its address's turn
    // (it may take long: a password hash), or handed on.
    enum class Lane { here, worker, handed_on };

    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0: any free port
        unsigned io_threads = 0;  // 0: one per usable core
        unsigned workers = 8;
        HttpLimits limits;
        // Unset: every request goes to a worker.
        std::function<Lane(const HttpRequest&)> lane;
        // For the requests of Lane::handed_on; unset, they are answered here.
        HandOn hand_on;
    };

    HttpDaemon(Options options, Handler handler, Refusal refusal);
    ~HttpDaemon();
    HttpDaemon(const HttpDaemon&) = delete;
    HttpDaemon& operator=(const HttpDaemon&) = delete;

    // Listens and serves on threads of its own; returns the port. Throws when it cannot.
    int start();
    // Answers what is under way, then closes every connection. Safe to call twice.
    void stop();
    bool running() const { return daemon_ != nullptr; }

    struct State;  // shared with the library's callbacks

private:
    Options options_;
    std::unique_ptr<State> state_;
    MHD_Daemon* daemon_ = nullptr;
};

}  // namespace tobrin::server

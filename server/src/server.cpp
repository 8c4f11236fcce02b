/*
 * Ties together the store, the HTTP daemon and, when asked for, the demo networks. For each
 * request under "/index.php/", the lane function picks where it runs by the endpoint's cost:
 * password-hash endpoints go to a worker, write endpoints are handed on to the store's write path,
 * and everything else is answered on the I/O thread. dispatch serves a static page or runs an
 * endpoint against a database handle, while write runs the same endpoint inside a store
 * transaction and replies only once that has committed. bind() starts listening, serve() blocks
 * until stop(), and the destructor calls stop().
 */
#include "server.h"

#include <iostream>

#include "api.h"
#include "demo_networks.h"

namespace tobrin::server {
using nlohmann::json;

namespace {

const char* kJson = "application/json; charset=utf-8";
const std::string kPrefix = "/index.php/";

// The dump is compact (indent -1) and keeps non-ASCII as UTF-8 (ensure_ascii false); the replace
// handler turns invalid UTF-8 into U+FFFD instead of throwing.
void send(HttpResponse& res, const json& body) {
    res.content_type = kJson;
    res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The message is chosen from the status: 413 gives the too-long text, 404 the no-such-endpoint
// text, 500 or 503 the busy text, and any other status, such as 400, the invalid-request text. The
// HTTP status itself is kept as given.
HttpResponse refusal(int status) {
    HttpResponse res;
    res.status = status;
    std::string info = status == 413   ? "请求内容过长"
                       : status == 404 ? "接口不存在"
                       : status >= 500 ? "服务器繁忙，请稍后再试"
                                       : "请求无效";
    send(res, envelope(0, info));
    return res;
}

// Returns null when the prefix is missing or the rest of the path is no known endpoint.
const EndpointInfo* endpoint_of(const HttpRequest& req) {
    if (req.path.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
    return find_endpoint(std::string_view(req.path).substr(kPrefix.size()));
}

// Looks through every Cookie header, split on ';', with leading spaces trimmed. It accepts a value
// only if it is exactly 32 lower-case hex characters: for "a=1; NAME=<32 lower hex>" it returns
// the value, while an upper-case or 31-character value is skipped and the search goes on. If
// nothing matches it returns an empty string.
std::string session_token(const HttpRequest& req) {
    const std::string name = std::string(kSessionCookie) + "=";
    for (const std::string& header : req.cookies) {
        std::string_view v = header;
        while (!v.empty()) {
            auto semi = v.find(';');
            auto part = v.substr(0, semi);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            if (part.substr(0, name.size()) == name) {
                auto token = part.substr(name.size());
                bool hex = token.size() == 32;
                for (char c : token) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
                if (hex) return std::string(token);
            }
            if (semi == std::string_view::npos) break;
            v.remove_prefix(semi + 1);
        }
    }
    return {};
}

}  // namespace

// The iteration override is applied before the Store is built, and the demo networks read their
// postback secret from the Store, so this order matters.
Server::Server(ServerOptions options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = std::make_shared<SystemClock>();
    Settings settings = load_settings(options_.data_dir);
    if (options_.pbkdf2_iterations) settings.pbkdf2_iterations = *options_.pbkdf2_iterations;
    store_ = std::make_unique<Store>(options_.data_dir, std::move(settings), options_.clock);
    HttpDaemon::Options o;
    o.host = options_.host;
    o.port = options_.port;
    // Zero or negative thread counts still give one worker.
    o.workers = static_cast<unsigned>(std::max(1, options_.threads));
    o.limits = options_.limits;
    // Requests with no endpoint, and non-POST requests, stay on the I/O thread, where dispatch
    // answers them with 404 or 405.
    o.lane = [](const HttpRequest& req) {
        using Lane = HttpDaemon::Lane;
        const EndpointInfo* ep = endpoint_of(req);
        if (!ep || req.method != "POST") return Lane::here;
        return ep->cost == Cost::hash ? Lane::worker : ep->cost == Cost::write ? Lane::handed_on : Lane::here;
    };
    o.hand_on = [this](const HttpRequest& req, HttpDaemon::Reply reply) { write(req, std::move(reply)); };
    http_ = std::make_unique<HttpDaemon>(o, [this](const HttpRequest& req) { return dispatch(req); }, refusal);
    if (options_.demo_networks)
        demo_ = std::make_unique<DemoNetworks>(store_->settings().postback_secret, options_.demo_networks_port,
                                               [this](const HttpRequest& req) { return dispatch(req); });
}

Server::~Server() { stop(); }

// A path without the prefix gets refusal(404), whose body is the same envelope as an unknown
// endpoint below.
HttpResponse Server::dispatch(const HttpRequest& req) {
    HttpResponse res;
    if (req.path.compare(0, kPrefix.size(), kPrefix) != 0) return refusal(404);
    dispatch(req, req.path.substr(kPrefix.size()), res);
    return res;
}

// Pages are answered for any method; only endpoints insist on POST.
void Server::dispatch(const HttpRequest& req, const std::string& path, HttpResponse& res) {
    if (const char* page = find_page(path)) {
        res.headers.emplace_back("X-Content-Type-Options", "nosniff");
        res.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.content_type = "text/html; charset=utf-8";
        res.body = page;
        return;
    }
    const EndpointInfo* ep = find_endpoint(path);
    if (!ep) {
        res.status = 404;
        send(res, envelope(0, "接口不存在"));
        return;
    }
    if (req.method != "POST") {
        res.status = 405;
        send(res, envelope(0, "请使用POST请求"));
        return;
    }
    auto db = store_->db();
    answer(req, path, *ep, *db, res);
}

// The response lives in a shared_ptr because both callbacks use it after this call returns. `req`
// is captured by reference, relying on the HandOn rule that the request stays valid until the
// reply.
void Server::write(const HttpRequest& req, HttpDaemon::Reply reply) {
    auto res = std::make_shared<HttpResponse>();
    store_->write(
        [this, &req, res](Db& db) {
            *res = HttpResponse{};
            // endpoint_of cannot be null here: the lane hands on only POST requests to a known
            // endpoint.
            answer(req, std::string_view(req.path).substr(kPrefix.size()), *endpoint_of(req), db, *res);
        },
        [res, reply = std::move(reply)](bool committed) { reply(committed ? std::move(*res) : refusal(500)); });
}

// The session user is looked up only when a well-formed token was sent. A missing session is
// reported in the envelope (kStatusNoSession) with HTTP 200. BadRequest also leaves the status at
// 200 and shows its message, while any other exception is logged and answered with 500.
void Server::answer(const HttpRequest& req, std::string_view path, const EndpointInfo& ep, Db& db, HttpResponse& res) {
    try {
        Form form = Form::parse(req.body);
        Call call{*store_, db, form, std::nullopt, session_token(req), req.remote_addr, {}};
        if (!call.token.empty()) call.user = store_->session_user(db, call.token);
        if (ep.needs_session && !call.user) {
            send(res, envelope(kStatusNoSession, "您还没有登录或登录已失效，请重新登录"));
            return;
        }
        json reply = ep.run(call);
        if (!call.set_cookie.empty()) res.headers.emplace_back("Set-Cookie", call.set_cookie);
        send(res, reply);
    } catch (const BadRequest& e) {
        send(res, envelope(0, e.what()));
    } catch (const std::exception& e) {
        // The message may name a table, never a value: no body or secret is logged.
        std::cerr << "tobrin-server: " << path << ": " << e.what() << "\n";
        res.status = 500;
        send(res, envelope(0, "服务器繁忙，请稍后再试"));
    }
}

int Server::bind() {
    {
        // The flag is cleared so that serve() after a stop followed by a new bind waits again
        // instead of returning at once.
        std::lock_guard lock(mu_);
        stopped_ = false;
    }
    port_ = http_->start();
    if (demo_) demo_->start();
    return port_;
}

void Server::serve() {
    std::unique_lock lock(mu_);
    // The predicate covers spurious wakeups as well as a stop() that happened before serve() was
    // called.
    stopped_cv_.wait(lock, [this] { return stopped_; });
}

int Server::start() { return bind(); }

// Returns 0 when the demo networks were not asked for, which main takes as "print nothing".
int Server::demo_networks_port() const { return demo_ ? demo_->port() : 0; }

// Both listeners are stopped before serve() is released, so when serve() returns no new request is
// taken in.
void Server::stop() {
    if (demo_) demo_->stop();
    if (http_) http_->stop();
    {
        std::lock_guard lock(mu_);
        stopped_ = true;
    }
    stopped_cv_.notify_all();
}

}  // namespace tobrin::server

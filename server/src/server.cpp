#include "server.h"

#include <httplib.h>

#include <iostream>

#include "api.h"
#include "http_connection.h"

namespace tobrin::server {
using nlohmann::json;

namespace {

const char* kJson = "application/json; charset=utf-8";

void send(httplib::Response& res, const json& body) {
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

std::string session_token(const httplib::Request& req) {
    const std::string name = std::string(kSessionCookie) + "=";
    auto [begin, end] = req.headers.equal_range("Cookie");
    for (auto it = begin; it != end; ++it) {
        std::string_view v = it->second;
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

Server::Server(ServerOptions options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = std::make_shared<SystemClock>();
    Settings settings = load_settings(options_.data_dir);
    if (options_.pbkdf2_iterations) settings.pbkdf2_iterations = *options_.pbkdf2_iterations;
    store_ = std::make_unique<Store>(options_.data_dir, std::move(settings), options_.clock);
    http_ = std::make_unique<HttpServer>();
    const int threads = options_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http_->set_payload_max_length(options_.max_body);
    http_->set_keep_alive_max_count(100000);
    http_->set_tcp_nodelay(true);
    http_->set_read_timeout(10, 0);
    http_->set_write_timeout(10, 0);
    route();
}

Server::~Server() { stop(); }

void Server::route() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        dispatch(req, req.matches[1], req.body, res);
    };
    http_->Post(R"(/index\.php/(.*))", handle);
    http_->Get(R"(/index\.php/(.*))", handle);
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        std::string info = res.status == 413 ? "请求内容过长" : res.status == 404 ? "接口不存在" : "请求无效";
        send(res, envelope(0, info));
    });
    http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        send(res, envelope(0, "服务器繁忙，请稍后再试"));
    });
}

void Server::dispatch(const httplib::Request& req, const std::string& path, const std::string& body,
                      httplib::Response& res) {
    if (const char* page = find_page(path)) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_content(page, "text/html; charset=utf-8");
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
    try {
        Form form = Form::parse(body);
        auto db = store_->db();
        Call call{*store_, *db, form, std::nullopt, session_token(req), req.remote_addr, {}};
        if (!call.token.empty()) call.user = store_->session_user(*db, call.token);
        if (ep->needs_session && !call.user) {
            send(res, envelope(kStatusNoSession, "您还没有登录或登录已失效，请重新登录"));
            return;
        }
        json reply = ep->run(call);
        if (!call.set_cookie.empty()) res.set_header("Set-Cookie", call.set_cookie);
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
    port_ = options_.port == 0 ? http_->bind_to_any_port(options_.host)
                               : (http_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0) throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    return port_;
}

void Server::serve() { http_->listen_after_bind(); }

int Server::start() {
    int port = bind();
    thread_ = std::thread([this] { serve(); });
    // stop() only reaches a loop that runs, so wait until it does.
    while (!http_->is_running()) std::this_thread::yield();
    return port;
}

void Server::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace tobrin::server

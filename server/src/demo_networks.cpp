/*
 * Stands in for the ad networks' servers: a POST to /complete is checked as a form, turned into a
 * postback whose fields are signed with HMAC-SHA256 under the shared secret, and passed to
 * `deliver_`, which answers it in-process. The `status` and `info` of that answer's JSON go back
 * to the wall in a fresh envelope. `start` must run before requests arrive; the daemon uses one
 * I/O thread and two workers.
 */
#include "demo_networks.h"

#include <nlohmann/json.hpp>

#include "api.h"
#include "crypto.h"
#include "form.h"

namespace tobrin::server {
using nlohmann::json;

namespace {

const char* kJsonType = "application/json; charset=utf-8";

// The `replace` error handler keeps `dump` from throwing on bytes that are not UTF-8; -1 means
// compact output.
HttpResponse reply(const json& body, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.content_type = kJsonType;
    r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

// Only these six names are accepted; any other gets a status-0 envelope with HTTP 200.
bool known_network(const std::string& n) {
    return n == "o2omobi" || n == "youmi" || n == "dianru" || n == "adwo" || n == "waps" || n == "dianjoy";
}

}  // namespace

// The refusal callback gives any status the daemon picks itself the same JSON envelope shape as
// the handler's replies.
DemoNetworks::DemoNetworks(std::string postback_secret, int port, Deliver deliver)
    : secret_(std::move(postback_secret)), deliver_(std::move(deliver)) {
    HttpDaemon::Options o;
    o.host = "127.0.0.1";
    o.port = port;
    o.io_threads = 1;
    o.workers = 2;
    http_ = std::make_unique<HttpDaemon>(
        o, [this](const HttpRequest& req) { return handle(req); },
        [](int status) { return reply(envelope(0, "请求无效"), status); });
}

DemoNetworks::~DemoNetworks() { stop(); }

int DemoNetworks::start() { return port_ = http_->start(); }

void DemoNetworks::stop() {
    if (http_) http_->stop();
}

// Only a wrong path or method changes the HTTP status; form errors and unknown networks come back
// as HTTP 200 with envelope status 0.
HttpResponse DemoNetworks::handle(const HttpRequest& req) {
    if (req.path != "/complete") return reply(envelope(0, "接口不存在"), 404);
    if (req.method != "POST") return reply(envelope(0, "请使用POST请求"), 405);
    try {
        Form form = Form::parse(req.body);
        std::string network = form.text("network", 16);
        std::string user = form.text("user", 12);
        std::int64_t points = form.integer("points", 1, 1000);
        if (!known_network(network)) return reply(envelope(0, "未知的广告平台"));
        // A network only reports completions of users the application named to it.
        if (user.empty()) return reply(envelope(0, "没有用户，任务不计积分"));
        std::string p = std::to_string(points);
        // A new random txid for each completion makes each postback and its signature distinct.
        std::string txid = crypto::random_hex(16);
        std::string sign =
            crypto::hmac_sha256_hex(secret_, "network=" + network + "&user=" + user + "&points=" + p + "&txid=" + txid);
        HttpRequest postback;
        postback.method = "POST";
        postback.path = "/index.php/Offer/postback";
        postback.remote_addr = "127.0.0.1";
        postback.body = "network=" + network + "&user=" + user + "&points=" + p + "&txid=" + txid + "&sign=" + sign;
        HttpResponse delivered = deliver_(postback);
        // With no callback and exceptions off, bad JSON parses to a discarded value, which
        // `is_object` rejects.
        json answer = json::parse(delivered.body, nullptr, false);
        if (!answer.is_object()) return reply(envelope(0, "服务器繁忙，请稍后再试"));
        // A missing `status` becomes 0 and a missing `info` an empty string.
        return reply(envelope(answer.value("status", 0), answer.value("info", std::string())));
    } catch (const BadRequest& e) {
        return reply(envelope(0, e.what()));
    }
}

}  // namespace tobrin::server

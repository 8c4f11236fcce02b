#include "support/fake_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace test {

namespace {

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::map<std::string, std::string> parseCookies(const std::string& header) {
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos <= header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string item = trim(header.substr(pos, end - pos));
        size_t eq = item.find('=');
        if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
        pos = end + 1;
    }
    return out;
}

}  // namespace

std::string formDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsNoCase(k, name)) return v;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsNoCase(k, name)) return true;
    return false;
}

std::vector<std::pair<std::string, std::string>> RecordedRequest::formFields() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (body.empty()) return out;
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string::npos) end = body.size();
        std::string item = body.substr(pos, end - pos);
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            out.emplace_back(formDecode(item), "");
        else
            out.emplace_back(formDecode(item.substr(0, eq)), formDecode(item.substr(eq + 1)));
        pos = end + 1;
    }
    return out;
}

std::string RecordedRequest::field(const std::string& name) const {
    for (const auto& [k, v] : formFields())
        if (k == name) return v;
    return {};
}

Reply Reply::json(const nlohmann::ordered_json& value, int status) {
    Reply r;
    r.status = status;
    r.body = value.dump();
    return r;
}

Reply Reply::envelope(int status, const std::string& info, const nlohmann::ordered_json& data) {
    nlohmann::ordered_json j;
    j["status"] = status;
    j["info"] = info;
    j["data"] = data;
    return json(j);
}

Reply Reply::text(std::string body, std::string contentType, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

Reply Reply::dropped() {
    Reply r;
    r.drop = true;
    return r;
}

FakeServer::FakeServer(Options options) : server_(std::make_unique<httplib::Server>()) {
    default_ = Reply::envelope(0, "", nullptr);
    server_->set_keep_alive_timeout(options.keepAliveSeconds);
    server_->set_keep_alive_max_count(static_cast<size_t>(options.keepAliveMaxCount));
    // Headers and body go out in separate writes; without this a reply can wait for a delayed ACK.
    server_->set_tcp_nodelay(true);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.endpoint = endpointOf(req.path);
        size_t q = req.target.find('?');
        if (q != std::string::npos) rec.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
        rec.body = req.body;
        for (const auto& [name, f] : req.files) rec.parts.push_back({f.name, f.filename, f.content_type, f.content});
        if (req.has_header("Cookie")) rec.cookies = parseCookies(req.get_header_value("Cookie"));

        Reply reply = replyFor(rec);
        {
            std::lock_guard lock(mutex_);
            recorded_.push_back(rec);
        }
        changed_.notify_all();

        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || held_.count(rec.endpoint) == 0; });
        }
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, reply.delay, [this] { return stopping_; });
        }
        res.status = reply.status;
        for (const auto& c : reply.setCookies) res.headers.emplace("Set-Cookie", c);
        for (const auto& [k, v] : reply.headers) res.headers.emplace(k, v);
        if (reply.drop) {
            // Promise a body, then end the connection before any of it is sent.
            res.set_content_provider(
                64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(reply.body, reply.contentType);
    };
    server_->Post(".*", handle);
    server_->Get(".*", handle);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake server: cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 2000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() { stop(); }

void FakeServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string FakeServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string FakeServer::baseUrl() const { return origin() + "index.php/"; }

std::string FakeServer::endpointOf(const std::string& path) {
    static const std::string prefix = "/index.php/";
    if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
    if (!path.empty() && path[0] == '/') return path.substr(1);
    return path;
}

Reply FakeServer::replyFor(const RecordedRequest& req) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        auto once = once_.find(req.endpoint);
        if (once != once_.end() && !once->second.empty()) {
            Reply r = once->second.front();
            once->second.pop_front();
            return r;
        }
        auto it = standing_.find(req.endpoint);
        if (it == standing_.end()) return default_;
        handler = it->second;
    }
    return handler(req);  // outside the lock: a handler may look at the recording
}

void FakeServer::script(const std::string& path, Reply reply) {
    script(path, Handler([reply](const RecordedRequest&) { return reply; }));
}

void FakeServer::script(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    standing_[endpointOf(path)] = std::move(handler);
}

void FakeServer::scriptOnce(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    once_[endpointOf(path)].push_back(std::move(reply));
}

void FakeServer::unscript(const std::string& path) {
    std::lock_guard lock(mutex_);
    standing_.erase(endpointOf(path));
    once_.erase(endpointOf(path));
}

void FakeServer::hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.insert(endpointOf(path));
}

void FakeServer::release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        held_.erase(endpointOf(path));
    }
    changed_.notify_all();
}

void FakeServer::setDefault(Reply reply) {
    std::lock_guard lock(mutex_);
    default_ = std::move(reply);
}

void FakeServer::clearScripts() {
    std::lock_guard lock(mutex_);
    standing_.clear();
    once_.clear();
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::vector<RecordedRequest> FakeServer::requestsTo(const std::string& path) const {
    std::string ep = endpointOf(path);
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : recorded_)
        if (r.endpoint == ep) out.push_back(r);
    return out;
}

size_t FakeServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return recorded_.size();
}

size_t FakeServer::requestCountTo(const std::string& path) const { return requestsTo(path).size(); }

RecordedRequest FakeServer::lastRequestTo(const std::string& path) const {
    auto all = requestsTo(path);
    if (all.empty()) throw std::out_of_range("fake server: no request to " + path);
    return all.back();
}

void FakeServer::clearRequests() {
    std::lock_guard lock(mutex_);
    recorded_.clear();
}

bool FakeServer::waitForRequests(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return recorded_.size() >= n; });
}

}  // namespace test

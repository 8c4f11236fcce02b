/*
 * Runs a libmicrohttpd daemon on a loopback port and turns each HTTP request into a
 * RecordedRequest, which FakeServer records and answers from scripted replies. For each
 * connection, onConnection allocates a ConnectionState that onUri fills with the raw target. For
 * each request, onRequest builds a Pending on its first call, appends body chunks on later calls,
 * and on the last call, with no data, parses the body and calls answer. answer picks the reply,
 * records the request, waits out holds and delays, then queues the response. All scripting,
 * holding and recording state sits behind mutex_, and changed_ wakes both held replies and
 * waitForRequests.
 */
#include "support/fake_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace test {

namespace {

// Compares after tolower, so header lookups match "content-type" against "Content-Type"; the
// unsigned char cast keeps bytes above 127 from reaching tolower as negative values.
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns -1 for a non-hex character, which makes formDecode leave a malformed escape as literal
// text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strips spaces and tabs at both ends; an all-blank string yields an empty one.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Splits on ";" and keeps each item that contains "=", splitting it at the first one, so "a=1;
// b=x=y" gives a→"1" and b→"x=y". Items without "=" are dropped, and a repeated name keeps its
// last value. The <= bound reads the item after the last ";", and pos becoming size+1 ends the
// loop.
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

// Turns '+' into a space and decodes "%XY" only when both following characters are hex digits, so
// "a+b%41" becomes "a bA", while "%4" or "%zz" pass through unchanged.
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

// Headers are searched in arrival order, so with repeated names the first one wins.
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

// Splits on '&' before decoding, so an encoded "%26" or "%3D" inside a value does not split it; an
// item with no '=' gets an empty value. The <= bound keeps a trailing empty item: "a=1&" yields
// ("a","1") and then ("","").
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

// Reparses the whole body on every call and compares names exactly, unlike header().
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

// Status stays 200 and the body empty; answer sends no body for a dropped reply anyway.
Reply Reply::dropped() {
    Reply r;
    r.drop = true;
    return r;
}

namespace {

// One connection: its raw request target and how many requests it has carried.
struct ConnectionState {
    // Filled by onUri before the access handler runs; empty until then.
    std::string target;
    // Counts replies queued on this connection; answer compares it with keepAliveMaxCount.
    int requests = 0;
};

// One request while it arrives.
struct Pending {
    RecordedRequest rec;
    // Body chunks accumulate here until the last call, then move into rec.body or go to the
    // multipart parser.
    std::string body;
};

// Keeps every header, duplicates included, in arrival order; a null value is stored as empty.
MHD_Result collectHeader(void* out, MHD_ValueKind, const char* key, const char* value) {
    static_cast<RecordedRequest*>(out)->headers.emplace_back(key, value ? value : "");
    return MHD_YES;
}

// The post processor can deliver one part's content in several chunks: a new Part starts when off
// is 0 or the field name changes, otherwise the chunk is appended to the last part.
MHD_Result collectPart(void* out, MHD_ValueKind, const char* key, const char* filename, const char* contentType,
                       const char*, const char* data, uint64_t off, size_t size) {
    auto& parts = static_cast<RecordedRequest*>(out)->parts;
    if (off == 0 || parts.empty() || parts.back().name != key)
        parts.push_back({key ? key : "", filename ? filename : "", contentType ? contentType : "", ""});
    parts.back().content.append(data, size);
    return MHD_YES;
}

// Reports an error on the first read, so the daemon closes the connection after the headers
// without sending the promised body.
ssize_t failBody(void*, uint64_t, char*, size_t) { return MHD_CONTENT_READER_END_WITH_ERROR; }

ConnectionState* stateOf(MHD_Connection* c) {
    auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
}

}  // namespace

struct FakeServerGlue {
    // Receives the target as the client sent it, query included, before the access handler runs;
    // returning null leaves the request context empty, so onRequest's first call creates the
    // Pending.
    static void* onUri(void*, const char* uri, MHD_Connection* c) {
        if (auto* s = stateOf(c)) s->target = uri ? uri : "";
        return nullptr;
    }

    // Each connection gets its own ConnectionState on start and loses it on close, so its request
    // count lasts across keep-alive requests.
    static void onConnection(void*, MHD_Connection*, void** context, MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            *context = new ConnectionState;
        } else {
            delete static_cast<ConnectionState*>(*context);
            *context = nullptr;
        }
    }

    // Frees the Pending when a request ends, whether it was answered or aborted.
    static void onCompleted(void*, MHD_Connection*, void** request, MHD_RequestTerminationCode) {
        delete static_cast<Pending*>(*request);
        *request = nullptr;
    }

    // Called several times per request: first with *request null once the headers are in, then
    // once per body chunk with *size nonzero, and last with *size zero. Setting *size to 0 marks a
    // chunk as consumed.
    static MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                                const char* data, size_t* size, void** request) {
        auto* self = static_cast<FakeServer*>(cls);
        auto* p = static_cast<Pending*>(*request);
        if (!p) {
            p = new Pending;
            *request = p;
            ConnectionState* s = stateOf(c);
            // Prefers the raw target logged by onUri and falls back to url when none was logged.
            const std::string target = s && !s->target.empty() ? s->target : std::string(url);
            size_t q = target.find('?');
            p->rec.method = method;
            // For "/index.php/Public/login?x=1" the path is "/index.php/Public/login", the
            // endpoint "Public/login" and the query "x=1".
            p->rec.path = target.substr(0, q);
            p->rec.endpoint = FakeServer::endpointOf(p->rec.path);
            if (q != std::string::npos) p->rec.query = target.substr(q + 1);
            MHD_get_connection_values(c, MHD_HEADER_KIND, collectHeader, &p->rec);
            if (p->rec.hasHeader("Cookie")) p->rec.cookies = parseCookies(p->rec.header("Cookie"));
            return MHD_YES;
        }
        if (*size) {
            p->body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        RecordedRequest& rec = p->rec;
        // A multipart body is split into parts and rec.body stays empty; any other body is kept
        // raw.
        if (rec.header("Content-Type").rfind("multipart/form-data", 0) == 0) {
            // 64 KiB is the parser's buffer size, and the whole collected body goes in one call;
            // if the parser cannot be created, parts stays empty.
            if (MHD_PostProcessor* pp = MHD_create_post_processor(c, 64 * 1024, collectPart, &rec)) {
                MHD_post_process(pp, p->body.data(), p->body.size());
                MHD_destroy_post_processor(pp);
            }
        } else {
            rec.body = std::move(p->body);
        }
        // A false from answer returns MHD_NO, which ends the connection.
        return self->answer(c, rec) ? MHD_YES : MHD_NO;
    }
};

bool FakeServer::answer(MHD_Connection* c, const RecordedRequest& rec) {
    // The reply is chosen before the request is recorded, so a handler reading the recording does
    // not yet see its own request.
    Reply reply = replyFor(rec);
    {
        std::lock_guard lock(mutex_);
        recorded_.push_back(rec);
    }
    changed_.notify_all();
    {
        std::unique_lock lock(mutex_);
        // Blocks only this connection's thread while the endpoint is held; release() and stop()
        // notify, and the predicate is re-checked.
        changed_.wait(lock, [&] { return stopping_ || held_.count(rec.endpoint) == 0; });
    }
    if (reply.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // Waits out the delay unless stop() sets stopping_, which ends it early.
        changed_.wait_for(lock, reply.delay, [this] { return stopping_; });
    }
    MHD_Response* res =
        reply.drop
            // Promise a body, then end the connection before any of it is sent.
            ? MHD_create_response_from_callback(64, 1024, failBody, nullptr, nullptr)
            : MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
    if (!res) return false;
    MHD_add_response_header(res, "Content-Type", reply.drop ? "application/json" : reply.contentType.c_str());
    for (const auto& cookie : reply.setCookies) MHD_add_response_header(res, "Set-Cookie", cookie.c_str());
    for (const auto& [k, v] : reply.headers) MHD_add_response_header(res, k.c_str(), v.c_str());
    ConnectionState* s = stateOf(c);
    // With keepAliveMaxCount 1, the first reply on a connection brings the count to 1 and asks to
    // close; with 3, the third one does. A missing state also closes.
    if (!s || ++s->requests >= options_.keepAliveMaxCount) MHD_add_response_header(res, "Connection", "close");
    MHD_Result rc = MHD_queue_response(c, static_cast<unsigned>(reply.status), res);
    // Queuing keeps the response alive in the daemon, so this handle can be released at once.
    MHD_destroy_response(res);
    return rc == MHD_YES;
}

FakeServer::FakeServer(Options options) : options_(options) {
    default_ = Reply::envelope(0, "", nullptr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 in addr and in the daemon call leaves the choice of port to the system; the bound
    // port is read back below.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL, 0, nullptr, nullptr,
        &FakeServerGlue::onRequest, this, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options_.keepAliveSeconds),
        MHD_OPTION_URI_LOG_CALLBACK, &FakeServerGlue::onUri, nullptr, MHD_OPTION_NOTIFY_CONNECTION,
        &FakeServerGlue::onConnection, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &FakeServerGlue::onCompleted, nullptr,
        MHD_OPTION_END);
    if (!daemon_) throw std::runtime_error("fake server: cannot listen on a loopback port");
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : 0;
    if (port_ <= 0) throw std::runtime_error("fake server: cannot bind a loopback port");
}

FakeServer::~FakeServer() { stop(); }

// Setting stopping_ and notifying ends every hold and delay wait before the daemon stops; with
// daemon_ nulled, a second call, such as from the destructor, only notifies again.
void FakeServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (daemon_) MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

std::string FakeServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string FakeServer::baseUrl() const { return origin() + "index.php/"; }

// "/index.php/Public/login" gives "Public/login", "/x" gives "x", and "Public/login" comes back as
// it is.
std::string FakeServer::endpointOf(const std::string& path) {
    static const std::string prefix = "/index.php/";
    if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
    if (!path.empty() && path[0] == '/') return path.substr(1);
    return path;
}

// A non-empty one-shot queue wins and is popped; otherwise the standing handler runs, or default_
// is returned. A queue emptied here stays in once_ but is skipped.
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
    // Every request to the path gets a copy of the captured reply.
    script(path, Handler([reply](const RecordedRequest&) { return reply; }));
}

void FakeServer::script(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    standing_[endpointOf(path)] = std::move(handler);
}

void FakeServer::scriptOnce(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    // One-shot replies for a path are used in the order they were queued.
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

// Returns a copy, so the caller can read it while new requests arrive.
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

// Re-checks the count on each notify from answer; it returns true at once when n requests are
// already recorded, including when n is 0.
bool FakeServer::waitForRequests(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return recorded_.size() >= n; });
}

}  // namespace test

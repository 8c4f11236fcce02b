/*
 * Gives each ServerTest its own in-process server. Each server gets a randomly named temporary
 * data folder, a manual clock starting at kStart, cheap password hashing and four threads; the
 * folder is removed after the test. Requests go to /index.php/<path>, either through a fresh
 * httplib client or through RawClient sockets when the exact bytes, a source address or connection
 * reuse matter. Both paths produce a Reply whose body is parsed as JSON, or null when it is not
 * JSON. Accounts are made by registering a phone number and scraping the credentials from the
 * text-message outbox the server writes in the data folder; settings are read back from
 * server.conf in the same folder.
 */
#include "server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>

#include "crypto.h"

namespace tobrin::server::testing {
namespace fs = std::filesystem;

// Percent-encodes every byte except ASCII letters, digits, '-', '.' and '_', using uppercase hex.
// It works byte by byte, so a UTF-8 character becomes several escapes: "男" becomes "%E7%94%B7",
// and a space becomes "%20", not '+'.
std::string escape(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first, then low nibble: '&' (0x26) becomes "%26".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    // Keys are not escaped, only values.
    for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + k + "=" + escape(v);
    // ajax=1 is always appended, so form({}) is "ajax=1" and form({{"n", "1"}}) is "n=1&ajax=1".
    return out + (out.empty() ? "" : "&") + "ajax=1";
}

void ServerTest::SetUp() {
    std::random_device rd;
    // Two random draws in the folder name keep parallel test runs from sharing a data folder.
    dir_ = fs::temp_directory_path() / ("tobrin-server-test-" + std::to_string(rd()) + std::to_string(rd()));
    // The clock is shared with the server, so a test can advance it. It must exist before
    // start_server, because the options carry it.
    clock_ = std::make_shared<ManualClock>(kStart);
    start_server();
}

void ServerTest::TearDown() {
    stop_server();
    fs::remove_all(dir_);
}

void ServerTest::start_server() {
    ServerOptions o;
    o.data_dir = dir_;
    o.clock = clock_;
    // Two iterations keep registration and login fast in tests.
    o.pbkdf2_iterations = 2;
    o.threads = 4;
    // adjust runs last, so a subclass can override any of the defaults above.
    adjust(o);
    server_ = std::make_unique<Server>(o);
    // start returns the port actually bound. Every client call reads port_, so a restart that
    // lands on another port is picked up.
    port_ = server_->start();
}

void ServerTest::stop_server() {
    // The null check lets stop_server run twice, as when a test stops the server and TearDown
    // stops it again.
    if (server_) server_->stop();
    server_.reset();
}

namespace {
Reply to_reply(const httplib::Result& r) {
    Reply out;
    // A request that got no response leaves http at 0 and the envelope null, so status() reads -1.
    if (!r) return out;
    out.http = r->status;
    out.content_type = r->get_header_value("Content-Type");
    out.set_cookie = r->get_header_value("Set-Cookie");
    out.body = r->body;
    // Parsing with exceptions off yields a discarded value for a non-JSON body, which is then
    // turned into null.
    out.envelope = json::parse(r->body, nullptr, false);
    if (out.envelope.is_discarded()) out.envelope = nullptr;
    return out;
}
}  // namespace

// Each call uses a new client, so no connection is reused between calls. A Cookie header is sent
// only when a cookie is given.
Reply ServerTest::post(const std::string& path, const std::string& body, const std::string& cookie) {
    httplib::Client cli("127.0.0.1", port_);
    httplib::Headers h;
    if (!cookie.empty()) h.emplace("Cookie", cookie);
    return to_reply(cli.Post(("/index.php/" + path).c_str(), h, body, "application/x-www-form-urlencoded"));
}

Reply ServerTest::get(const std::string& path) {
    httplib::Client cli("127.0.0.1", port_);
    return to_reply(cli.Get(("/index.php/" + path).c_str()));
}

std::string ServerTest::raw(const std::string& request) {
    RawClient c(port_);
    if (!c.send(request)) return {};
    return c.until_closed(10000);
}

// Sends from the address `from`, so the server sees another peer. Only http, body and envelope are
// filled in. The status is the number after the first space of the status line.
Reply ServerTest::post_from(const std::string& from, const std::string& path, const std::string& body,
                            const std::string& cookie, int reply_ms) {
    RawClient c(port_, from);
    std::string req = "POST /index.php/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                      (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    Reply out;
    if (!c.send(req)) return out;
    std::string text = c.reply(reply_ms);
    auto head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) return out;
    out.http = std::atoi(text.c_str() + text.find(' ') + 1);
    out.body = text.substr(head_end + 4);
    out.envelope = json::parse(out.body, nullptr, false);
    if (out.envelope.is_discarded()) out.envelope = nullptr;
    return out;
}

// The local end is bound to `from` with port zero, so the kernel picks the port. If the socket,
// the bind or the connect fails, fd_ stays -1, connected() is false and send() fails.
RawClient::RawClient(int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::send(const std::string& bytes) {
    // MSG_NOSIGNAL stops a send to a closed peer from raising SIGPIPE and ending the test process.
    // A short send counts as a failure.
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool RawClient::read_some(int cap_ms) {
    if (fd_ < 0 || ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout or poll error returns true with nothing read, so callers loop against their own
    // deadline.
    if (::poll(&p, 1, cap_ms) <= 0) return true;
    char buf[8192];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // recv returning 0 (orderly close) or an error sets ended_ for good, so later calls return
    // false at once.
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Bytes after one whole reply stay in buffer_ for the next call, which is how pipelined replies
// are split. A head without Content-Length counts as having an empty body.
std::string RawClient::reply(int cap_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cap_ms);
    for (;;) {
        auto head_end = buffer_.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            // Parsed by hand: std::regex fills the locale's shared narrow cache, which
            // races between the threads that read replies side by side.
            std::size_t length = 0;
            std::string head = buffer_.substr(0, head_end);
            // Lowercased so the header name matches however the server spells it.
            std::transform(head.begin(), head.end(), head.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos) {
                // 17 is the length of "\r\ncontent-length:". Starting the match with \r\n means
                // only a header line can match, never the status line. "Content-Length: 42" gives
                // 42.
                auto digits = head.find_first_not_of(' ', at + 17);
                if (digits != std::string::npos && std::isdigit(static_cast<unsigned char>(head[digits])))
                    length = std::stoul(head.substr(digits));
            }
            if (buffer_.size() >= head_end + 4 + length) {
                std::string whole = buffer_.substr(0, head_end + 4 + length);
                buffer_.erase(0, whole.size());
                return whole;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Gives up when the deadline has passed or the connection ended before a whole reply
        // arrived.
        if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return {};
    }
}

std::string RawClient::until_closed(int cap_ms) {
    // std::exchange hands over the buffer and leaves it empty.
    return closed(cap_ms) ? std::exchange(buffer_, {}) : std::string();
}

bool RawClient::closed(int cap_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cap_ms);
    while (!ended_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The result of read_some is ignored. The loop ends only when ended_ is set or the
        // deadline passes.
        read_some(static_cast<int>(left.count()));
    }
    return true;
}

// Reads the whole outbox and keeps the last matching line. A missing file gives "". json::parse
// throws on a malformed line.
std::string ServerTest::last_sms(const std::string& mobile) {
    std::ifstream in(dir_ / "sms-outbox.jsonl");
    std::string line, text;
    while (std::getline(in, line)) {
        auto j = json::parse(line);
        if (j["mobile"] == mobile) text = j["text"];
    }
    return text;
}

std::string ServerTest::setting(const std::string& key) {
    std::ifstream in(dir_ / "server.conf");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

// Three regexes pull the account number, the login password and the withdrawal password from the
// text. EXPECT rather than ASSERT lets the caller receive an Account with empty fields on failure.
Account ServerTest::register_user(const std::string& mobile) {
    Reply r = post("Public/reg", form({{"mobile", mobile}}));
    EXPECT_EQ(r.status(), 1) << r.body;
    std::string sms = last_sms(mobile);
    std::smatch m;
    Account a;
    a.mobile = mobile;
    if (std::regex_search(sms, m, std::regex("帐号：(\\d+)"))) a.account = m[1];
    if (std::regex_search(sms, m, std::regex("登录密码：(\\w+)"))) a.password = m[1];
    if (std::regex_search(sms, m, std::regex("提现密码：(\\w+)"))) a.pay_password = m[1];
    EXPECT_FALSE(a.account.empty() || a.password.empty() || a.pay_password.empty()) << sms;
    return a;
}

// Takes the Account by value and returns it with only the cookie changed: the name=value part of
// Set-Cookie.
Account ServerTest::login(Account a) {
    Reply r =
        post("Public/login", form({{"username", a.account}, {"password", a.password}, {"pid", "0"}, {"os", "ios"}}));
    EXPECT_EQ(r.status(), 1) << r.body;
    a.cookie = r.set_cookie.substr(0, r.set_cookie.find(';'));
    return a;
}

Reply ServerTest::postback(const std::string& account, std::int64_t points, const std::string& txid,
                           const std::string& network) {
    std::string p = std::to_string(points);
    // The HMAC-SHA256 hex is computed over the raw values in the fixed order network, user,
    // points, txid, keyed with postback_secret, while form() sends the values escaped.
    std::string sign = crypto::hmac_sha256_hex(
        setting("postback_secret"), "network=" + network + "&user=" + account + "&points=" + p + "&txid=" + txid);
    return post("Offer/postback",
                form({{"network", network}, {"user", account}, {"points", p}, {"txid", txid}, {"sign", sign}}));
}

// Reads the stored account through the same API a client uses, so it needs a live cookie.
json ServerTest::record(const Account& a) { return post("User/getuserinfo", "", a.cookie).envelope["data"]; }

}  // namespace tobrin::server::testing

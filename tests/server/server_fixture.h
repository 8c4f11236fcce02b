#pragma once
// An in-process reference server on a free loopback port, with a temporary data
// folder and a manual clock, and a small client that keeps one session cookie.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clock.h"
#include "server.h"

namespace tobrin::server::testing {

using nlohmann::json;

struct Reply {
    int http = 0;
    std::string content_type;
    std::string set_cookie;
    std::string body;
    json envelope;  // null when the body is not JSON
    int status() const { return envelope.value("status", -1); }
    std::string info() const { return envelope.value("info", std::string()); }
};

std::string escape(const std::string& value);  // form-value escaping as the client does it
std::string form(const std::vector<std::pair<std::string, std::string>>& fields);

// A connection made by hand, from a chosen loopback address (the whole 127.0.0.0/8 is this machine).
class RawClient {
public:
    explicit RawClient(int port, const std::string& from = "127.0.0.1");
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    // The next whole reply (head and its Content-Length body); "" when the connection ends or
    // nothing whole arrives within the cap.
    std::string reply(int cap_ms = 5000);
    // Everything the server sends until it closes the connection; "" when it is still open at the cap.
    std::string until_closed(int cap_ms = 5000);
    // True once the server has ended the connection, waiting at most cap_ms for it.
    bool closed(int cap_ms);

private:
    // Reads what arrives within cap_ms into buffer_; false when the connection has ended.
    bool read_some(int cap_ms);
    int fd_ = -1;
    bool ended_ = false;
    std::string buffer_;
};

struct Account {
    std::string account, mobile, password, pay_password;
    std::string cookie;  // "TOBRINSID=..." after login
};

class ServerTest : public ::testing::Test {
protected:
    // 2023-11-15 06:13:20 in UTC+8, a Wednesday.
    static constexpr std::int64_t kStart = 1700000000;

    void SetUp() override;
    void TearDown() override;
    void start_server();
    // A test that needs other limits or the demo networks sets them before start_server().
    virtual void adjust(ServerOptions&) {}
    void stop_server();

    Reply post(const std::string& path, const std::string& body, const std::string& cookie = "");
    // The same from another address of this machine, over a connection of its own.
    Reply post_from(const std::string& from, const std::string& path, const std::string& body,
                    const std::string& cookie = "", int reply_ms = 5000);
    Reply get(const std::string& path);
    // Raw bytes on a new connection; answers the whole HTTP reply text.
    std::string raw(const std::string& request);

    // Registers a phone number and reads the credentials from the text-message outbox.
    Account register_user(const std::string& mobile);
    Account login(Account a);
    Account new_user(const std::string& mobile) { return login(register_user(mobile)); }
    // The last text message sent to a phone, from the outbox file.
    std::string last_sms(const std::string& mobile);
    std::string setting(const std::string& key);
    // Credits points through the offer-wall postback, signed as a network's server would.
    Reply postback(const std::string& account, std::int64_t points, const std::string& txid,
                   const std::string& network = "youmi");
    json record(const Account& a);

    std::filesystem::path dir_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<Server> server_;
    int port_ = 0;
};

}  // namespace tobrin::server::testing

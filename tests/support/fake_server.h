#pragma once
// A scriptable HTTP server on a loopback port for the application's tests: replies are scripted
// per path, every request is recorded. Thread-safe; handlers run on the server's own threads, one
// per connection, so a delayed reply holds only its own connection.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct MHD_Daemon;
struct MHD_Connection;

namespace test {

struct RecordedRequest {
    std::string method;    // "POST", "GET"
    std::string path;      // as sent, e.g. "/index.php/Public/login"
    std::string endpoint;  // path without the leading "/index.php/" (or "/"), e.g. "Public/login"
    std::string query;     // raw query text, without "?"
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;      // raw body bytes (empty for multipart/form-data: see parts)
    struct Part {
        std::string name, filename, contentType, content;
    };
    std::vector<Part> parts;  // a multipart/form-data body, part by part
    std::map<std::string, std::string> cookies;  // from the Cookie header

    // First header of that name (case-insensitive), or "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // The body read as a form the way a server does: pairs in order, "+" as a space, then
    // percent-decoded.
    std::vector<std::pair<std::string, std::string>> formFields() const;
    // The value of the first field of that name, or "" when absent.
    std::string field(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    // Real time the server waits before answering (interrupted when the server stops).
    std::chrono::milliseconds delay{0};
    // Sends the headers then closes the connection without the body: the client sees a failed transfer.
    bool drop = false;
    // Raw Set-Cookie header values, e.g. "PHPSESSID=abc; path=/".
    std::vector<std::string> setCookies;
    // Extra headers.
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply json(const nlohmann::ordered_json& value, int status = 200);
    // A reply envelope {"status":..., "info":..., "data":...}.
    static Reply envelope(int status, const std::string& info = "",
                          const nlohmann::ordered_json& data = nullptr);
    static Reply text(std::string body, std::string contentType = "text/html; charset=utf-8", int status = 200);
    static Reply dropped();
    Reply& withDelay(std::chrono::milliseconds d) { delay = d; return *this; }
    Reply& withCookie(std::string c) { setCookies.push_back(std::move(c)); return *this; }
};

class FakeServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    struct Options {
        // How long a connection waits for its (next) request. It also covers the first request: a
        // client's bytes can arrive a moment after the connection is accepted.
        int keepAliveSeconds = 5;
        // Requests served on one connection before the server closes it (saying so in the reply).
        // One by default, so stopping the server never waits for idle connections; a benchmark
        // wants connections reused.
        int keepAliveMaxCount = 1;
    };

    // Starts listening on 127.0.0.1 at a free port; throws std::runtime_error when it cannot.
    FakeServer() : FakeServer(Options{}) {}
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    std::string origin() const;
    // "http://127.0.0.1:<port>/index.php/": the base URL the application is configured with.
    std::string baseUrl() const;

    // Scripting. A path is an endpoint ("Public/login") or a full path ("/index.php/Public/login").
    // A queued one-shot reply is used before the standing reply of its path.
    void script(const std::string& path, Reply reply);
    void script(const std::string& path, Handler handler);
    void scriptOnce(const std::string& path, Reply reply);
    void unscript(const std::string& path);
    // Holding: a request to a held path is recorded at once, but its reply waits until release()
    // (or stop()), so a test can look at the application while the request is under way.
    void hold(const std::string& path);
    void release(const std::string& path);
    // The reply for unscripted paths (default: 200 with {"status":0,"info":"","data":null}).
    void setDefault(Reply reply);
    void clearScripts();

    // Recording.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    size_t requestCount() const;
    size_t requestCountTo(const std::string& path) const;
    // The last request to that path; throws std::out_of_range when there is none.
    RecordedRequest lastRequestTo(const std::string& path) const;
    void clearRequests();
    // Waits (real time) until at least n requests are recorded; false on time-out.
    bool waitForRequests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Stops listening; pending delays end at once. Called by the destructor.
    void stop();

private:
    static std::string endpointOf(const std::string& path);
    Reply replyFor(const RecordedRequest& req);
    // Records the request and sends its scripted reply.
    bool answer(MHD_Connection* connection, const RecordedRequest& rec);

    friend struct FakeServerGlue;  // the HTTP library's callbacks
    Options options_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, Handler> standing_;
    std::map<std::string, std::deque<Reply>> once_;
    std::set<std::string> held_;
    Reply default_;
    std::vector<RecordedRequest> recorded_;
};

// Decoding of a form component: "+" is a space, "%41" is "A".
std::string formDecode(const std::string& s);

}  // namespace test

/*
 * Exercises net::perform and net::performAsync against a local HTTP server, checking that request
 * bytes, methods, headers and cookies arrive as given and that replies, errors, timeouts and
 * cancellation come back as expected. SetUp puts in a manual clock, empties the run loop and the
 * shared cookie store, registers every route and only then starts the server. The /wait route
 * blocks on the fixture's gate, so a test can hold a request open until a timer on the loop opens
 * the gate. perform waits while the current thread's loop keeps turning, and performAsync delivers
 * its callback on that loop. The shared CookieStore stays filled across requests and threads
 * within a test and is cleared at both ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "local_server.h"
#include "net/cookie_store.h"
#include "net/form.h"
#include "net/http.h"
#include "sys/clock.h"
#include "sys/runloop.h"

using namespace std::chrono_literals;

namespace {

class TransportTest : public ::testing::Test {
protected:
    // The manual clock moves only when a test advances it, and the loop and cookie store are
    // emptied so no timer or cookie from an earlier test is left behind.
    void SetUp() override {
        clock = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock);
        sys::RunLoop::current().clearForTests();
        net::CookieStore::shared().clear();
        auto& s = srv.server;
        // Echoes what arrived.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // "bodySize" tells a request with no body from one with a body, and "x" is the X-Test
            // header, which httplib reports as "" when it was not sent.
            nlohmann::json j = {{"method", req.method},
                                {"body", req.body},
                                {"bodySize", req.body.size()},
                                {"hasContentLength", req.has_header("Content-Length")},
                                {"contentType", req.get_header_value("Content-Type")},
                                {"cookie", req.get_header_value("Cookie")},
                                {"x", req.get_header_value("X-Test")}};
            res.set_content(j.dump(), "application/json");
        });
        // Reports only the Cookie header, for the tests that check which cookies a plain GET
        // carries.
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(nlohmann::json{{"cookie", req.get_header_value("Cookie")}}.dump(), "application/json");
        });
        s.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            // The explicit length of 5 keeps the leading NUL, which would otherwise end the string
            // at once; CR, LF and 0xff check that the reply body is not treated as text.
            res.set_content(std::string("\0\x01\xff\r\n", 5), "application/octet-stream");
        });
        s.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            // A 500 status with a body, to show that an HTTP error still hands back the body.
            res.set_content(R"({"status":0})", "application/json");
        });
        s.Get("/login", [](const httplib::Request&, httplib::Response& res) {
            // No Domain and no expiry, so the store should keep a host-only session cookie for
            // 127.0.0.1.
            res.set_header("Set-Cookie", "PHPSESSID=abc123; path=/; HttpOnly");
            res.set_content("{}", "application/json");
        });
        s.Get("/foreign", [](const httplib::Request&, httplib::Response& res) {
            // Names a domain other than the server's host, which the store must refuse.
            res.set_header("Set-Cookie", "evil=1; Domain=example.com; path=/");
            res.set_content("{}", "application/json");
        });
        // Redirects to /bytes; perform follows it, so the final reply is those 5 bytes and
        // effectiveUrl is /bytes.
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/bytes"); });
        // Says in its headers how it was asked (a HEAD reply carries no body).
        auto asked = [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Method", req.method);
            res.set_header("X-Body", req.body);
            res.set_header("X-Test", req.get_header_value("X-Test"));
            res.set_content("ok", "text/plain");
        };
        // httplib answers HEAD through the GET route, so HEAD requests reach this handler too.
        s.Get("/asked", asked);
        s.Post("/asked", asked);
        s.Put("/asked", asked);
        s.Delete("/asked", asked);
        s.Patch("/asked", asked);
        s.Post("/wait", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks the server thread until the gate is opened or its wait gives up; the result
            // of wait() picks the body.
            res.set_content(gate.wait() ? "released" : "late", "text/plain");
        });
        srv.start();
    }
    void TearDown() override {
        // Opens the gate first so that a handler still parked in /wait returns before the server
        // is stopped.
        gate.open();
        srv.stop();
        sys::RunLoop::current().clearForTests();
        sys::Clock::install(nullptr);
        net::CookieStore::shared().clear();
    }
    // A nullopt body sends no body at all, which the first test tells apart from an empty string
    // by the echoed size of 0.
    net::HttpRequest post(const std::string& path, std::optional<std::string> body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = srv.url(path);
        r.body = std::move(body);
        return r;
    }
    // Throws from nlohmann's parser if the reply is not JSON, which fails the test.
    static nlohmann::json bodyJson(const net::HttpResponse& r) { return nlohmann::json::parse(r.body); }

    std::shared_ptr<sys::ManualClock> clock;
    nettest::LocalServer srv;
    // Shared by the /wait handler on the server's thread and the test's timers on the loop.
    nettest::Gate gate;
};

TEST_F(TransportTest, PostBodyBytesArriveIntactAndNoBodyMeansEmpty) {
    // 18 bytes: "a=1&b=", three bytes above 0x7F, a NUL and 'z' (length 2 so the NUL is kept),
    // then "&ajax=1"; the echo must return every byte.
    const std::string bytes = std::string("a=1&b=\xE4\xB8\xAD", 9) + std::string("\0z", 2) + "&ajax=1";
    auto r = net::perform(post("/echo", bytes));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    auto j = bodyJson(r);
    EXPECT_EQ(j["method"], "POST");
    EXPECT_EQ(j["body"].get<std::string>(), bytes);
    // No headers were set, so X-Test is absent.
    EXPECT_EQ(j["x"], "");

    auto none = net::perform(post("/echo", std::nullopt));
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_EQ(bodyJson(none)["bodySize"], 0);
}

TEST_F(TransportTest, ReplyBytesHeadersAndStatusComeBackAsSent) {
    net::HttpRequest get;
    get.url = srv.url("/bytes");
    auto r = net::perform(get);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, std::string("\0\x01\xff\r\n", 5));
    EXPECT_EQ(r.header("content-type"), "application/octet-stream");

    get.url = srv.url("/error");
    auto e = net::perform(get);
    EXPECT_TRUE(e.ok);  // an HTTP error status is still a finished transfer
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.body, R"({"status":0})");

    get.url = srv.url("/redirect");
    auto red = net::perform(get);
    EXPECT_EQ(red.status, 200);
    EXPECT_EQ(red.body.size(), 5u);
    EXPECT_EQ(red.effectiveUrl, srv.url("/bytes"));
}

TEST_F(TransportTest, HeadersAreSentButCannotSmuggleLines) {
    auto req = post("/echo", "k=v");
    // The X-Evil value holds CR LF and a second X-Test line; if it went out raw, the server would
    // see that line as a header, so the echoed X-Test must still be "one".
    req.headers = {{"X-Test", "one"}, {"X-Evil", "a\r\nX-Test: two"}};
    auto r = net::perform(req);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(bodyJson(r)["x"], "one");
}

// Requests one after another on one thread, each of another kind than the one before: each goes
// with its own method, body and headers, nothing left over from the previous one.
TEST_F(TransportTest, EachRequestGoesAsItselfWhateverCameBefore) {
    // sentBody is what the server should receive: "" whenever body is nullopt.
    struct Case {
        const char* method;
        std::optional<std::string> body;
        const char* header;  // X-Test, "" for none
        const char* sentBody;
    } cases[] = {
        {"PUT", "put=1", "one", "put=1"},
        {"GET", std::nullopt, "", ""},
        {"POST", "post=2", "", "post=2"},
        {"HEAD", std::nullopt, "two", ""},
        {"GET", std::nullopt, "", ""},
        {"DELETE", std::nullopt, "", ""},
        {"PATCH", "patch=3", "", "patch=3"},
        {"POST", std::nullopt, "", ""},
        {"DELETE", "gone=4", "", "gone=4"},
        {"GET", std::nullopt, "three", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        net::HttpRequest req;
        req.method = c.method;
        req.url = srv.url("/asked");
        req.body = c.body;
        // A non-empty header string sets X-Test; otherwise the request carries no headers, and the
        // server echoes "".
        if (*c.header) req.headers = {{"X-Test", c.header}};
        auto r = net::perform(req);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("X-Method"), c.method);
        EXPECT_EQ(r.header("X-Body"), c.sentBody);
        EXPECT_EQ(r.header("X-Test"), c.header);
        // A HEAD reply carries no body, so only its headers show what was sent.
        EXPECT_EQ(r.body, std::string_view(c.method) == "HEAD" ? "" : "ok");
    }
}

TEST_F(TransportTest, ServerDownFailsWithAnError) {
    // The port is read before stopping, so the URL points at a port where nothing listens.
    int port = srv.port();
    srv.stop();
    net::HttpRequest get;
    get.url = "http://127.0.0.1:" + std::to_string(port) + "/echo";
    auto r = net::perform(get);
    EXPECT_FALSE(r.ok);
    // A refused connection is an error but not a timeout.
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
}

TEST_F(TransportTest, TransferThatCannotBeMadeFailsOnTheLoopNotInsideTheCall) {
    bool called = false;
    net::HttpResponse got;
    net::HttpRequest bad;
    bad.url = "not a url at all";
    net::performAsync(bad, [&](net::HttpResponse r) { got = std::move(r); called = true; });
    // The callback must not run inside performAsync, even for a URL that cannot be parsed.
    EXPECT_FALSE(called);
    // runUntil turns the loop until the callback has set called.
    EXPECT_TRUE(sys::RunLoop::current().runUntil([&] { return called; }, 30s));
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.empty());

    bad.url = "file:///etc/passwd";  // only http and https are loaded
    auto r = net::perform(bad);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
}

TEST_F(TransportTest, TimeoutRunsOnTheClockWhileTheRequestWaits) {
    auto& loop = sys::RunLoop::current();
    // The clock jumps past the 60 seconds while the request waits on a server that does not answer.
    loop.addTimer(sys::seconds(0), [&] { clock->advanceSeconds(61); });
    auto req = post("/wait", "x=1");
    req.timeoutSeconds = 60;
    auto r = net::perform(req);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    // A timed-out transfer leaves nothing registered.
    EXPECT_EQ(net::activeTransfers(), 0u);
}

TEST_F(TransportTest, TimerFiresOnTheLoopWhileARequestWaits) {
    // The server answers only once a timer on this thread's loop has run: the request can finish
    // only if the loop keeps turning while perform() waits.
    clock->advanceSeconds(1);
    // Only this timer opens the gate, so perform succeeds only if it turns the loop while it
    // waits.
    sys::RunLoop::current().addTimer(sys::seconds(0), [&] { gate.open(); });
    auto r = net::perform(post("/wait", "x=1"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "released");
}

TEST_F(TransportTest, AsyncTransfersCompleteOnTheLoopAndCancelSilences) {
    auto& loop = sys::RunLoop::current();
    int done = 0;
    bool cancelledCalled = false;
    // Stays active on the closed gate while the two GETs finish.
    auto waiting = net::performAsync(post("/wait", "x"), [&](net::HttpResponse) { cancelledCalled = true; });
    net::HttpRequest get;
    get.url = srv.url("/bytes");
    net::performAsync(get, [&](net::HttpResponse r) { EXPECT_TRUE(r.ok); ++done; });
    net::performAsync(get, [&](net::HttpResponse r) { EXPECT_TRUE(r.ok); ++done; });
    // Counts the waiting POST and both GETs.
    EXPECT_EQ(net::activeTransfers(), 3u);
    EXPECT_TRUE(loop.runUntil([&] { return done == 2; }, 30s));
    EXPECT_TRUE(net::cancel(waiting));
    // Cancelling an already cancelled transfer returns false.
    EXPECT_FALSE(net::cancel(waiting));
    gate.open();
    // The gate is open and the server may answer, but the cancelled callback must still not run
    // when the loop turns.
    loop.runOnce(10ms);
    EXPECT_FALSE(cancelledCalled);
    EXPECT_EQ(net::activeTransfers(), 0u);
}

TEST_F(TransportTest, RequestsOnAnotherThreadUseThatThreadsLoop) {
    std::string body;
    std::thread other([&] {
        net::HttpRequest get;
        get.url = srv.url("/bytes");
        // Runs on a new thread, where perform must use that thread's own loop.
        body = net::perform(get).body;
    });
    other.join();
    EXPECT_EQ(body.size(), 5u);
}

TEST_F(TransportTest, SessionCookieGoesBackOnTheNextRequest) {
    net::HttpRequest get;
    get.url = srv.url("/login");
    ASSERT_TRUE(net::perform(get).ok);

    auto cookies = net::CookieStore::shared().named("PHPSESSID");
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].value, "abc123");
    // Without a Domain attribute the cookie takes the request's host, is host-only
    // (includeSubdomains false) and has expires 0, a session cookie.
    EXPECT_EQ(cookies[0].domain, "127.0.0.1");
    EXPECT_EQ(cookies[0].path, "/");
    EXPECT_TRUE(cookies[0].httpOnly);
    EXPECT_FALSE(cookies[0].includeSubdomains);
    EXPECT_EQ(cookies[0].expires, 0);

    auto r = net::perform(post("/echo", "a=1"));
    EXPECT_EQ(bodyJson(r)["cookie"], "PHPSESSID=abc123");
    // Path "/" covers /index.php/x.
    EXPECT_EQ(net::CookieStore::shared().cookieHeaderFor(srv.url("/index.php/x")), "PHPSESSID=abc123");
    // A transfer on another thread shares the same store.
    std::string seen;
    // A transfer on another thread reads the same shared store.
    std::thread([&] {
        net::HttpRequest g;
        g.url = srv.url("/echo");
        seen = nlohmann::json::parse(net::perform(g).body)["cookie"];
    }).join();
    EXPECT_EQ(seen, "PHPSESSID=abc123");

    net::CookieStore::shared().clear();
    EXPECT_TRUE(net::CookieStore::shared().all().empty());
    // After clear, the next request carries an empty Cookie header.
    EXPECT_EQ(bodyJson(net::perform(post("/echo", "a=1")))["cookie"], "");
}

TEST_F(TransportTest, CookieForAnotherDomainIsRefused) {
    net::HttpRequest get;
    get.url = srv.url("/foreign");
    ASSERT_TRUE(net::perform(get).ok);
    // The refused cookie is not stored at all.
    EXPECT_TRUE(net::CookieStore::shared().named("evil").empty());
    get.url = srv.url("/echo");
    EXPECT_EQ(nlohmann::json::parse(net::perform(get).body)["cookie"], "");
}

TEST_F(TransportTest, CookieAddedByHandIsSentOnlyWhereItMatches) {
    net::Cookie c;
    c.name = "lang";
    c.value = "zh";
    c.domain = "127.0.0.1";
    // Path /index.php matches /index.php/Public/login at the '/' boundary but not /index.phpx; a
    // different host gets nothing.
    c.path = "/index.php";
    net::CookieStore::shared().add(c);
    auto& store = net::CookieStore::shared();
    EXPECT_EQ(store.cookieHeaderFor(srv.url("/index.php/Public/login")), "lang=zh");
    EXPECT_EQ(store.cookieHeaderFor(srv.url("/index.phpx")), "");
    EXPECT_EQ(store.cookieHeaderFor("http://other.host/index.php"), "");
}

// A cookie set for a domain goes to that host and the hosts below it, never to a host whose name
// merely ends in the same letters; a host-only cookie goes to its host alone.
TEST_F(TransportTest, CookieDomainCoversItsSubdomainsOnly) {
    struct Case {
        const char* url;
        bool domainCookie;  // Domain=example.com was given
        bool hostOnly;      // set by example.com without a Domain
    };
    const Case cases[] = {
        {"http://example.com/", true, true},
        {"http://www.example.com/", true, false},
        {"http://a.b.example.com/x", true, false},
        {"http://WWW.Example.COM/", true, false},
        {"http://badexample.com/", false, false},
        {"http://example.com.evil.net/", false, false},
        {"http://ample.com/", false, false},
    };
    auto& store = net::CookieStore::shared();
    // Each pass clears the store and adds one example.com cookie, first as a domain cookie and
    // then as host-only.
    for (bool includeSubdomains : {true, false}) {
        store.clear();
        net::Cookie c;
        c.name = "sid";
        c.value = "1";
        c.domain = "example.com";
        c.includeSubdomains = includeSubdomains;
        store.add(c);
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.url) + (includeSubdomains ? " (Domain)" : " (host-only)"));
            bool sent = includeSubdomains ? k.domainCookie : k.hostOnly;
            EXPECT_EQ(store.cookieHeaderFor(k.url), sent ? "sid=1" : "");
        }
    }
}

TEST_F(TransportTest, FormPostCarriesTheFormContentTypeAndEscapedFields) {
    auto req = net::makeFormPost(srv.url("/echo"), {{"mobile", "138 00"}, {"ajax", "1"}}, 10);
    auto r = net::perform(req);
    ASSERT_TRUE(r.ok) << r.error;
    auto j = bodyJson(r);
    EXPECT_EQ(j["contentType"], "application/x-www-form-urlencoded; charset=utf-8");
    // The space goes out as %20, not '+', and the field order is kept.
    EXPECT_EQ(j["body"], "mobile=138%2000&ajax=1");
}

}  // namespace

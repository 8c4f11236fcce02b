// Hostile clients: slow, idle, many, malformed. Each leaves the others answered.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http_daemon.h"
#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

const std::string kAdlist = "os=ios&n=1&perPage=15&ajax=1";

std::string adlist_request(bool close) {
    return "POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\n" + std::string(close ? "Connection: close\r\n" : "") +
           "Content-Length: " + std::to_string(kAdlist.size()) + "\r\n\r\n" + kAdlist;
}

// Holds `count` connections from one address: half stopped in the middle of a request head, half
// idle after a request answered on them.
std::vector<std::unique_ptr<RawClient>> hold_connections(int port, int count, const std::string& from) {
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<RawClient>(port, from);
        if (i % 2 == 0)
            c->send("POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\n");
        else if (c->send(adlist_request(false)))
            c->reply();
        held.push_back(std::move(c));
    }
    return held;
}

TEST_F(ServerTest, SlowAndIdleConnectionsFromOneAddressLeaveOthersAnswered) {
    struct Case {
        int count;
        const char* from;
    } cases[] = {{64, "127.0.0.2"}, {500, "127.0.0.3"}};
    for (const auto& c : cases) {
        auto held = hold_connections(port_, c.count, c.from);
        Reply r = post("Public/adlist", kAdlist);
        EXPECT_EQ(r.status(), 1) << c.count << " held connections: " << r.body;

        // Past the per-address limit a connection is closed as soon as it is made, long before
        // the idle time-out (5 s) would close the ones held.
        RawClient late(port_, c.from);
        late.send(adlist_request(true));
        EXPECT_TRUE(late.closed(2000)) << c.count;
        EXPECT_TRUE(late.until_closed(0).empty()) << "answered past the limit";
        EXPECT_FALSE(held.front()->closed(0));
    }
}

// As many clients as the per-address limit, each opening a connection per request: a connection
// the server has just closed does not count against the address, so none is turned away.
TEST_F(ServerTest, ConnectionsClosedAfterTheirReplyDoNotCountAgainstTheAddress) {
    constexpr int kClients = 64, kRequests = 15;
    ASSERT_EQ(HttpLimits{}.per_address, static_cast<unsigned>(kClients));
    std::atomic<int> answered{0}, refused{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            for (int r = 0; r < kRequests; ++r) {
                RawClient c(port_, "127.0.0.2");
                bool ok = c.send(adlist_request(true)) && c.reply().find("\"adtotal\":5") != std::string::npos;
                ++(ok ? answered : refused);
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(refused.load(), 0) << answered.load() << " answered";
}

class ShortDeadlines : public ServerTest {
protected:
    void adjust(ServerOptions& o) override {
        o.limits.idle_seconds = 1;
        o.limits.request_seconds = 2;
    }
};

TEST_F(ShortDeadlines, TricklingHeadIsCutAtTheRequestDeadline) {
    RawClient slow(port_);
    ASSERT_TRUE(slow.send("POST /index.php/Public/adlist HTTP/1.1\r\n"));
    // One header byte at a time, each one before the idle time-out could end the connection.
    bool cut = false;
    for (int i = 0; i < 200 && !cut; ++i) {
        slow.send("X");
        cut = slow.closed(100);
    }
    EXPECT_TRUE(cut) << "a head that never ends keeps its connection";
}

TEST_F(ShortDeadlines, IdleConnectionsAreClosedAndNothingIsAnsweredTwice) {
    RawClient idle(port_);
    ASSERT_TRUE(idle.send(adlist_request(false)));
    EXPECT_NE(idle.reply().find("\"adtotal\":5"), std::string::npos);
    std::string rest = idle.until_closed(10000);
    EXPECT_TRUE(idle.closed(0)) << "a kept-alive connection that says nothing stays open";
    EXPECT_TRUE(rest.empty()) << rest;

    RawClient fresh(port_);  // connected, never a byte
    EXPECT_TRUE(fresh.closed(10000));
}

TEST_F(ServerTest, RefusedRequestGetsOneReplyAndEndsItsConnection) {
    // Each is followed on the same connection by a request that would be answered with a page.
    const std::string next = "GET /index.php/Page/about HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char* name;
        std::string head;
        const char* status;
    } cases[] = {
        {"unknown protocol version", "GET /index.php/Page/about HTTP/1.1 junk\r\nHost: x\r\nConnection: close\r\n\r\n",
         "400"},
        {"header line without a colon", "GET /index.php/Page/about HTTP/1.1\r\nHost x\r\nConnection: close\r\n\r\n",
         "400"},
        {"negative Content-Length", "POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
         "400"},
        {"two different Content-Lengths",
         "POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         "400"},
        {"a transfer coding other than chunked",
         "POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nab", "400"},
        {"body over the limit", "POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\nContent-Length: 999999\r\n\r\n",
         "413"},
    };
    for (const auto& c : cases) {
        std::string reply = raw(c.head + next);
        EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.name << ":\n" << reply;
        EXPECT_EQ(reply.find("<!DOCTYPE html>"), std::string::npos) << c.name << ": the next request was answered";
        // And the server is still there for everyone else.
        EXPECT_EQ(post("Public/adlist", kAdlist).status(), 1) << c.name;
    }
}

TEST_F(ServerTest, PostWithoutBodyIsAnsweredAtOnceOnAKeptConnection) {
    RawClient c(port_);
    ASSERT_TRUE(c.send("POST /index.php/User/getuserinfo HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string first = c.reply();
    EXPECT_NE(first.find("\"status\":700"), std::string::npos) << first;
    ASSERT_TRUE(c.send(adlist_request(true)));
    EXPECT_NE(c.reply().find("\"adtotal\":5"), std::string::npos);
}

// Requests from one address that hold their workers do not hold up another address.
TEST(HttpDaemonTest, ABusyAddressLeavesWorkersForOthers) {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> held{0};
    HttpDaemon::Options o;
    o.workers = 4;
    HttpDaemon daemon(
        o,
        [&](const HttpRequest& req) {
            if (req.remote_addr == "127.0.0.2") {
                ++held;
                std::unique_lock lock(mu);
                cv.wait(lock, [&] { return open; });
            }
            return HttpResponse{200, "text/plain", "from " + req.remote_addr, {}};
        },
        [](int status) { return HttpResponse{status, "text/plain", "refused", {}}; });
    int port = daemon.start();

    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 16; ++i) {
        flood.push_back(std::make_unique<RawClient>(port, "127.0.0.2"));
        flood.back()->send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    RawClient other(port, "127.0.0.1");
    other.send("GET /y HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(other.reply().find("from 127.0.0.1"), std::string::npos);
    EXPECT_LT(held.load(), 4) << "one address had every worker";
    {
        std::lock_guard lock(mu);
        open = true;
    }
    cv.notify_all();
    for (auto& c : flood) EXPECT_NE(c->reply().find("from 127.0.0.2"), std::string::npos);
    daemon.stop();
}

// A request quick to answer does not wait for a worker: with every worker held by slow requests,
// it is answered where it arrives.
TEST(HttpDaemonTest, QuickRequestsDoNotWaitForBusyWorkers) {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> held{0};
    HttpDaemon::Options o;
    o.workers = 2;
    o.lane = [](const HttpRequest& req) { return req.path == "/slow" ? HttpDaemon::Lane::worker : HttpDaemon::Lane::here; };
    HttpDaemon daemon(
        o,
        [&](const HttpRequest& req) {
            if (req.path == "/slow") {
                ++held;
                std::unique_lock lock(mu);
                cv.wait(lock, [&] { return open; });
            }
            return HttpResponse{200, "text/plain", "answered " + req.path, {}};
        },
        [](int status) { return HttpResponse{status, "text/plain", "refused", {}}; });
    int port = daemon.start();

    // One worker per address at most (half of them): two addresses take both.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        slow.push_back(std::make_unique<RawClient>(port, from));
        slow.back()->send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    for (int i = 0; i < 500 && held < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(held.load(), 2);
    RawClient quick(port, "127.0.0.4");
    quick.send("GET /quick HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(quick.reply(2000).find("answered /quick"), std::string::npos);
    {
        std::lock_guard lock(mu);
        open = true;
    }
    cv.notify_all();
    for (auto& c : slow) EXPECT_NE(c->reply().find("answered /slow"), std::string::npos);
    daemon.stop();
}

// A request handed on waits for its reply without holding up its thread: with one I/O thread, others
// are answered meanwhile, and the reply sent from another thread reaches the client. stop() waits
// until the replies still owed are given.
TEST(HttpDaemonTest, HandedOnRequestsAreAnsweredFromAnotherThread) {
    std::mutex mu;
    std::vector<std::pair<std::string, HttpDaemon::Reply>> owed;
    HttpDaemon::Options o;
    o.io_threads = 1;
    o.lane = [](const HttpRequest& req) {
        return req.path.starts_with("/write") ? HttpDaemon::Lane::handed_on : HttpDaemon::Lane::here;
    };
    o.hand_on = [&](const HttpRequest& req, HttpDaemon::Reply reply) {
        std::lock_guard lock(mu);
        owed.emplace_back(req.path, std::move(reply));
    };
    HttpDaemon daemon(
        o, [](const HttpRequest& req) { return HttpResponse{200, "text/plain", "here " + req.path, {}}; },
        [](int status) { return HttpResponse{status, "text/plain", "refused", {}}; });
    int port = daemon.start();
    auto owed_count = [&] {
        std::lock_guard lock(mu);
        return owed.size();
    };

    RawClient a(port), b(port);
    a.send("POST /write/a HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    b.send("POST /write/b HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    for (int i = 0; i < 500 && owed_count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(owed_count(), 2u);
    RawClient read(port);
    read.send("GET /read HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(read.reply(2000).find("here /read"), std::string::npos);

    std::thread replier([&] {
        std::lock_guard lock(mu);
        for (auto& [path, reply] : owed) reply(HttpResponse{200, "text/plain", "written " + path, {}});
    });
    replier.join();
    EXPECT_NE(a.reply().find("written /write/a"), std::string::npos);
    EXPECT_NE(b.reply().find("written /write/b"), std::string::npos);

    // One more owed when the daemon stops: stop() returns once it is answered.
    RawClient c(port);
    c.send("POST /write/c HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < 500 && owed_count() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(owed_count(), 3u);
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        daemon.stop();
        stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped.load());
    {
        std::lock_guard lock(mu);
        owed.back().second(HttpResponse{200, "text/plain", "written late", {}});
    }
    stopper.join();
}

// A request whose client gave up while it waited for a worker is not run: its slow work (a password
// hash, a payout) would go to no one.
TEST(HttpDaemonTest, ARequestWhoseClientLeftIsNotRun) {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::vector<std::string> ran;
    HttpDaemon::Options o;
    o.workers = 1;
    HttpDaemon daemon(
        o,
        [&](const HttpRequest& req) {
            std::unique_lock lock(mu);
            ran.push_back(req.path);
            cv.notify_all();
            cv.wait(lock, [&] { return open || req.path != "/first"; });
            return HttpResponse{200, "text/plain", "ran " + req.path, {}};
        },
        [](int status) { return HttpResponse{status, "text/plain", "refused", {}}; });
    int port = daemon.start();

    RawClient first(port);
    first.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\n");
    {
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !ran.empty(); }));
    }
    {
        RawClient gone(port);
        gone.send("GET /gone HTTP/1.1\r\nHost: x\r\n\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // queued behind /first
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(mu);
        open = true;
    }
    cv.notify_all();
    EXPECT_NE(first.reply().find("ran /first"), std::string::npos);
    RawClient third(port);
    third.send("GET /third HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(third.reply().find("ran /third"), std::string::npos);
    daemon.stop();
    EXPECT_EQ(ran, (std::vector<std::string>{"/first", "/third"}));
}

}  // namespace
}  // namespace tobrin::server::testing

#pragma once
// A cpp-httplib server on a loopback port for the transport tests. A handler that must wait does
// so on a gate that the test (or a timer on the client's loop) opens.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nettest {

class Gate {
public:
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    // True when opened within the cap (real time).
    bool wait(std::chrono::milliseconds cap = std::chrono::seconds(5)) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, cap, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class LocalServer {
public:
    httplib::Server server;

    void start() {
        // One request per connection: a connection kept alive by the client would hold stop() up.
        server.set_keep_alive_max_count(1);
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() before the listening loop runs would be lost.
        while (!server.is_running()) std::this_thread::yield();
    }
    ~LocalServer() { stop(); }
    void stop() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace nettest

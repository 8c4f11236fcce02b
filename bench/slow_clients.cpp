// Load check: slow and idle clients from one address against a normal client from another.
//   slow_clients PORT [SLOW=64] [IDLE=0] [REQUESTS=200] [FLOOD=0]
// From 127.0.0.2, SLOW connections send a request head one line every 2 s and never end it, and
// IDLE connections make one request and then stay idle on the kept-alive connection; a connection
// the server closes is made again; FLOOD threads send wrong logins as fast as they are answered.
// Meanwhile a normal
// client on 127.0.0.1 makes REQUESTS requests (Public/adlist, a new connection each, 20 ms apart)
// and the time to each whole reply is reported. Loopback only; bounded in count and time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const std::string kBody = "os=ios&n=1&perPage=15&ajax=1";

int connectFrom(const char* from, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

std::string request(bool close) {
    return "POST /index.php/Public/adlist HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           std::string(close ? "Connection: close\r\n" : "") + "Content-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
}

// Reads until a whole reply with its body is there; false when the connection ends or the cap passes.
bool readReply(int fd, int capMs) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(capMs);
    for (;;) {
        auto head = got.find("\r\n\r\n");
        if (head != std::string::npos) {
            auto cl = got.find("Content-Length: ");
            if (cl != std::string::npos && got.size() >= head + 4 + std::stoul(got.substr(cl + 16))) return true;
        }
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: slow_clients PORT [SLOW=64] [IDLE=0] [REQUESTS=200] [FLOOD=0]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int slow = argc > 2 ? std::atoi(argv[2]) : 64;
    const int idle = argc > 3 ? std::atoi(argv[3]) : 0;
    const int requests = argc > 4 ? std::atoi(argv[4]) : 200;
    const int flood = argc > 5 ? std::atoi(argv[5]) : 0;

    // Each slot holds one connection; when the server closes it, the slot connects again, as a
    // client that means harm would.
    struct Slot {
        bool trickle;
        int fd = -1;
    };
    std::vector<Slot> slots;
    for (int i = 0; i < slow + idle; ++i) slots.push_back({i < slow});
    int opened = 0, closedByServer = 0;
    auto open = [&](Slot& s) {
        s.fd = connectFrom("127.0.0.2", port);
        if (s.fd < 0) return;
        ++opened;
        std::string r = s.trickle ? "POST /index.php/Public/adlist HTTP/1.1\r\nHost: 127.0.0.1\r\n" : request(false);
        ::send(s.fd, r.data(), r.size(), MSG_NOSIGNAL);
        if (!s.trickle) readReply(s.fd, 2000);
    };
    auto gone = [](int fd) {
        char c;
        return fd < 0 || ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    };
    for (auto& s : slots) open(s);
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        // Every 2 s: one more header line on each slow head, and a new connection for each one lost.
        while (!done) {
            for (auto& s : slots) {
                if (gone(s.fd)) {
                    if (s.fd >= 0) ::close(s.fd), ++closedByServer;
                    open(s);
                } else if (s.trickle) {
                    ::send(s.fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
            for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    std::atomic<long> logins{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < flood; ++i)
        flooders.emplace_back([&, i] {
            const std::string body = "username=1380000" + std::to_string(1000 + i) + "&password=wrong&ajax=1";
            const std::string req = "POST /index.php/Public/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
            int fd = -1;
            while (!done) {
                if (fd < 0) fd = connectFrom("127.0.0.2", port);
                if (fd < 0 || ::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()) ||
                    !readReply(fd, 5000)) {
                    if (fd >= 0) ::close(fd);
                    fd = -1;
                    continue;
                }
                ++logins;
            }
            if (fd >= 0) ::close(fd);
        });

    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < requests; ++i) {
        auto start = Clock::now();
        int fd = connectFrom("127.0.0.1", port);
        std::string r = request(true);
        bool ok = fd >= 0 && ::send(fd, r.data(), r.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(r.size()) &&
                  readReply(fd, 5000);
        if (fd >= 0) ::close(fd);
        if (ok)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        else
            ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    trickler.join();
    for (auto& t : flooders) t.join();
    for (auto& sl : slots)
        if (sl.fd >= 0) ::close(sl.fd);

    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
    std::printf("from 127.0.0.2: %d slow heads, %d idle; %d connections made, %d closed by the server\n", slow, idle,
                opened, closedByServer);
    if (flood) std::printf("login flood from 127.0.0.2: %d connections, %ld logins answered\n", flood, logins.load());
    std::printf("normal client: %zu answered, %d without an answer within 5 s; p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                ms.size(), failed, at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back());
    return 0;
}

/*
 * Replaces the HTTP library's per-connection loop with a stream that sees each request head before
 * the library does. This lets a POST head with neither Content-Length nor Transfer-Encoding get
 * "Content-Length: 0". Received bytes go through `feed`, a small state machine. In Head it
 * collects bytes up to the blank line. In Body it forwards a declared number of bytes unexamined.
 * In Passthrough it forwards everything, which it does once a chunked body or an oversized head
 * has been seen. `read` hands the library only what `feed` has released into `out_`.
 * `process_and_close_socket` runs the library's `process_request` over the keep-alive budget,
 * polling in short steps so a stopping server ends idle connections.
 */
#include "http_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

namespace tobrin::server {
namespace {

// A head that grows past 16 KiB without its blank line is passed on unchanged and no longer
// inspected.
constexpr std::size_t kMaxHead = 16 * 1024;

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads one connection, tracking request heads and bodies so that each head can be
// looked at before the library parses it.
class ConnectionStream final : public httplib::Stream {
public:
    // Timeouts are in milliseconds, as `poll` takes them.
    ConnectionStream(int sock, int read_ms, int write_ms) : sock_(sock), read_ms_(read_ms), write_ms_(write_ms) {}

    // Bytes already released count as readable even when the socket has nothing new.
    bool is_readable() const override { return pos_ < out_.size() || wait(POLLIN, read_ms_); }
    bool is_writable() const override { return wait(POLLOUT, write_ms_); }

    // `feed` may release nothing while a head is incomplete, so recv repeats until `out_` has
    // bytes. At end of stream a held partial head is released, and 0 is returned only when nothing
    // is left.
    ssize_t read(char* ptr, std::size_t size) override {
        while (pos_ == out_.size()) {
            out_.clear();
            pos_ = 0;
            if (!wait(POLLIN, read_ms_)) return -1;
            char buf[8192];
            ssize_t n = ::recv(sock_, buf, sizeof buf, 0);
            if (n < 0) return -1;
            if (n == 0) {
                out_ += head_;  // a partial head goes on as it came
                head_.clear();
                if (out_.empty()) return 0;
                break;
            }
            feed(buf, static_cast<std::size_t>(n));
        }
        std::size_t n = std::min(size, out_.size() - pos_);
        std::copy_n(out_.data() + pos_, n, ptr);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
    ssize_t write(const char* ptr, std::size_t size) override {
        if (!is_writable()) return -1;
        return ::send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    socket_t socket() const override { return sock_; }

    // A partial head counts too, so the request loop does not wait on the socket while bytes are
    // held here.
    bool has_buffered() const { return pos_ < out_.size() || !head_.empty(); }

private:
    enum class State { Head, Body, Passthrough };

    // One received chunk may hold the end of a body, a whole head and the start of the next body;
    // the loop moves through them in order.
    void feed(const char* p, std::size_t n) {
        while (n > 0) {
            if (state_ == State::Passthrough) {
                out_.append(p, n);
                return;
            }
            if (state_ == State::Body) {
                std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(body_left_, n));
                out_.append(p, k);
                p += k, n -= k, body_left_ -= k;
                if (body_left_ == 0) state_ = State::Head;
                continue;
            }
            std::size_t before = head_.size();
            head_.append(p, n);
            // The search starts 3 bytes back so a terminator split across two receives is found,
            // such as "\r\n\r" followed by "\n".
            auto end = head_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
            if (end == std::string::npos) {
                if (head_.size() > kMaxHead) {  // the library refuses it; just pass it on
                    out_ += head_;
                    head_.clear();
                    state_ = State::Passthrough;
                }
                return;
            }
            // These are the bytes of this chunk up to the terminator: with before=10 and end=8,
            // used=2, and the rest of the chunk is processed next.
            std::size_t used = end + 4 - before;
            // The blank line is dropped and the last header's CRLF kept, so `take_head` can add a
            // header before closing the head.
            std::string head = head_.substr(0, end + 2);
            head_.clear();
            take_head(head);
            p += used, n -= used;
        }
    }

    void take_head(const std::string& head) {  // ends with the CRLF of its last line
        bool post = head.compare(0, 5, "POST ") == 0;
        bool has_length = false, chunked = false;
        std::uint64_t length = 0;
        // Header parsing starts after the request line.
        std::size_t line = head.find("\r\n") + 2;
        while (line < head.size()) {
            std::size_t eol = head.find("\r\n", line);
            std::string l = head.substr(line, eol - line);
            auto colon = l.find(':');
            if (colon != std::string::npos) {
                std::string name = lower(l.substr(0, colon));
                std::string value = l.substr(colon + 1);
                if (name == "content-length") {
                    has_length = true;
                    try {
                        // `stoull` skips the space after the colon; a value it cannot parse counts
                        // as 0, so no body is tracked.
                        length = std::stoull(value);
                    } catch (const std::exception&) {
                        length = 0;
                    }
                } else if (name == "transfer-encoding") {
                    // Any Transfer-Encoding value is treated as chunked.
                    chunked = true;
                }
            }
            line = eol + 2;
        }
        out_ += head;
        if (post && !has_length && !chunked) out_ += "Content-Length: 0\r\n";
        out_ += "\r\n";
        // Chunk boundaries are not parsed, so after a chunked body the rest of the connection
        // passes through. A zero or missing length leaves the state at Head.
        if (chunked)
            state_ = State::Passthrough;  // bodies no longer tracked on this connection
        else if (has_length && length > 0)
            state_ = State::Body, body_left_ = length;
    }

    // A signal interrupting `poll` retries it. POLLNVAL means the descriptor is not open and
    // counts as not ready, as does a timeout.
    bool wait(short events, int ms) const {
        pollfd p{sock_, events, 0};
        int r;
        do r = ::poll(&p, 1, ms);
        while (r < 0 && errno == EINTR);
        return r > 0 && !(p.revents & POLLNVAL);
    }

    // If the address lookup fails, `ip` and `port` are left as they were; an unknown family gives
    // an empty `ip`.
    void address(bool peer, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        int rc = peer ? ::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len)
                      : ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
        if (rc != 0) return;
        char buf[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&a);
            ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
            port = ntohs(in->sin_port);
        } else if (a.ss_family == AF_INET6) {
            auto* in = reinterpret_cast<sockaddr_in6*>(&a);
            ::inet_ntop(AF_INET6, &in->sin6_addr, buf, sizeof buf);
            port = ntohs(in->sin6_port);
        }
        ip = buf;
    }

    int sock_;
    int read_ms_, write_ms_;
    std::string out_;
    std::size_t pos_ = 0;
    std::string head_;
    State state_ = State::Head;
    std::uint64_t body_left_ = 0;
};

}  // namespace

bool HttpServer::process_and_close_socket(socket_t sock) {
    // For example, 5 s and 250000 µs give 5250 ms.
    auto ms = [](time_t s, time_t us) { return static_cast<int>(s * 1000 + us / 1000); };
    ConnectionStream strm(sock, ms(read_timeout_sec_, read_timeout_usec_), ms(write_timeout_sec_, write_timeout_usec_));
    bool ret = false;
    // `left` counts down the keep-alive budget; when it reaches 1, the library is told this
    // request is the connection's last.
    for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // Wait for the next request in short steps, so that a stopping server is seen.
        if (!strm.has_buffered()) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
            pollfd p{sock, POLLIN, 0};
            int r = 0;
            while (svr_sock_ != INVALID_SOCKET && (r = ::poll(&p, 1, 50)) == 0 &&
                   std::chrono::steady_clock::now() < deadline) {
            }
            // A timeout (0), a poll error or a stopping server ends the connection.
            if (r <= 0 || svr_sock_ == INVALID_SOCKET) break;
        }
        bool closed = false;
        // `closed` is set by the library when this exchange ends the connection.
        ret = process_request(strm, left == 1, closed, nullptr);
        if (!ret || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // The socket is shut down and closed on every path; the result is that of the last request
    // processed.
    return ret;
}

}  // namespace tobrin::server

#include "http_daemon.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cores.h"

namespace tobrin::server {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr SteadyClock::time_point kNever = SteadyClock::time_point::max();

// One connection: the time by which its current phase must be over, and the client address it
// counts against.
struct Connection {
    int fd = -1;
    SteadyClock::time_point deadline = kNever;
    std::string address;
};

// One request on its way through the daemon.
struct Exchange {
    HttpRequest request;
    HttpResponse response;
    bool ready = false;  // a worker has answered it
    bool last = false;   // the connection closes after its reply
};

struct Job {
    MHD_Connection* connection;
    Exchange* exchange;
};

std::string address_text(const sockaddr* a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (!a) return {};
    if (a->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, buf, sizeof buf);
    else if (a->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, buf, sizeof buf);
    return buf;
}

// A comma-separated header value holds the token (any case, spaces around it ignored).
bool has_token(const std::string& list, const char* token) {
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::size_t a = start, b = end;
        while (a < b && (list[a] == ' ' || list[a] == '\t')) ++a;
        while (b > a && (list[b - 1] == ' ' || list[b - 1] == '\t')) --b;
        if (b - a == std::strlen(token) && strncasecmp(list.c_str() + a, token, b - a) == 0) return true;
        start = end + 1;
    }
    return false;
}

MHD_Result queue(MHD_Connection* c, const HttpResponse& r) {
    MHD_Response* resp =
        MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!resp) return MHD_NO;
    if (!r.content_type.empty()) MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, r.content_type.c_str());
    for (const auto& [k, v] : r.headers) MHD_add_response_header(resp, k.c_str(), v.c_str());
    MHD_Result rc = MHD_queue_response(c, static_cast<unsigned>(r.status), resp);
    MHD_destroy_response(resp);
    return rc;
}

}  // namespace

struct HttpDaemon::State {
    Handler handler;
    Refusal refusal;
    HttpLimits limits;
    std::function<Lane(const HttpRequest&)> lane;
    HandOn hand_on;
    unsigned per_address_workers = 1;

    // Deadlines of the open connections, enforced by one sweeper thread.
    std::mutex conn_mu;
    std::condition_variable conn_cv;
    std::unordered_set<Connection*> connections;
    // Open connections per client address, for the per-address limit.
    std::unordered_map<std::string, unsigned> per_address;
    SteadyClock::time_point next_sweep = kNever;
    bool sweeper_stop = false;
    std::thread sweeper;

    // Requests waiting for a worker, one queue per client address, served in turn.
    std::mutex work_mu;
    std::condition_variable work_cv;
    std::map<std::string, std::deque<Job>> waiting;
    std::deque<std::string> turns;  // addresses with waiting requests, in the order they are served
    std::map<std::string, unsigned> busy;  // requests of an address in the workers' hands
    std::size_t in_hand = 0;
    std::size_t handed_on = 0;  // requests handed on and not answered yet
    bool stopping = false, workers_stop = false;
    std::vector<std::thread> workers;

    void set_deadline(Connection* c, SteadyClock::time_point when) {
        std::lock_guard lock(conn_mu);
        c->deadline = when;
        if (when < next_sweep) conn_cv.notify_one();
    }

    void sweep() {
        std::unique_lock lock(conn_mu);
        while (!sweeper_stop) {
            auto now = SteadyClock::now();
            auto next = now + std::chrono::seconds(1);
            for (Connection* c : connections) {
                if (c->deadline <= now) {
                    // The library sees the connection end and closes it itself; the fd stays
                    // valid until the close notification, which takes this lock.
                    ::shutdown(c->fd, SHUT_RDWR);
                    c->deadline = kNever;
                } else if (c->deadline < next) {
                    next = c->deadline;
                }
            }
            next_sweep = next;
            conn_cv.wait_until(lock, next);
        }
    }

    // False when the daemon is stopping: the caller answers the request itself.
    bool submit(MHD_Connection* connection, Exchange* ex) {
        std::lock_guard lock(work_mu);
        if (stopping) return false;
        MHD_suspend_connection(connection);
        auto& q = waiting[ex->request.remote_addr];
        if (q.empty()) turns.push_back(ex->request.remote_addr);
        q.push_back(Job{connection, ex});
        work_cv.notify_one();
        return true;
    }

    // False when the daemon is stopping: the caller answers the request itself.
    bool hand(MHD_Connection* connection, Exchange* ex) {
        {
            std::lock_guard lock(work_mu);
            if (stopping) return false;
            MHD_suspend_connection(connection);
            ++handed_on;
        }
        hand_on(ex->request, [this, connection, ex](HttpResponse response) {
            ex->response = std::move(response);
            ex->ready = true;
            reply_deadline(connection);
            MHD_resume_connection(connection);
            std::lock_guard lock(work_mu);
            // Only stop() waits for these; the workers have nothing to take from them.
            if (--handed_on == 0 && stopping) work_cv.notify_all();
        });
        return true;
    }

    // The next request of the first address in turn that may have another worker.
    bool take(Job& job) {
        for (auto it = turns.begin(); it != turns.end(); ++it) {
            if (busy[*it] >= per_address_workers) continue;
            std::string addr = *it;
            turns.erase(it);
            auto& q = waiting[addr];
            job = q.front();
            q.pop_front();
            if (q.empty())
                waiting.erase(addr);
            else
                turns.push_back(addr);  // its next request waits for the others' turn
            ++busy[addr];
            ++in_hand;
            return true;
        }
        return false;
    }

    void work() {
        std::unique_lock lock(work_mu);
        for (;;) {
            Job job{};
            work_cv.wait(lock, [&] { return workers_stop || take(job); });
            if (!job.exchange) return;
            lock.unlock();
            Exchange* ex = job.exchange;
            // A client that gave up waiting has closed its end: the slow work would go to no one.
            ex->response = peer_gone(job.connection) ? refusal(503) : answer(ex->request);
            ex->ready = true;
            reply_deadline(job.connection);
            const std::string addr = ex->request.remote_addr;
            MHD_resume_connection(job.connection);
            lock.lock();
            if (--busy[addr] == 0) busy.erase(addr);
            --in_hand;
            work_cv.notify_all();
        }
    }

    // True when the client has closed its end of a (suspended) connection; the library would end
    // the connection itself on reading that.
    static bool peer_gone(MHD_Connection* connection) {
        auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (!info) return false;
        char byte;
        ssize_t n = ::recv(info->connect_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    // The reply has as long to go out as the request had to come in.
    void reply_deadline(MHD_Connection* connection) {
        auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info && info->socket_context)
            set_deadline(static_cast<Connection*>(info->socket_context),
                         SteadyClock::now() + std::chrono::seconds(limits.request_seconds));
    }

    HttpResponse answer(const HttpRequest& req) {
        try {
            return handler(req);
        } catch (const std::exception&) {
            return refusal(500);
        }
    }

    static void* on_uri(void* cls, const char*, MHD_Connection* connection) {
        auto* self = static_cast<State*>(cls);
        auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info && info->socket_context)
            self->set_deadline(static_cast<Connection*>(info->socket_context),
                               SteadyClock::now() + std::chrono::seconds(self->limits.request_seconds));
        return nullptr;
    }

    // Called as a connection is accepted: past the address's limit it is closed at once. Only
    // connections still open count; one whose reply is sent and that is closing does not.
    static MHD_Result on_accept(void* cls, const sockaddr* addr, socklen_t) {
        auto* self = static_cast<State*>(cls);
        std::lock_guard lock(self->conn_mu);
        auto it = self->per_address.find(address_text(addr));
        return it != self->per_address.end() && it->second >= self->limits.per_address ? MHD_NO : MHD_YES;
    }

    void forget(Connection* c) {
        if (c->address.empty()) return;
        auto it = per_address.find(c->address);
        if (it != per_address.end() && --it->second == 0) per_address.erase(it);
        c->address.clear();
    }

    // The client may connect again as soon as it has the last reply of a connection, before the
    // library has let go of it: from then on the connection no longer counts against the address.
    MHD_Result send_reply(MHD_Connection* connection, const Exchange& ex, const HttpResponse& response) {
        if (ex.last) {
            auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
            if (info && info->socket_context) {
                std::lock_guard lock(conn_mu);
                forget(static_cast<Connection*>(info->socket_context));
            }
        }
        return queue(connection, response);
    }

    static void on_connection(void* cls, MHD_Connection* connection, void** socket_context,
                              MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<State*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* c = new Connection;
            c->fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
            c->deadline = SteadyClock::now() + std::chrono::seconds(self->limits.idle_seconds);
            auto* addr = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            c->address = address_text(addr ? addr->client_addr : nullptr);
            *socket_context = c;
            std::lock_guard lock(self->conn_mu);
            self->connections.insert(c);
            ++self->per_address[c->address];
            if (c->deadline < self->next_sweep) self->conn_cv.notify_one();
        } else if (auto* c = static_cast<Connection*>(*socket_context)) {
            std::lock_guard lock(self->conn_mu);
            self->forget(c);
            self->connections.erase(c);
            delete c;
            *socket_context = nullptr;
        }
    }

    static void on_completed(void* cls, MHD_Connection* connection, void** con_cls, MHD_RequestTerminationCode code) {
        auto* self = static_cast<State*>(cls);
        auto* ex = static_cast<Exchange*>(*con_cls);
        const bool closing = !ex || ex->last || code != MHD_REQUEST_TERMINATED_COMPLETED_OK;
        delete ex;
        *con_cls = nullptr;
        auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (!info || !info->socket_context) return;
        auto* c = static_cast<Connection*>(info->socket_context);
        if (closing) {
            std::lock_guard lock(self->conn_mu);
            self->forget(c);
        } else {
            self->set_deadline(c, SteadyClock::now() + std::chrono::seconds(self->limits.idle_seconds));
        }
    }

    static MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                 const char* version, const char* upload_data, size_t* upload_data_size, void** con_cls) {
        auto* self = static_cast<State*>(cls);
        auto* ex = static_cast<Exchange*>(*con_cls);
        if (!ex) {
            ex = new Exchange;
            *con_cls = ex;
            ex->request.method = method;
            ex->request.path = url;
            struct Head {
                std::vector<std::string>* cookies;
                std::vector<std::string> lengths;
                std::string transfer_encoding;
                std::string connection;
            } head{&ex->request.cookies, {}, {}, {}};
            MHD_get_connection_values(
                connection, MHD_HEADER_KIND,
                [](void* out, MHD_ValueKind, const char* key, const char* value) {
                    auto* h = static_cast<Head*>(out);
                    if (!value) return MHD_YES;
                    if (strcasecmp(key, MHD_HTTP_HEADER_COOKIE) == 0) h->cookies->push_back(value);
                    if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) h->lengths.push_back(value);
                    if (strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) h->transfer_encoding = value;
                    if (strcasecmp(key, MHD_HTTP_HEADER_CONNECTION) == 0) h->connection += std::string(value) + ",";
                    return MHD_YES;
                },
                &head);
            // Whether the library will close the connection after this reply, as HTTP has it.
            const bool http10 = version && strcmp(version, MHD_HTTP_VERSION_1_0) == 0;
            ex->last = has_token(head.connection, "close") || (http10 && !has_token(head.connection, "keep-alive"));
            auto* addr = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            ex->request.remote_addr = address_text(addr ? addr->client_addr : nullptr);
            // A body whose end cannot be known for sure is refused, and the connection with it.
            bool conflicting = false;
            for (const auto& l : head.lengths) conflicting = conflicting || l != head.lengths.front();
            if (conflicting || (!head.transfer_encoding.empty() && strcasecmp(head.transfer_encoding.c_str(), "chunked"))) {
                ex->last = true;
                return self->send_reply(connection, *ex, self->refusal(400));
            }
            // A body that cannot fit is refused before it is read; the connection then closes.
            if (!head.lengths.empty() && std::strtoull(head.lengths.front().c_str(), nullptr, 10) > self->limits.max_body) {
                ex->last = true;
                return self->send_reply(connection, *ex, self->refusal(413));
            }
            return MHD_YES;
        }
        if (*upload_data_size) {
            // Chunked bodies have no length up front; past the limit the connection just ends.
            if (ex->request.body.size() + *upload_data_size > self->limits.max_body) return MHD_NO;
            ex->request.body.append(upload_data, *upload_data_size);
            *upload_data_size = 0;
            return MHD_YES;
        }
        if (ex->ready) return self->send_reply(connection, *ex, ex->response);
        const Lane lane = self->lane ? self->lane(ex->request) : Lane::worker;
        bool handed = false;
        if (lane == Lane::worker)
            handed = self->submit(connection, ex);
        else if (lane == Lane::handed_on && self->hand_on)
            handed = self->hand(connection, ex);
        if (handed) return MHD_YES;
        // Quick ones are answered here: handing them to a worker and back costs more than they do.
        HttpResponse response = self->answer(ex->request);
        self->reply_deadline(connection);
        return self->send_reply(connection, *ex, response);
    }
};

HttpDaemon::HttpDaemon(Options options, Handler handler, Refusal refusal)
    : options_(std::move(options)), state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);
    state_->refusal = std::move(refusal);
    state_->limits = options_.limits;
    state_->lane = options_.lane;
    state_->hand_on = options_.hand_on;
    if (options_.io_threads < 1) options_.io_threads = usable_cores();
    if (options_.workers < 1) options_.workers = 1;
    // One address never has more than half of the workers, so others always find one free.
    state_->per_address_workers = std::max(1u, options_.workers / 2);
}

HttpDaemon::~HttpDaemon() { stop(); }

int HttpDaemon::start() {
    if (daemon_) throw std::logic_error("the HTTP daemon is already running");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(options_.host.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot listen on " + options_.host + ": unknown address");
    sockaddr_storage addr{};
    std::memcpy(&addr, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    const auto port = static_cast<uint16_t>(options_.port);
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (addr.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(port);
        flags |= MHD_USE_IPv6;
    } else {
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(port);
    }

    State* s = state_.get();
    s->stopping = s->workers_stop = s->sweeper_stop = false;
    const auto& l = options_.limits;
    daemon_ = MHD_start_daemon(
        flags, port, &State::on_accept, s, &State::on_request, s, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
        MHD_OPTION_THREAD_POOL_SIZE, std::max(1u, options_.io_threads), MHD_OPTION_CONNECTION_LIMIT, l.total,
MHD_OPTION_CONNECTION_TIMEOUT, l.idle_seconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(64 * 1024), MHD_OPTION_LISTENING_ADDRESS_REUSE, 1,
        MHD_OPTION_URI_LOG_CALLBACK, &State::on_uri, s, MHD_OPTION_NOTIFY_CONNECTION, &State::on_connection, s,
        MHD_OPTION_NOTIFY_COMPLETED, &State::on_completed, s, MHD_OPTION_END);
    if (!daemon_)
        throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    int bound = info ? info->port : options_.port;
    s->sweeper = std::thread([s] { s->sweep(); });
    for (unsigned i = 0; i < options_.workers; ++i) s->workers.emplace_back([s] { s->work(); });
    return bound;
}

void HttpDaemon::stop() {
    if (!daemon_) return;
    State* s = state_.get();
    {
        // Requests already handed over or on are answered; later ones are answered where they arrive.
        std::unique_lock lock(s->work_mu);
        s->stopping = true;
        s->work_cv.wait(lock, [s] { return s->waiting.empty() && s->in_hand == 0 && s->handed_on == 0; });
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    {
        std::lock_guard lock(s->work_mu);
        s->workers_stop = true;
    }
    s->work_cv.notify_all();
    for (auto& t : s->workers) t.join();
    s->workers.clear();
    {
        std::lock_guard lock(s->conn_mu);
        s->sweeper_stop = true;
    }
    s->conn_cv.notify_all();
    if (s->sweeper.joinable()) s->sweeper.join();
}

}  // namespace tobrin::server

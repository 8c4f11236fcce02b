#include "net/http.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "net/cookie_store.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "sys/settings.h"

namespace net {

namespace {

constexpr long long kDefaultMaxReply = 4 * 1024 * 1024;

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The reply-size cap (setting max_reply_bytes): a lookup on every transfer would cost more than the
// rest of its bookkeeping.
size_t maxReplyBytes() {
    return sys::readSettingCached([](const sys::Settings& settings) {
        return static_cast<size_t>(std::max(0LL, settings.getInt("max_reply_bytes", kDefaultMaxReply)));
    });
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    TransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;  // this transfer's own, when it has headers of its own
    std::string body;
    HttpResponse response;
    Completion completion;
    sys::RunLoop::Id timeoutTimer = 0;
    size_t maxBody = 0;  // after decompression
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }
};

// A header line without its line break.
std::string_view trimmedLine(const char* data, size_t size) {
    std::string_view line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->response.body.size() + size * n > t->maxBody) {
        // Too large to be a reply of ours (a compressed bomb, say): the transfer fails here.
        t->tooLarge = true;
        return 0;
    }
    t->response.body.append(data, size * n);
    return size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line = trimmedLine(data, size * n);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim 100): only what follows it counts.
        t->response.rawHeaders.clear();
        t->response.body.clear();
        return size * n;
    }
    if (line.find(':') == std::string_view::npos) return size * n;
    // One buffer for all of a reply's lines; header() and headers() split them when asked.
    std::string& raw = t->response.rawHeaders;
    if (raw.capacity() < 512) raw.reserve(512);
    raw.append(line).push_back('\n');
    return size * n;
}

// Calls f(name, value) for each "Name: value" line of a raw header block until it answers true.
template <typename F>
void forEachHeader(std::string_view raw, F&& f) {
    while (!raw.empty()) {
        const auto end = raw.find('\n');
        const std::string_view line = raw.substr(0, end);
        raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        value = first == std::string_view::npos ? std::string_view() : value.substr(first);
        if (f(line.substr(0, colon), value)) return;
    }
}

// One per thread: the transfers that thread started, on that thread's run loop.
class Engine {
public:
    static Engine& current() {
        thread_local Engine engine;
        return engine;
    }

    // body: the request's body bytes, taken over (the request's own body is not read).
    TransferId start(const HttpRequest& req, std::optional<std::string> body, Completion completion);
    bool cancel(TransferId id);
    size_t active() const { return transfers_.size(); }

private:
    Engine() {
        globalInit();
        multi_ = curl_multi_init();
        if (multi_) {
            curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
            curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
            curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
            curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        }
    }
    ~Engine() {
        // The thread is ending; its run loop may already be gone, so it is not touched.
        dying_ = true;
        for (auto& t : transfers_)
            if (multi_) curl_multi_remove_handle(multi_, t->easy);
        transfers_.clear();
        for (CURL* e : idle_) curl_easy_cleanup(e);
        if (multi_) curl_multi_cleanup(multi_);
        if (plainHeaders_) curl_slist_free_all(plainHeaders_);
    }

    static int onSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
        static_cast<Engine*>(user)->socketChanged(s, what);
        return 0;
    }
    static int onTimer(CURLM*, long timeoutMs, void* user) {
        static_cast<Engine*>(user)->timerChanged(timeoutMs);
        return 0;
    }

    void socketChanged(curl_socket_t s, int what);
    void timerChanged(long timeoutMs);
    void socketAction(curl_socket_t s, int flags);
    void kick();
    CURL* takeHandle();
    void keepHandle(CURL* e);
    void collectFinished();
    void finish(std::unique_ptr<Transfer> t, bool ok, std::string error, bool timedOut);
    std::unique_ptr<Transfer> take(TransferId id);

    CURLM* multi_ = nullptr;
    sys::RunLoop* loop_ = nullptr;
    std::map<curl_socket_t, sys::RunLoop::Id> sources_;
    static constexpr size_t kDormantSources = 8;
    sys::RunLoop::Id curlTimer_ = 0;
    // The running transfers, oldest first: a few at most, so a vector that keeps its room beats a
    // tree node made and freed for each.
    std::vector<std::unique_ptr<Transfer>> transfers_;
    // The room of collectFinished()'s list of ended transfers, kept between calls.
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> doneRoom_;
    // Easy handles of finished transfers, kept for the next with the options all transfers share:
    // making a handle, setting those and ending it cost more than the rest of a short request's
    // own work.
    std::vector<CURL*> idle_;
    static constexpr size_t kIdleHandles = 4;
    // The header list of a request without headers of its own, the same for all of them.
    curl_slist* plainHeaders_ = nullptr;
    bool dying_ = false;
    // Inside start()'s curl_multi_add_handle: libcurl asks to be run at once, which start() does
    // itself right after instead of on a timer's loop turn.
    bool starting_ = false;
    bool kickNow_ = false;
    static std::atomic<TransferId> nextId_;
};

std::atomic<TransferId> Engine::nextId_{1};

void Engine::socketChanged(curl_socket_t s, int what) {
    if (dying_ || !loop_) return;
    auto it = sources_.find(s);
    if (what == CURL_POLL_REMOVE) {
        if (it == sources_.end()) return;
        // A kept-alive connection's socket is removed at the end of each transfer and added again
        // by the next: its source stays, asking for nothing (the loop does not poll it), up to a
        // few of them. The handler acts on whatever socket now has that number.
        if (sources_.size() <= kDormantSources) {
            loop_->updateSource(it->second, 0);
        } else {
            loop_->removeSource(it->second);
            sources_.erase(it);
        }
        return;
    }
    short events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= sys::RunLoop::kRead;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= sys::RunLoop::kWrite;
    if (it != sources_.end()) {
        loop_->updateSource(it->second, events);
        return;
    }
    sources_[s] = loop_->addSource(s, events, [this, s](short revents) {
        int flags = 0;
        if (revents & POLLIN) flags |= CURL_CSELECT_IN;
        if (revents & POLLOUT) flags |= CURL_CSELECT_OUT;
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CURL_CSELECT_ERR;
        socketAction(s, flags);
    });
}

void Engine::timerChanged(long timeoutMs) {
    if (dying_ || !loop_) return;
    if (curlTimer_) loop_->cancelTimer(curlTimer_);
    curlTimer_ = 0;
    if (timeoutMs < 0) return;
    if (timeoutMs == 0 && starting_) {
        kickNow_ = true;
        return;
    }
    // Not called back from inside libcurl: the loop runs it on its next turn at the earliest.
    curlTimer_ = loop_->addRealTimer(std::chrono::milliseconds(timeoutMs), [this] {
        curlTimer_ = 0;
        socketAction(CURL_SOCKET_TIMEOUT, 0);
    });
}

void Engine::socketAction(curl_socket_t s, int flags) {
    int running = 0;
    curl_multi_socket_action(multi_, s, flags, &running);
    collectFinished();
}

void Engine::kick() {
    int running = 0;
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    // A transfer that ended already (one that could not even start) is reported on the loop,
    // never from inside start().
    if (static_cast<size_t>(running) < transfers_.size()) loop_->post([this] { collectFinished(); });
}

CURL* Engine::takeHandle() {
    if (!idle_.empty()) {
        CURL* e = idle_.back();
        idle_.pop_back();
        return e;
    }
    CURL* e = curl_easy_init();
    if (!e) return nullptr;
    // What every transfer has in common, set once for the life of the handle; start() sets
    // everything that differs between transfers, each time.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_SHARE, CookieStore::shared().handle());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
    return e;
}

void Engine::keepHandle(CURL* e) {
    if (!e) return;
    if (idle_.size() >= kIdleHandles || dying_) {
        curl_easy_cleanup(e);
        return;
    }
    // Nothing of the finished transfer stays reachable from the idle handle.
    curl_easy_setopt(e, CURLOPT_PRIVATE, nullptr);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    idle_.push_back(e);
}

void Engine::collectFinished() {
    // Taken, not shared: a completion below may turn the loop and come back here.
    auto done = std::move(doneRoom_);
    done.clear();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        CURLcode code = msg->data.result;
        if (!raw) continue;
        if (auto t = take(raw->id)) done.emplace_back(std::move(t), code);
    }
    // Completions run after libcurl is left alone: they may start or wait for other transfers.
    for (auto& [t, code] : done) {
        std::string error;
        if (t->tooLarge)
            error = "the reply is larger than " + std::to_string(t->maxBody) + " bytes";
        else if (code != CURLE_OK)
            error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
        finish(std::move(t), code == CURLE_OK, std::move(error), code == CURLE_OPERATION_TIMEDOUT);
    }
    done.clear();
    if (done.capacity() > doneRoom_.capacity()) doneRoom_ = std::move(done);
}

std::unique_ptr<Transfer> Engine::take(TransferId id) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [id](const auto& t) { return t->id == id; });
    if (it == transfers_.end()) return nullptr;
    auto t = std::move(*it);
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, t->easy);
    if (t->timeoutTimer && loop_) loop_->cancelTimer(t->timeoutTimer);
    return t;
}

void Engine::finish(std::unique_ptr<Transfer> t, bool ok, std::string error, bool timedOut) {
    HttpResponse r = std::move(t->response);
    r.ok = ok;
    r.timedOut = timedOut;
    r.error = ok ? std::string() : std::move(error);
    if (t->easy) {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        r.status = static_cast<int>(code);
        char* url = nullptr;
        if (curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) r.effectiveUrl = url;
        // Out of the multi handle by now (take()), so it can serve the next transfer.
        keepHandle(std::exchange(t->easy, nullptr));
    }
    if (!ok) r.body.clear();
    Completion c = std::move(t->completion);
    t.reset();
    if (c) c(std::move(r));
}

TransferId Engine::start(const HttpRequest& req, std::optional<std::string> body, Completion completion) {
    loop_ = &sys::RunLoop::current();
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->completion = std::move(completion);
    t->maxBody = maxReplyBytes();
    TransferId id = t->id;

    auto failNow = [&](std::string why) {
        // Reported on the loop like any failure, never from inside this call.
        auto shared = std::make_shared<std::unique_ptr<Transfer>>(std::move(t));
        loop_->post([this, shared, why] { finish(std::move(*shared), false, why, false); });
        return id;
    };

    if (!multi_) return failNow("cannot create the transfer");
    t->easy = takeHandle();
    if (!t->easy) return failNow("cannot create the transfer");
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());

    // The method in full each time: the handle may have served another before.
    const std::string& m = req.method;
    const bool custom = m != "GET" && m != "POST" && m != "HEAD";
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, custom ? m.c_str() : nullptr);
    if (m == "POST" || (custom && body)) {
        if (body) t->body = std::move(*body);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_NOBODY, m == "HEAD" ? 1L : 0L);
    }
    // libcurl would ask for "100-continue" on larger bodies and wait for it; the platform does not.
    if (req.headers.empty()) {
        if (!plainHeaders_) plainHeaders_ = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, plainHeaders_);
    } else {
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        for (auto& [name, value] : req.headers) {
            if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
                continue;  // a header must not smuggle in another one
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    }

    if (req.timeoutSeconds > 0) {
        t->timeoutTimer = loop_->addTimer(sys::seconds(req.timeoutSeconds), [this, id] {
            if (auto tr = take(id)) {
                tr->timeoutTimer = 0;
                finish(std::move(tr), false, "The request timed out.", true);
            }
        });
    }

    Transfer* raw = t.get();
    transfers_.push_back(std::move(t));
    starting_ = true;
    kickNow_ = false;
    const CURLMcode added = curl_multi_add_handle(multi_, raw->easy);
    starting_ = false;
    if (added != CURLM_OK) {
        auto tr = take(id);
        auto shared = std::make_shared<std::unique_ptr<Transfer>>(std::move(tr));
        loop_->post([this, shared] { finish(std::move(*shared), false, "cannot create the transfer", false); });
    } else if (kickNow_) {
        kick();
    }
    return id;
}

bool Engine::cancel(TransferId id) {
    auto t = take(id);
    return t != nullptr;
}

}  // namespace

Headers HttpResponse::headers() const {
    Headers out;
    forEachHeader(rawHeaders, [&](std::string_view n, std::string_view v) {
        out.emplace_back(std::string(n), std::string(v));
        return false;
    });
    return out;
}

std::string HttpResponse::header(const std::string& name) const {
    std::string found;
    forEachHeader(rawHeaders, [&](std::string_view n, std::string_view v) {
        if (!sameName(n, name)) return false;
        found.assign(v);
        return true;
    });
    return found;
}

TransferId performAsync(const HttpRequest& request, Completion completion) {
    return Engine::current().start(request, request.body, std::move(completion));
}

TransferId performAsync(HttpRequest&& request, Completion completion) {
    std::optional<std::string> body = std::move(request.body);
    return Engine::current().start(request, std::move(body), std::move(completion));
}

namespace {
// Starts the transfer with start(completion) and turns the loop until it has ended.
template <typename Start>
HttpResponse performBlocking(Start&& start) {
    auto state = std::make_shared<std::pair<bool, HttpResponse>>(false, HttpResponse{});
    start([state](HttpResponse r) {
        state->second = std::move(r);
        state->first = true;
    });
    auto& loop = sys::RunLoop::current();
    while (!state->first) loop.runOnce(std::chrono::seconds(1));
    return std::move(state->second);
}
}  // namespace

HttpResponse perform(const HttpRequest& request) {
    return performBlocking([&](Completion c) { performAsync(request, std::move(c)); });
}

HttpResponse perform(HttpRequest&& request) {
    return performBlocking([&](Completion c) { performAsync(std::move(request), std::move(c)); });
}

bool cancel(TransferId id) { return Engine::current().cancel(id); }

size_t activeTransfers() { return Engine::current().active(); }

}  // namespace net

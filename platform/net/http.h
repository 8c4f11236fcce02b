#pragma once
// URL loading over libcurl's multi interface, driven on the calling thread's sys::RunLoop: the
// sockets are loop sources, curl's own time-outs real-time loop timers. A blocking perform() turns
// the loop until the transfer ends, so timers fire and posted tasks run while it waits. Every
// transfer shares the process's CookieStore. The request time-out runs on the sys::Clock, so a
// test with the manual clock times a request out by advancing it. A reply body larger than the
// setting max_reply_bytes (after decompression) fails the transfer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";  // "GET", "POST", or any other verb
    std::string url;
    Headers headers;             // sent as given; nothing is added but what libcurl must send
    // POST: the body bytes; nothing means an empty body (Content-Length: 0).
    std::optional<std::string> body;
    double timeoutSeconds = 60;  // whole transfer, on the sys::Clock; <= 0: none
    bool followRedirects = true;
};

struct HttpResponse {
    bool ok = false;       // the transfer finished (whatever the HTTP status)
    bool timedOut = false;
    std::string error;     // why it failed, when !ok (libcurl's text)
    int status = 0;        // HTTP status code of the last response
    // The last response's header lines as received ("Name: value", one a line, without the status
    // line): kept as one text and split only when asked, since most replies are never asked.
    std::string rawHeaders;
    std::string body;      // bytes after the last response's headers
    std::string effectiveUrl;

    // The last response's headers, names as sent, in order.
    Headers headers() const;
    // First header of that name (case-insensitive), or "".
    std::string header(const std::string& name) const;
};

using Completion = std::function<void(HttpResponse)>;
using TransferId = std::uint64_t;

// Blocks the caller until the transfer ends, turning the calling thread's run loop meanwhile.
// A request handed over as an rvalue gives its body to the transfer instead of a copy.
HttpResponse perform(const HttpRequest& request);
HttpResponse perform(HttpRequest&& request);

// Starts a transfer on the calling thread's run loop; completion runs on that loop, never inside
// this call. A transfer that cannot be made fails like a failed connection.
TransferId performAsync(const HttpRequest& request, Completion completion);
TransferId performAsync(HttpRequest&& request, Completion completion);

// Ends a transfer of the calling thread without calling its completion. False when unknown.
bool cancel(TransferId id);

// Transfers in progress on the calling thread.
size_t activeTransfers();

}  // namespace net

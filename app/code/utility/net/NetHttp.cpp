/*
 * Implements two blocking HTTP clients on net::HttpRequest. NetHttp::run starts net::performAsync
 * and turns the calling thread's run loop until a callback sets _finished. The completion feeds
 * the connection callbacks, which reset, fill and finally hand back _receivedData, or clear it and
 * show the network alert. FormDataRequest collects fields and file parts and turns them into a
 * request in build: a urlencoded post through net::makeFormPost or a hand-built multipart body. It
 * sends that request through net::perform.
 */
#include "code/utility/net/NetHttp.h"

#include "sys/log.h"

#include <chrono>
#include <random>

#include "code/utility/app/Alert.h"
#include "net/form.h"
#include "net/reachability.h"
#include "sys/runloop.h"
#include "sys/settings.h"

namespace {

// Title and message of the alert that connection_didFailWithError shows.
const char* const kNetworkErrorTitle = "网络错误";
const char* const kNetworkErrorMessage = "请检查您的网络或稍后重试";
constexpr double kGetTimeout = 20.0;

// 24 random hex digits from a per-thread generator, seeded once per thread, make a boundary that
// is unlikely to occur in the part data.
std::string multipartBoundary() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string b = "----TobrinFormBoundary";
    // rng() & 15 keeps the low four bits, an index from 0 to 15 into hex.
    for (int i = 0; i < 24; ++i) b += hex[rng() & 15];
    return b;
}

}  // namespace

// ---- NetHttp ----

bool NetHttp::isConnected() { return net::Reachability::isReachable(); }

double NetHttp::requestTimeout() {
    // Every request asks.
    return sys::readSettingCached([](const sys::Settings& s) { return s.getDouble("request_timeout", 60.0); });
}

std::optional<std::string> NetHttp::sendPostRequestWithURLStr_andPostStr(const std::string& url,
                                                                         const std::optional<std::string>& postStr) {
    net::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeoutSeconds = requestTimeout();
    // A request without fields goes without any body, and so without the ajax field.
    if (postStr) {
        request.body.emplace();
        // Seven extra bytes for "&ajax=1", so the append does not reallocate.
        request.body->reserve(postStr->size() + 7);
        request.body->append(*postStr).append("&ajax=1");
    }
    return run(std::move(request));
}

std::optional<std::string> NetHttp::sendGetRequestWithURLStr_andQueryStr_andGetStr(
    const std::string& url, const std::optional<std::string>& queryStr, const std::optional<std::string>& getStr) {
    net::HttpRequest request;
    request.method = "GET";
    // The query is joined before escaping, so its "&" and "=" survive while spaces and non-ASCII
    // bytes are percent-encoded.
    std::string address = queryStr ? url + "?" + *queryStr : url;
    request.url = escapeAddress(address);
    request.timeoutSeconds = kGetTimeout;
    if (getStr) request.body = "getData=" + *getStr;
    return run(std::move(request));
}

std::optional<std::string> NetHttp::run(net::HttpRequest&& request) {
    // Resetting both lets one NetHttp run again; without this, a second run would return at once
    // with the old reply.
    _finished = false;
    _receivedData.reset();
    // The completion runs on this thread's loop while we wait below, never after we return.
    net::performAsync(std::move(request), [this](net::HttpResponse response) {
        // A failed response skips the other callbacks. The failure leaves _receivedData empty and
        // still sets _finished, so the wait ends.
        if (!response.ok) {
            connection_didFailWithError(response.error);
            return;
        }
        connection_didReceiveResponse(response);
        connection_didReceiveData(std::move(response.body));
        connectionDidFinishLoading();
    });
    auto& loop = sys::RunLoop::current();
    while (!_finished) loop.runOnce(std::chrono::seconds(1));
    // Moving out hands the reply to the caller; run resets it before the next request in any case.
    return std::move(_receivedData);
}

void NetHttp::connection_didReceiveResponse(const net::HttpResponse&) {
    // Only the bytes after the last response count.
    _receivedData = std::string();
}

void NetHttp::connection_didReceiveData(std::string_view data) {
    if (!_receivedData) _receivedData = std::string();
    _receivedData->append(data);
}

void NetHttp::connection_didReceiveData(std::string&& data) {
    // The first chunk, or one that arrives after an empty buffer, is moved in whole instead of
    // appended.
    if (!_receivedData || _receivedData->empty())
        _receivedData = std::move(data);
    else
        _receivedData->append(data);
}

void NetHttp::connectionDidFinishLoading() { _finished = true; }

void NetHttp::connection_didFailWithError(const std::string& error) {
    sys::warningLog("request failed: " + error);
    _receivedData.reset();
    _finished = true;
    showAlert(kNetworkErrorMessage, kNetworkErrorTitle);
}

std::string escapeAddress(std::string_view address) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (unsigned char c : address) {
        // Example: "a b" becomes "a%20b"; the byte 0xE4 becomes "%E4", its high nibble E then its
        // low nibble 4; an existing "%20" becomes "%2520".
        bool escape = c <= 0x20 || c >= 0x7F || c == '"' || c == '%' || c == '<' || c == '>' || c == '\\' ||
                      c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
        if (escape) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// ---- FormDataRequest ----

FormDataRequest::FormDataRequest(std::string url) : url_(std::move(url)), timeout_(defaultTimeout()) {}

double FormDataRequest::defaultTimeout() { return sys::Settings::shared().getDouble("form_post_timeout", 10.0); }

void FormDataRequest::addPostValue_forKey(const std::string& value, const std::string& key) {
    fields_.emplace_back(key, value);
}

void FormDataRequest::setPostValue_forKey(const std::string& value, const std::string& key) {
    std::erase_if(fields_, [&](const auto& f) { return f.first == key; });
    fields_.emplace_back(key, value);
}

void FormDataRequest::addData_withFileName_andContentType_forKey(std::string data, const std::string& fileName,
                                                                 const std::string& contentType,
                                                                 const std::string& key) {
    files_.push_back({key, fileName, contentType, std::move(data)});
}

net::HttpRequest FormDataRequest::build() const {
    net::HttpRequest request;
    request.url = url_;
    request.timeoutSeconds = timeout_;
    // Any method other than POST sends no fields, files or body, only the address and the timeout.
    if (method_ != "POST") {
        request.method = method_;
        return request;
    }
    // Without file parts, net::makeFormPost builds the urlencoded form from the same address,
    // fields and timeout.
    if (files_.empty()) return net::makeFormPost(url_, fields_, timeout_);

    // Quotes and line breaks cannot be written inside a part's header; they are dropped.
    auto clean = [](std::string s) {
        std::erase_if(s, [](char c) { return c == '"' || c == '\r' || c == '\n'; });
        return s;
    };
    // A fresh boundary for each build. It opens every part, closes the body with a trailing "--",
    // and is named in the Content-Type header.
    const std::string boundary = multipartBoundary();
    std::string body;
    for (const auto& [key, value] : fields_) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + clean(key) + "\"\r\n";
        body += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
        // Values and file data are written raw; only header text goes through clean.
        body += value + "\r\n";
    }
    for (const auto& f : files_) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + clean(f.key) + "\"; filename=\"" + clean(f.fileName) +
                "\"\r\n";
        body += "Content-Type: " + clean(f.contentType.empty() ? "application/octet-stream" : f.contentType) +
                "\r\n\r\n";
        body += f.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    request.method = "POST";
    request.headers = {{"Content-Type", "multipart/form-data; charset=utf-8; boundary=" + boundary}};
    request.body = std::move(body);
    return request;
}

// started_ tells a reply never asked for apart from a default response_, so the accessors give
// nothing before this call.
void FormDataRequest::startSynchronous() {
    started_ = true;
    response_ = net::perform(build());
}

std::optional<std::string> FormDataRequest::responseData() const {
    if (!started_ || !response_.ok) return std::nullopt;
    return response_.body;
}

std::optional<std::string> FormDataRequest::responseString() const {
    if (!started_ || !response_.ok) return std::nullopt;
    return net::decodeBodyText(response_.body, response_.header("Content-Type"));
}

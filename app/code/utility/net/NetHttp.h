#pragma once
// The blocking transports of the request layer. Both wait on the calling thread while its run
// loop keeps turning (timers fire, taps arrive), and both share the process's cookie store.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http.h"

// One form-text POST (or the GET that nothing uses), run once and thrown away.
class NetHttp {
public:
    NetHttp() = default;
    NetHttp(const NetHttp&) = delete;
    NetHttp& operator=(const NetHttp&) = delete;

    // Whether the network can be reached; asked anew before every request.
    static bool isConnected();
    // Seconds a form-text request may take (setting request_timeout, default 60).
    static double requestTimeout();

    // POST of "<postStr>&ajax=1" (no body at all when postStr is absent), no header of our own.
    // The reply bytes whatever the HTTP status; nothing after a failure, which shows the network
    // alert.
    std::optional<std::string> sendPostRequestWithURLStr_andPostStr(const std::string& url,
                                                                    const std::optional<std::string>& postStr);
    // GET of "<url>?<query>" with the address escaped as a whole, 20 s; "getData=<getStr>" as body.
    std::optional<std::string> sendGetRequestWithURLStr_andQueryStr_andGetStr(const std::string& url,
                                                                             const std::optional<std::string>& queryStr,
                                                                             const std::optional<std::string>& getStr);

    // The connection's callbacks, on the waiting thread.
    void connection_didReceiveResponse(const net::HttpResponse& response);
    void connection_didReceiveData(std::string_view data);
    // The same, taking the bytes over instead of copying them when they are the first.
    void connection_didReceiveData(std::string&& data);
    void connectionDidFinishLoading();
    void connection_didFailWithError(const std::string& error);

    bool finished() const { return _finished; }

private:
    std::optional<std::string> run(net::HttpRequest&& request);

    std::optional<std::string> _receivedData;
    bool _finished = false;
};

// Escapes what may not stand in an address (spaces, non-ASCII bytes, quotes, "%", "<", ">", ...)
// and keeps its structure (":", "/", "?", "&", "=", "#").
std::string escapeAddress(std::string_view address);

// The HTTP client for form posts: a POST of fields as "application/x-www-form-urlencoded;
// charset=utf-8" (or multipart/form-data once a file part is added), or a GET; sent
// synchronously; the reply decoded as text in the charset it declares.
class FormDataRequest {
public:
    explicit FormDataRequest(std::string url);

    // Seconds the request may take (setting form_post_timeout, default 10).
    static double defaultTimeout();

    void setTimeOutSeconds(double seconds) { timeout_ = seconds; }
    void setRequestMethod(std::string method) { method_ = std::move(method); }
    // Adds a field after those already there.
    void addPostValue_forKey(const std::string& value, const std::string& key);
    // Replaces every field of that name by one at the end.
    void setPostValue_forKey(const std::string& value, const std::string& key);
    void addData_withFileName_andContentType_forKey(std::string data, const std::string& fileName,
                                                    const std::string& contentType, const std::string& key);

    // Blocks until the reply or the failure.
    void startSynchronous();

    bool failed() const { return !response_.ok; }
    int responseStatusCode() const { return response_.status; }
    // The reply as UTF-8 text; nothing after a failure or when its charset does not decode.
    std::optional<std::string> responseString() const;
    // The raw reply bytes; nothing after a failure.
    std::optional<std::string> responseData() const;

private:
    struct FilePart {
        std::string key, fileName, contentType, data;
    };
    net::HttpRequest build() const;

    std::string url_;
    std::string method_ = "POST";
    double timeout_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<FilePart> files_;
    bool started_ = false;
    net::HttpResponse response_;
};

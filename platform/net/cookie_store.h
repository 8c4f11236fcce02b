#pragma once
// The process's one cookie store, shared by every transfer (libcurl's share interface, so libcurl
// parses Set-Cookie, refuses a Domain that does not cover the replying host and sends matching
// cookies back). Inspectable and clearable; thread-safe.
#include <string>
#include <vector>

typedef void CURLSH;

namespace net {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;             // without a leading "."
    bool includeSubdomains = false; // a Domain attribute was given (host-only when false)
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    long long expires = 0;          // Unix time; 0 for a session cookie
};

class CookieStore {
public:
    static CookieStore& shared();

    std::vector<Cookie> all() const;
    std::vector<Cookie> named(const std::string& name) const;
    // The Cookie header value a request to url would carry ("a=1; b=2"), "" when none.
    std::string cookieHeaderFor(const std::string& url) const;
    // Stores a cookie as given (replacing one of the same name, domain and path).
    void add(const Cookie& cookie);
    void clear();

    CURLSH* handle() const { return share_; }

private:
    CookieStore();
    ~CookieStore();
    CURLSH* share_;
};

}  // namespace net

/*
 * Keeps one libcurl share handle holding the cookie jar for the whole process. Transfers attach it
 * through handle(), while reads and writes here go through a short-lived easy handle on the same
 * share. all() copies the jar out through CURLINFO_COOKIELIST and parses each Netscape-format
 * line; named() and cookieHeaderFor() filter that copy. add() and clear() write a line, or "ALL",
 * back through CURLOPT_COOKIELIST. A mutex per kind of shared data serialises libcurl's own access
 * to the share.
 */
#include "net/cookie_store.h"

#include <curl/curl.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>

namespace net {

namespace {

// One mutex for each kind of data libcurl may lock, indexed by curl_lock_data, so
// CURL_LOCK_DATA_LAST sizes the array.
std::mutex gShareLocks[CURL_LOCK_DATA_LAST];

// libcurl calls these around each use of shared data; the access kind (shared or single) is
// ignored, so readers also exclude one another.
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { gShareLocks[data].lock(); }
void unlockShare(CURL*, curl_lock_data data, void*) { gShareLocks[data].unlock(); }

// An easy handle on the shared store, for reading and changing it outside a transfer.
struct StoreHandle {
    CURL* easy;
    explicit StoreHandle(CURLSH* share) : easy(curl_easy_init()) {
        if (!easy) return;
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        // An empty cookie file name turns on libcurl's cookie engine for this handle without
        // reading any file.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    ~StoreHandle() {
        if (easy) curl_easy_cleanup(easy);
    }
};

// One line of libcurl's cookie list (the Netscape format).
bool parseLine(const std::string& line, Cookie& c) {
    std::vector<std::string> f;
    std::string::size_type start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    // Tabs split the line with empty fields kept, and fewer than seven fields is rejected. For
    // example, "#HttpOnly_.example.org TRUE / FALSE 0 sid x" (tab-separated) gives httpOnly,
    // domain "example.org", subdomains included, path "/", session, sid=x.
    if (f.size() < 7) return false;
    std::string domain = f[0];
    const std::string httpOnlyPrefix = "#HttpOnly_";
    if (domain.rfind(httpOnlyPrefix, 0) == 0) {
        c.httpOnly = true;
        domain = domain.substr(httpOnlyPrefix.size());
    }
    // Strip the leading dot so the domain follows Cookie's convention.
    if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
    c.domain = domain;
    c.includeSubdomains = f[1] == "TRUE";
    c.path = f[2];
    c.secure = f[3] == "TRUE";
    // A non-numeric field yields 0, so it reads as a session cookie.
    c.expires = std::strtoll(f[4].c_str(), nullptr, 10);
    c.name = f[5];
    c.value = f[6];
    return true;
}

// Matches the host exactly, or, with includeSubdomains, a suffix preceded by a dot: "example.org"
// matches "a.example.org" but not "myexample.org".
bool domainMatches(const Cookie& c, const std::string& host) {
    if (host == c.domain) return true;
    if (!c.includeSubdomains || host.size() <= c.domain.size()) return false;
    return host.compare(host.size() - c.domain.size(), c.domain.size(), c.domain) == 0 &&
           host[host.size() - c.domain.size() - 1] == '.';
}

// An empty path or "/" matches every path; otherwise it must be a prefix ending at a segment
// boundary: "/a" matches "/a" and "/a/b" but not "/ab", and "/a/" matches "/a/b".
bool pathMatches(const std::string& cookiePath, const std::string& path) {
    if (cookiePath.empty() || cookiePath == "/") return true;
    if (path.rfind(cookiePath, 0) != 0) return false;
    return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

}  // namespace

// Built on first use; a function-local static is initialised once, even with racing threads.
CookieStore& CookieStore::shared() {
    static CookieStore instance;
    return instance;
}

CookieStore::CookieStore() {
    // curl_global_init runs before any share or easy handle is made.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &lockShare);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &unlockShare);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieStore::~CookieStore() {
    // Left to the process's end: transfers on other threads may still hold the share.
}

// Each call copies the whole jar through a fresh handle. It returns empty on any failure, and
// lines that fail to parse are dropped.
std::vector<Cookie> CookieStore::all() const {
    std::vector<Cookie> out;
    StoreHandle h(share_);
    if (!h.easy) return out;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(h.easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
    for (curl_slist* it = list; it; it = it->next) {
        Cookie c;
        if (parseLine(it->data, c)) out.push_back(std::move(c));
    }
    curl_slist_free_all(list);
    return out;
}

std::vector<Cookie> CookieStore::named(const std::string& name) const {
    std::vector<Cookie> out;
    for (auto& c : all())
        if (c.name == name) out.push_back(c);
    return out;
}

std::string CookieStore::cookieHeaderFor(const std::string& url) const {
    CURLU* u = curl_url();
    if (!u) return "";
    // Path defaults to "/"; if the URL does not parse, host stays empty and the result is "".
    std::string host, path = "/", scheme;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* part = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) host = part, curl_free(part);
        if (curl_url_get(u, CURLUPART_PATH, &part, 0) == CURLUE_OK) path = part, curl_free(part);
        if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) scheme = part, curl_free(part);
    }
    curl_url_cleanup(u);
    if (host.empty()) return "";
    // Only the host is lowercased; cookie domains are compared as stored.
    for (auto& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    long long now = static_cast<long long>(std::time(nullptr));
    std::string header;
    for (auto& c : all()) {
        // Expired cookies are skipped here but not removed, and expires 0 never counts as expired.
        if (c.expires != 0 && c.expires <= now) continue;
        if (c.secure && scheme != "https") continue;
        if (!domainMatches(c, host) || !pathMatches(c.path, path)) continue;
        // Pairs keep the jar's order, joined by "; ".
        if (!header.empty()) header += "; ";
        header += c.name + "=" + c.value;
    }
    return header;
}

void CookieStore::add(const Cookie& c) {
    // A tab or line break would split the Netscape line into the wrong fields, so each becomes a
    // space.
    auto clean = [](std::string s) {
        for (auto& ch : s)
            if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
        return s;
    };
    std::ostringstream line;
    // Writes the format parseLine reads: a leading "." on the domain when includeSubdomains, and
    // "/" for an empty path.
    line << (c.httpOnly ? "#HttpOnly_" : "") << (c.includeSubdomains ? "." : "") << clean(c.domain) << '\t'
         << (c.includeSubdomains ? "TRUE" : "FALSE") << '\t' << clean(c.path.empty() ? "/" : c.path) << '\t'
         << (c.secure ? "TRUE" : "FALSE") << '\t' << c.expires << '\t' << clean(c.name) << '\t' << clean(c.value);
    StoreHandle h(share_);
    if (h.easy) curl_easy_setopt(h.easy, CURLOPT_COOKIELIST, line.str().c_str());
}

void CookieStore::clear() {
    StoreHandle h(share_);
    // "ALL" erases every cookie in the shared jar.
    if (h.easy) curl_easy_setopt(h.easy, CURLOPT_COOKIELIST, "ALL");
}

}  // namespace net

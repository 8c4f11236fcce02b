/*
 * Answers whether and how the network is reachable by checking, in order, a forced answer, the
 * network setting, and then the machine itself. One mutex guards the forced status and the
 * server-address callback. The callback is copied out under that lock, so it and the interface
 * scan both run unlocked.
 */
#include "net/reachability.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

#include "sys/settings.h"

namespace net {

namespace {
std::mutex gMutex;
std::optional<NetworkStatus> gForced;
std::function<std::string()> gServerUrl;
}  // namespace

void Reachability::setServerUrl(std::function<std::string()> url) {
    std::lock_guard lock(gMutex);
    gServerUrl = std::move(url);
}

void Reachability::force(std::optional<NetworkStatus> status) {
    std::lock_guard lock(gMutex);
    gForced = status;
}

// The host is parsed out with libcurl's URL API. An unparsable URL leaves host empty, which
// matches none of the loopback forms below, so it reads as not loopback.
bool Reachability::isLoopbackUrl(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return false;
    std::string host;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* part = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
            host = part;
            curl_free(part);
        }
    }
    curl_url_cleanup(u);
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

NetworkStatus Reachability::machineStatus() {
    std::function<std::string()> serverUrl;
    {
        std::lock_guard lock(gMutex);
        serverUrl = gServerUrl;
    }
    if (serverUrl && isLoopbackUrl(serverUrl())) return NetworkStatus::ReachableViaWiFi;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkStatus::NotReachable;
    NetworkStatus best = NetworkStatus::NotReachable;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || (it->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_RUNNING)) continue;
        int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        std::string name = it->ifa_name ? it->ifa_name : "";
        // Any non-"ww" interface settles on Wi-Fi for good, while a "wwan0" only sets WWAN if
        // nothing was found yet; so WWAN is reported only when every usable interface is a "ww"
        // one.
        if (name.rfind("ww", 0) == 0) {
            if (best == NetworkStatus::NotReachable) best = NetworkStatus::ReachableViaWWAN;
        } else {
            best = NetworkStatus::ReachableViaWiFi;
        }
    }
    freeifaddrs(list);
    return best;
}

NetworkStatus Reachability::status() {
    {
        std::lock_guard lock(gMutex);
        if (gForced) return *gForced;
    }
    std::string mode = sys::Settings::shared().getString("network", "auto");
    if (mode == "on" || mode == "wifi") return NetworkStatus::ReachableViaWiFi;
    if (mode == "wwan") return NetworkStatus::ReachableViaWWAN;
    if (mode == "off") return NetworkStatus::NotReachable;
    return machineStatus();
}

}  // namespace net

/*
 * Fills the global interface tables from getifaddrs. GetIPAddresses runs first: it resets the
 * name, address and count entries, then appends one row per IPv4 interface that is up.
 * GetHWAddresses then matches AF_PACKET link addresses to those rows by interface name. hw_addrs
 * is cleared only by InitAddresses and GetHWAddresses, not by GetIPAddresses.
 */
#include "code/utility/net/IPAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>

std::array<std::string, kMaxAddrs> if_names;
std::array<std::string, kMaxAddrs> ip_names;
std::array<std::uint32_t, kMaxAddrs> ip_addrs;
std::array<std::string, kMaxAddrs> hw_addrs;
int nextAddr = 0;

void InitAddresses() {
    for (int i = 0; i < kMaxAddrs; ++i) {
        if_names[i].clear();
        ip_names[i].clear();
        ip_addrs[i] = 0;
        hw_addrs[i].clear();
    }
    nextAddr = 0;
}

void GetIPAddresses() {
    for (int i = 0; i < kMaxAddrs; ++i) {
        if_names[i].clear();
        ip_names[i].clear();
        ip_addrs[i] = 0;
    }
    nextAddr = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::perror("ioctl error");
        return;
    }
    // A name equal to the one just before it is skipped, so consecutive addresses of one
    // interface, and aliases such as eth0:1 cut to eth0, yield a single row. previous is set
    // before the up test.
    std::string previous;
    for (ifaddrs* it = list; it && nextAddr < kMaxAddrs; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name) continue;
        std::string name = it->ifa_name;
        name = name.substr(0, name.find(':'));
        if (name == previous) continue;
        previous = name;
        if (!(it->ifa_flags & IFF_UP)) continue;
        auto* sin = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
        char text[INET_ADDRSTRLEN] = {0};
        if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) continue;
        if_names[nextAddr] = name;
        ip_names[nextAddr] = text;
        ip_addrs[nextAddr] = sin->sin_addr.s_addr;
        ++nextAddr;
    }
    freeifaddrs(list);
}

void GetHWAddresses() {
    for (auto& h : hw_addrs) h.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::perror("ioctl error");
        return;
    }
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || !it->ifa_name) continue;
        auto* ll = reinterpret_cast<sockaddr_ll*>(it->ifa_addr);
        // Only six-byte link addresses are formatted, which fits the 17 characters of text plus
        // its terminator.
        if (ll->sll_halen != 6) continue;
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0], ll->sll_addr[1],
                      ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
        // Only the rows filled by the last GetIPAddresses are searched, and each row takes the
        // first matching link address.
        for (int i = 0; i < nextAddr; ++i) {
            if (if_names[i] == it->ifa_name && hw_addrs[i].empty()) {
                hw_addrs[i] = text;
                break;
            }
        }
    }
    freeifaddrs(list);
}

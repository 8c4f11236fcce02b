/*
 * Answers questions about the machine: its identifier, hardware architecture, first non-loopback
 * IPv4 address, MAC address and phone number. Each answer comes from a function in
 * DeviceFactSources, or from the system or settings when that function is empty. Sources are
 * copied under a mutex on every lookup, so another thread may replace them at any time;
 * resetSources returns to system reads. identifierForVendor hashes the machine identifier with a
 * bundle identifier, giving each bundle its own stable ID.
 */
#include "net/device_facts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include "net/md5.h"
#include "sys/paths.h"
#include "sys/settings.h"

namespace net {

namespace {
// Guards gSources. sources() returns a copy, so the chosen function runs outside the lock.
std::mutex gSourcesMutex;
DeviceFactSources gSources;

DeviceFactSources sources() {
    std::lock_guard lock(gSourcesMutex);
    return gSources;
}

// Removes trailing, then leading, whitespace; an all-space string becomes "".
std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}
}  // namespace

void DeviceFacts::setSources(DeviceFactSources s) {
    std::lock_guard lock(gSourcesMutex);
    gSources = std::move(s);
}

void DeviceFacts::resetSources() { setSources({}); }

std::string DeviceFacts::readMachineIdentifier() {
    // The first file with non-blank content wins; if none has any, the result is "".
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/sys/class/dmi/id/product_uuid"}) {
        if (auto text = sys::readFile(path)) {
            std::string id = trim(*text);
            if (!id.empty()) return id;
        }
    }
    return "";
}

std::string DeviceFacts::readHardwareModel() {
    utsname u{};
    if (uname(&u) != 0) return "";
    return u.machine;
}

std::string DeviceFacts::readLocalIPv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string found;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // Skips entries with no address, non-IPv4 entries and loopback interfaces. The first
        // remaining entry in getifaddrs order wins, and "" means none was found.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK)) continue;
        char buf[INET_ADDRSTRLEN] = {0};
        auto* sin = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) {
            found = buf;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

std::optional<MacAddress> DeviceFacts::readMacAddress(const std::string& interfaceName) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<MacAddress> found;
    for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
        std::string name = it->ifa_name ? it->ifa_name : "";
        // With no interface named, any non-loopback link-layer entry qualifies; with a name, only
        // that interface does.
        if (interfaceName.empty() ? (it->ifa_flags & IFF_LOOPBACK) != 0 : name != interfaceName) continue;
        auto* ll = reinterpret_cast<sockaddr_ll*>(it->ifa_addr);
        // Only 6-byte hardware addresses are taken.
        if (ll->sll_halen != 6) continue;
        MacAddress mac;
        bool allZero = true;
        for (int i = 0; i < 6; ++i) {
            mac[i] = ll->sll_addr[i];
            allZero = allZero && mac[i] == 0;
        }
        // An all-zero address is skipped only when searching without a name; a named interface's
        // zero address is returned as is.
        if (allZero && interfaceName.empty()) continue;
        found = mac;
    }
    freeifaddrs(list);
    return found;
}

std::string DeviceFacts::machineIdentifier() {
    auto s = sources();
    return s.machineIdentifier ? s.machineIdentifier() : readMachineIdentifier();
}

std::string DeviceFacts::hardwareModel() {
    auto s = sources();
    return s.hardwareModel ? s.hardwareModel() : readHardwareModel();
}

std::string DeviceFacts::localIPv4() {
    auto s = sources();
    return s.localIPv4 ? s.localIPv4() : readLocalIPv4();
}

std::optional<MacAddress> DeviceFacts::macAddress() {
    auto s = sources();
    if (s.macAddress) return s.macAddress();
    // Reads the interface from the "mac_interface" setting, where an empty value means any
    // interface.
    return readMacAddress(sys::Settings::shared().getString("mac_interface"));
}

std::optional<std::string> DeviceFacts::macAddressText() {
    auto mac = macAddress();
    if (!mac) return std::nullopt;
    // 18 bytes hold six two-digit hex pairs, five colons and the terminator.
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", (*mac)[0], (*mac)[1], (*mac)[2], (*mac)[3],
                  (*mac)[4], (*mac)[5]);
    return std::string(buf);
}

std::string DeviceFacts::phoneNumber() {
    auto s = sources();
    return s.phoneNumber ? s.phoneNumber() : sys::Settings::shared().getString("phone_number");
}

std::string DeviceFacts::identifierForVendor(const std::string& bundleIdentifier) {
    // MD5 of "machine-id/bundle" in hex gives 32 characters, uppercased and then cut 8+4+4+4+12 =
    // 32. The same machine and bundle always give the same result.
    std::string h = md5Hex(machineIdentifier() + "/" + bundleIdentifier);
    for (auto& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Shaped as a version-4 style UUID text: 8-4-4-4-12.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20, 12);
}

}  // namespace net

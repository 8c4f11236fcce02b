// The device facts the login request reports.
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "code/utility/device-model/UIDeviceHardware.h"
#include "code/utility/net/IPAddress.h"
#include "code/utility/net/NetUtility.h"
#include "net/device_facts.h"
#include "net/md5.h"
#include "net/reachability.h"
#include "sys/bundle.h"
#include "sys/device.h"
#include "sys/keychain.h"
#include "sys/settings.h"
#include "sys/user_defaults.h"
#include "ui/screen.h"

namespace {
// Guards gJailbreakRoot, which setJailbreakRoot writes and isJailBroken reads; the root starts
// empty, so by default the probed paths are the absolute ones.
std::mutex gJailbreakMutex;
std::string gJailbreakRoot;
// Held by deviceIPAdress across its three address calls and its read of nextAddr and ip_names, so
// two callers never fill and read those at the same time.
std::mutex gAddressMutex;

// The account name of the keychain item getUUID keeps, stored under the bundle identifier as its
// service.
const char* const kUUIDAccount = "UUID";
}  // namespace

std::string NetUtility::gethardware() { return UIDeviceHardware().platformString(); }

std::string NetUtility::getsoftware() { return sys::Device::systemVersion(); }

std::optional<std::string> NetUtility::macAddress() {
    auto mac = net::DeviceFacts::macAddressText();
    // The failure is only logged; the caller still gets nullopt.
    if (!mac) std::printf("Error: if_nametoindex error\n");
    return mac;
}

std::string NetUtility::localIPAddress() { return net::DeviceFacts::localIPv4(); }

std::string NetUtility::getIMEI() {
    auto mac = net::DeviceFacts::macAddressText();
    // Without a MAC the answer is a single space, not empty text.
    if (!mac) return " ";
    // The digest input is the MAC text followed directly by the bundle identifier, with no
    // separator.
    return net::md5Hex(*mac + sys::Bundle::main().bundleIdentifier());
}

std::optional<std::string> NetUtility::getNetType() {
    // A status outside the three named cases falls past the switch to nullopt.
    switch (net::Reachability::status()) {
        case net::NetworkStatus::NotReachable: return "没有网络连接";
        case net::NetworkStatus::ReachableViaWWAN: return "使用3G网络";
        case net::NetworkStatus::ReachableViaWiFi: return "使用WiFi网络";
    }
    return std::nullopt;
}

std::optional<std::string> NetUtility::getUUID() {
    double version = sys::Device::systemVersionNumber();
    // Below 2.0 there is no identifier; from 2.0 up to below 7.0 the MAC text stands in, e.g. 6.1
    // gives the MAC, itself nullopt when unreadable.
    if (version < 2.0) return std::nullopt;
    if (version < 7.0) return net::DeviceFacts::macAddressText();
    // Made once, then read back from the keychain on every later call and launch.
    std::string service = sys::Bundle::main().bundleIdentifier();
    std::string group = sys::Settings::shared().getString("keychain_access_group");
    auto& keychain = sys::Keychain::shared();
    // A stored but empty value counts as absent and is replaced.
    if (auto kept = keychain.get(service, kUUIDAccount, group); kept && !kept->empty()) return kept;
    // The new value is written to the keychain before it is returned, so later calls and launches
    // answer the same one.
    std::string made = net::DeviceFacts::identifierForVendor(service);
    keychain.set(service, kUUIDAccount, made, group, "UUID");
    return made;
}

void NetUtility::setJailbreakRoot(const std::string& root) {
    std::lock_guard lock(gJailbreakMutex);
    gJailbreakRoot = root;
}

bool NetUtility::isJailBroken() {
    std::string root;
    {
        std::lock_guard lock(gJailbreakMutex);
        root = gJailbreakRoot;
    }
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    std::error_code ec;
    // The root is joined by plain concatenation: root "/tmp/x" probes
    // "/tmp/x/Applications/Cydia.app"; the first path found answers true.
    for (const char* path : {"/Applications/Cydia.app", "/private/var/lib/apt/"})
        if (std::filesystem::exists(root + path, ec)) return true;
    return false;
}

std::string NetUtility::getPhoneNumber() {
    std::string own = net::DeviceFacts::phoneNumber();
    // The device's own number wins; the user default is read only when it is empty.
    if (!own.empty()) return own;
    auto formatted = sys::UserDefaults::standard().stringForKey("SBFormattedPhoneNumber");
    if (formatted && !formatted->empty()) return *formatted;
    return "";
}

std::string NetUtility::getFenBianLv() {
    auto& screen = ui::Screen::main();
    ui::Rect b = screen.bounds();
    // The scale is cut to an integer, and each side is cut too before multiplying: bounds 375x667
    // at scale 2 give "750x1334", while a scale of 2.6 counts as 2.
    int scale = static_cast<int>(screen.scale());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dx%d", static_cast<int>(b.width) * scale, static_cast<int>(b.height) * scale);
    return buf;
}

// Only the device's own number, without the user-defaults fallback that getPhoneNumber adds.
std::string NetUtility::myNumber() { return net::DeviceFacts::phoneNumber(); }

std::string NetUtility::deviceIPAdress() {
    std::lock_guard lock(gAddressMutex);
    InitAddresses();
    GetIPAddresses();
    GetHWAddresses();
    // The second interface found; fewer than two give the empty text.
    return nextAddr > 1 ? ip_names[1] : std::string();
}

#pragma once
// Whether the network can be reached, and how. The setting network decides: "on"/"wifi" reachable
// over Wi-Fi, "wwan" over the mobile network, "off" not reachable, "auto" (default) asks the
// machine: reachable when the base URL is a loopback address or a non-loopback interface is up
// (over the mobile network when that interface is a "ww*" one). Tests force an answer.
#include <optional>
#include <string>

namespace net {

enum class NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

class Reachability {
public:
    static NetworkStatus status();
    static bool isReachable() { return status() != NetworkStatus::NotReachable; }
    // Overrides everything while set; nullopt returns to the setting and the machine.
    static void force(std::optional<NetworkStatus> status);

    // The machine's own answer (interfaces and the base URL), ignoring setting and force.
    static NetworkStatus machineStatus();
    static bool isLoopbackUrl(const std::string& url);
};

}  // namespace net

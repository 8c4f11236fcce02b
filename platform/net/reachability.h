#pragma once
// Whether the network can be reached, and how. The setting network decides: "on"/"wifi" reachable
// over Wi-Fi, "wwan" over the mobile network, "off" not reachable, "auto" (default) asks the
// machine: reachable when the server's address (setServerUrl) is a loopback one or a non-loopback
// interface is up (over the mobile network when that interface is a "ww*" one). Tests force an answer.
#include <functional>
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

    // The address of the server the application talks to, asked at each answer; none by default.
    static void setServerUrl(std::function<std::string()> url);

    // The machine's own answer (interfaces and the server's address), ignoring setting and force.
    static NetworkStatus machineStatus();
    static bool isLoopbackUrl(const std::string& url);
};

}  // namespace net

#pragma once
// Facts about this machine that the login request reports. Each comes from a source that a test
// can replace; a source left empty reads the machine.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace net {

using MacAddress = std::array<std::uint8_t, 6>;

struct DeviceFactSources {
    std::function<std::string()> machineIdentifier;  // /etc/machine-id or the DMI product uuid
    std::function<std::string()> hardwareModel;      // uname machine ("x86_64", "aarch64")
    std::function<std::string()> localIPv4;          // first non-loopback IPv4, "" when none
    std::function<std::optional<MacAddress>()> macAddress;  // of the interface standing for en0
    std::function<std::string()> phoneNumber;        // setting phone_number
};

class DeviceFacts {
public:
    static std::string machineIdentifier();
    static std::string hardwareModel();
    static std::string localIPv4();
    static std::optional<MacAddress> macAddress();
    // "%02X:%02X:%02X:%02X:%02X:%02X", nothing when there is no address.
    static std::optional<std::string> macAddressText();
    static std::string phoneNumber();
    // A UUID text stable for this machine and bundle identifier, upper-case like the platform's.
    static std::string identifierForVendor(const std::string& bundleIdentifier);

    static void setSources(DeviceFactSources sources);
    static void resetSources();

    // The machine readers behind the default sources.
    static std::string readMachineIdentifier();
    static std::string readHardwareModel();
    static std::string readLocalIPv4();
    static std::optional<MacAddress> readMacAddress(const std::string& interfaceName);  // "" = first with one
};

}  // namespace net

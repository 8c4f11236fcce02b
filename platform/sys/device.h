#pragma once
// The device, as the settings describe it: system_version ("7.0"), simulator (false).
#include <string>

namespace sys {

class Device {
public:
    static std::string model() { return "iPhone"; }
    static std::string systemName() { return "iPhone OS"; }
    static std::string systemVersion();    // e.g. "7.0"
    static double systemVersionNumber();   // leading number of the version text: "7.0.4" -> 7.0
    static bool isSimulator();
};

}  // namespace sys

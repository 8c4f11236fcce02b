#pragma once
#include <string>

// The device-model lookup: the machine identifier the system reports, and the name the login
// sends for it.
class UIDeviceHardware {
public:
    // The system's machine identifier ("x86_64", "aarch64", "iPhone5,2"), "" when it cannot be read.
    std::string platform() const;
    // "Simulator" for "i386" and "x86_64", otherwise platform().
    std::string platformString() const;
};

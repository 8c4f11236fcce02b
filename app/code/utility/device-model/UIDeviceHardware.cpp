/*
 * Reads the hardware model through net::DeviceFacts and reports the identifiers i386 and x86_64 as
 * Simulator.
 */
#include "code/utility/device-model/UIDeviceHardware.h"

#include "net/device_facts.h"

std::string UIDeviceHardware::platform() const { return net::DeviceFacts::hardwareModel(); }

std::string UIDeviceHardware::platformString() const {
    std::string p = platform();
    if (p == "i386" || p == "x86_64") return "Simulator";
    return p;
}

/*
 * Reads the device description from the settings; the version number is the version text's leading
 * number.
 */
#include "sys/device.h"

#include <cstdlib>

#include "sys/settings.h"

namespace sys {

std::string Device::systemVersion() { return Settings::shared().getString("system_version", "7.0"); }

double Device::systemVersionNumber() { return std::strtod(systemVersion().c_str(), nullptr); }

bool Device::isSimulator() { return Settings::shared().getBool("simulator", false); }

}  // namespace sys

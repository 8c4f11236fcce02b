#include "sys/device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sys/settings.h"

namespace sys {

ScreenSize Screen::bounds() {
    std::string s = Settings::shared().getString("screen", "320x480");
    double w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(s.c_str(), "%lfx%lf%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))
        return {w, h};
    return {320, 480};
}

double Screen::scale() {
    double s = Settings::shared().getDouble("screen_scale", 2);
    return s >= 1 && std::isfinite(s) ? s : 2;
}

ScreenSize Screen::currentModeSize() {
    auto b = bounds();
    double s = std::trunc(scale());
    return {std::trunc(b.width) * s, std::trunc(b.height) * s};
}

ScreenRect Screen::applicationFrame(bool statusBarShown) {
    auto b = bounds();
    if (!statusBarShown) return {0, 0, b.width, b.height};
    return {0, kStatusBarHeight, b.width, b.height - kStatusBarHeight};
}

std::string Device::systemVersion() { return Settings::shared().getString("system_version", "7.0"); }

double Device::systemVersionNumber() { return std::strtod(systemVersion().c_str(), nullptr); }

bool Device::isSimulator() { return Settings::shared().getBool("simulator", false); }

}  // namespace sys

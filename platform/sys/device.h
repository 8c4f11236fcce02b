#pragma once
// The device and its main screen, as the settings describe them: screen ("320x480" points, or
// "320x568" for the tall screen), screen_scale (2), system_version ("7.0"), simulator (false).
// The status bar's shown/hidden state belongs to the user-interface layer; it passes it in.
#include <string>

namespace sys {

struct ScreenSize {
    double width = 0, height = 0;
    bool operator==(const ScreenSize&) const = default;
};
struct ScreenRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

class Screen {
public:
    static constexpr double kStatusBarHeight = 20;
    // The whole screen in points; a malformed setting gives 320x480.
    static ScreenSize bounds();
    static double scale();
    // The current mode's size in pixels (points times the scale, truncated): 640x960, 640x1136.
    static ScreenSize currentModeSize();
    // The screen less the status bar when it is shown: (0, 20, w, h - 20); the whole screen otherwise.
    static ScreenRect applicationFrame(bool statusBarShown);
};

class Device {
public:
    static std::string model() { return "iPhone"; }
    static std::string systemName() { return "iPhone OS"; }
    static std::string systemVersion();    // e.g. "7.0"
    static double systemVersionNumber();   // leading number of the version text: "7.0.4" -> 7.0
    static bool isSimulator();
};

}  // namespace sys

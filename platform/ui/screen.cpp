/*
 * Holds the one screen's size in points and its scale, read from the settings, and gives the
 * bounds, the pixel size and the frame below the status bar.
 */
#include "ui/screen.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "sys/settings.h"
#include "ui/application.h"

namespace ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

void Screen::loadSettings() {
    const std::string text = sys::Settings::shared().getString("screen", "320x480");
    double w = 0, h = 0;
    char tail = 0;
    // The trailing %c makes sscanf return 3 when anything follows the height, so "320x480px" is
    // rejected; isfinite rejects "inf" sizes.
    const bool sized = std::sscanf(text.c_str(), "%lfx%lf%c", &w, &h, &tail) == 2 && w > 0 && h > 0 &&
                       std::isfinite(w) && std::isfinite(h);
    size_ = sized ? Size{w, h} : Size{320, 480};
    const double s = sys::Settings::shared().getDouble("screen_scale", 2);
    // A NaN scale fails s >= 1 too.
    scale_ = s >= 1 && std::isfinite(s) ? s : 2;
}

Rect Screen::applicationFrame() const {
    if (Application::shared().isStatusBarHidden()) return bounds();
    // At 320 x 480 with the status bar shown: (0, 20, 320, 460).
    return {0, kStatusBarHeight, size_.width, size_.height - kStatusBarHeight};
}

}  // namespace ui

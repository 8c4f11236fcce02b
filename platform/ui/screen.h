#pragma once
#include "ui/geometry.h"

namespace ui {

// The device screen in points. 320 x 480 by default, 320 x 568 on the tall screen; scale 2.
class Screen {
public:
    static Screen& main();

    // Takes the size and scale from the settings: screen ("320x480" points, or "320x568") and
    // screen_scale (2). A malformed size gives 320 x 480, a scale below 1 gives 2.
    void loadSettings();

    Rect bounds() const { return {0, 0, size_.width, size_.height}; }
    double scale() const { return scale_; }
    // Pixel size of the current mode (points times scale): 640 x 960, or 640 x 1136 tall.
    Size currentModeSize() const { return {size_.width * scale_, size_.height * scale_}; }
    // The screen less the status bar while it shows.
    Rect applicationFrame() const;
    static constexpr double kStatusBarHeight = 20;

    void setSize(Size points) { size_ = points; }
    void setScale(double s) { scale_ = s; }
    void setTall(bool tall) { size_ = tall ? Size{320, 568} : Size{320, 480}; }
    // Back to 320 x 480 at scale 2 (tests).
    void reset() { size_ = {320, 480}; scale_ = 2; }

private:
    Size size_{320, 480};
    double scale_ = 2;
};

}  // namespace ui

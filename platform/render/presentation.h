#pragma once
#include <string>

#include "ui/view.h"

namespace render {

// What a view looks like at a moment, its running layer animations applied: the model values
// with the animated ones replaced by the state the animation has reached.
struct Presentation {
    ui::Rect frame;
    double rotation = 0;
    double alpha = 1;
    bool turning = false;  // the rotation is a running animation's, not the view's own at rest
};

// `now` is in the seconds of the animation records (the monotonic clock).
Presentation presentationAt(const ui::View& v, double now);

// Whether something visible under `root` changes with time alone (a layer animation on its way,
// an endless one, a view whose changesWithTime() says so): the desktop window keeps painting frames then.
bool hasMovingContent(const ui::View& root, double now);

// The monotonic clock's seconds, as the animation records count them.
double clockSeconds();

// Media timing: the eased fraction for the linear fraction t in [0, 1] ("linear", "easeIn",
// "easeOut", "easeInEaseOut"; anything else the platform's default curve).
double easedFraction(const std::string& timing, double t);

}  // namespace render

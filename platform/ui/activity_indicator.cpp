/*
 * Draws the spinner as twelve spokes. The lit spoke is chosen from the paint context's clock, and
 * each spoke fades by how far it trails the lit one. The view starts hidden and ignores touches.
 * startAnimating shows it, while stopAnimating and setHidesWhenStopped hide it only when
 * hidesWhenStopped is on.
 */
#include "ui/activity_indicator.h"

#include <algorithm>
#include <cmath>

#include "ui/paint_context.h"

namespace ui {

// ---- ActivityIndicatorView ----

static Size indicatorSize(ActivityIndicatorStyle s) {
    // WhiteLarge is 37 by 37 and the other styles are 20 by 20. The constructor takes this as the
    // starting frame.
    return s == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect{0, 0, indicatorSize(style).width, indicatorSize(style).height}), style_(style) {
    // Gray gets gray and the white styles get white; setStyle applies the same rule and replaces
    // any color set before.
    color_ = style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle s) {
    style_ = s;
    color_ = s == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
    markDisplayChanged();
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    markDisplayChanged();
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    markDisplayChanged();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // The flag changes visibility only while stopped; an animating spinner stays visible.
    if (!animating_) setHidden(h);
}

void ActivityIndicatorView::setColor(Color c) {
    color_ = c;
    markDisplayChanged();
}

void ActivityIndicatorView::paint(PaintContext& p) const {
    if (!animating_ && hidesWhenStopped_) return;
    const double width = frame().width, height = frame().height;
    const double size = std::min(width, height);
    if (size <= 0) return;
    Color c = color_;
    // A fully transparent color falls back to the style's own color.
    if (c.a <= 0) c = style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
    // With p.now() at 2.5, floor(30) % 12 gives phase 6; a stopped but visible spinner always
    // shows phase 0.
    const int phase = animating_ ? int(std::floor(p.now() * 12)) % 12 : 0;
    const double outer = size / 2, inner = outer * 0.5, cx = width / 2, cy = height / 2;
    const double lineWidth = std::max(1.5, size * 0.09);
    for (int i = 0; i < 12; ++i) {
        // Spokes are 30° apart, starting from spoke 0 at −90°.
        double angle = i * M_PI / 6 - M_PI / 2;
        // With phase 6, spoke 8 has age ((6 − 8) % 12 + 12) % 12 = 10, so its alpha is scaled by 1
        // − 10/14 ≈ 0.29. Spoke 6 keeps full alpha.
        int age = ((phase - i) % 12 + 12) % 12;  // 0: the spoke just lit
        Color spoke = c;
        spoke.a *= 1.0 - age / 14.0;
        double ca = std::cos(angle), sa = std::sin(angle);
        // Each spoke runs from half the radius to one unit inside the edge.
        p.strokeLine({{cx + ca * inner, cy + sa * inner}, {cx + ca * (outer - 1), cy + sa * (outer - 1)}}, spoke,
                     lineWidth, LineCap::Round);
    }
}

}  // namespace ui

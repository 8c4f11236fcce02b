#include "ui/activity_indicator.h"

namespace ui {

// ---- ActivityIndicatorView ----

static Size indicatorSize(ActivityIndicatorStyle s) {
    return s == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect{0, 0, indicatorSize(style).width, indicatorSize(style).height}), style_(style) {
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
    if (!animating_) setHidden(h);
}

void ActivityIndicatorView::setColor(Color c) {
    color_ = c;
    markDisplayChanged();
}

}  // namespace ui

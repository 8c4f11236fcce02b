/*
 * Scrolls by moving the view's bounds origin: a drag moves it one to one from where the drag
 * began, and release settles it to a clamped, paged or subclass-chosen offset with a 0.3-second
 * animation. Every offset change is reported to didScroll and to the weakly held delegate.
 * settleSerial_ ties each settle animation to the drag that started it, so a newer drag voids the
 * old completion. describe and dragRevealing tell a reader of the screen the page that shows and
 * the drags that move it.
 */
#include "ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "ui/window.h"

namespace ui {

void ScrollView::setContentSize(Size s) {
    if (s == contentSize_) return;
    contentSize_ = s;
    markDisplayChanged();
}

void ScrollView::setContentInset(EdgeInsets e) {
    if (e == inset_) return;
    inset_ = e;
    markDisplayChanged();
}

void ScrollView::setContentOffset(Point p, bool animated) {
    auto apply = [&] { setBoundsOrigin(p); };
    // An unchanged offset reports nothing; otherwise didScroll and the delegate hear of it as soon
    // as the move starts, and an animated move also reports scrollViewDidEndScrollingAnimation at
    // its end.
    if (p == contentOffset()) return;
    if (animated) {
        std::weak_ptr<View> weak = weak_from_this();
        View::animate(0.3, apply, [weak](bool) {
            if (auto self = std::dynamic_pointer_cast<ScrollView>(weak.lock()))
                if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
        });
    } else {
        apply();
    }
    didScroll();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

// Insets let the content rest before its start: a top inset of 60 makes the minimum y -60.
Point ScrollView::minimumOffset() const { return {-inset_.left, -inset_.top}; }

// Never below the minimum: content 300 high in a 480 view gives max(0, -180) = 0; content 1000
// high gives 520.
Point ScrollView::maximumOffset() const {
    Point mn = minimumOffset();
    return {std::max(mn.x, contentSize_.width + inset_.right - frame().width),
            std::max(mn.y, contentSize_.height + inset_.bottom - frame().height)};
}

// The always-bounce flags let short content be dragged too.
bool ScrollView::canScrollX() const { return contentSize_.width > frame().width || bounceH_; }
bool ScrollView::canScrollY() const { return contentSize_.height > frame().height || bounceV_; }

void ScrollView::setShowsHorizontalScrollIndicator(bool s) {
    showsH_ = s;
    markDisplayChanged();
}
void ScrollView::setShowsVerticalScrollIndicator(bool s) {
    showsV_ = s;
    markDisplayChanged();
}
void ScrollView::setIndicatorStyle(ScrollIndicatorStyle s) {
    indicatorStyle_ = s;
    markDisplayChanged();
}

void ScrollView::dragBegin() {
    // With scrolling disabled dragging_ stays false, so dragMove and dragEnd ignore the gesture.
    if (!scrollEnabled_) return;
    ++settleSerial_;  // a new drag stops a settle in flight
    decelerating_ = false;
    dragging_ = true;
    lockAxis_ = 0;
    dragStart_ = contentOffset();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragMove(double dx, double dy) {
    if (!dragging_) return;
    // The first nonzero move fixes the axis for the whole drag, ties going horizontal: dx 3, dy
    // -10 locks vertical.
    if (directionalLock_ && lockAxis_ == 0 && (dx != 0 || dy != 0)) lockAxis_ = std::fabs(dx) >= std::fabs(dy) ? 1 : 2;
    if (!canScrollX() || lockAxis_ == 2) dx = 0;
    if (!canScrollY() || lockAxis_ == 1) dy = 0;
    // The offset moves against the finger: pulling down by 80 from offset 0 gives y -80, past the
    // top, which is what a pull-to-refresh header measures.
    Point p{dragStart_.x - dx, dragStart_.y - dy};
    if (!bounces_) {
        Point mn = minimumOffset(), mx = maximumOffset();
        p = {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
    }
    setContentOffset(p, false);
}

// Clamps, then when paging rounds to whole view sizes and clamps again: width 320 and x 500 give
// 500 / 320 = 1.56, round 2, x 640. Vertical paging needs content taller than the view. The
// subclass has the last word.
Point ScrollView::settledOffset(Point p) const {
    Point mn = minimumOffset(), mx = maximumOffset();
    p = {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
    if (paging_) {
        double w = frame().width, h = frame().height;
        if (w > 0) p.x = std::clamp(std::round(p.x / w) * w, mn.x, mx.x);
        if (h > 0 && contentSize_.height > h) p.y = std::clamp(std::round(p.y / h) * h, mn.y, mx.y);
    }
    return restingOffset(p);
}

void ScrollView::dragEnd() {
    if (!dragging_) return;
    dragging_ = false;
    Point target = settledOffset(contentOffset());
    // Computed before the delegate runs; if its inset change leaves the offset already at rest,
    // the scrollViewDidEndDecelerating below closes the deceleration it was promised.
    bool decelerate = !(target == contentOffset());
    // Keeps the view alive through delegate calls that may drop its last owner.
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(*this, decelerate);
    // The delegate may have changed the insets (a pull-to-refresh header holds the content open).
    target = settledOffset(contentOffset());
    willComeToRest(target);
    if (target == contentOffset()) {
        if (decelerate)
            if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
        return;
    }
    decelerating_ = true;
    std::uint64_t serial = ++settleSerial_;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(0.3, [&] { setBoundsOrigin(target); }, [weak, serial](bool) {
        auto self = std::dynamic_pointer_cast<ScrollView>(weak.lock());
        // A later drag or settle has raised settleSerial_, so this completion leaves decelerating_
        // and the delegate alone.
        if (!self || self->settleSerial_ != serial) return;
        self->decelerating_ = false;
        if (auto d = self->delegate()) d->scrollViewDidEndDecelerating(*self);
    });
    didScroll();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

int ScrollView::currentPage() const {
    double w = frame().width;
    // Horizontal pages only, rounded: an offset of 0.6 pages gives 1; a zero width gives 0.
    return w > 0 ? static_cast<int>(std::lround(contentOffset().x / w)) : 0;
}

namespace {
// The first view inside `root` that shows and takes taps under a name, in reading order.
std::string firstTappableName(const View& root, const ScreenReading& screen) {
    // Depth first in subview order: a child's descendants are searched before its next sibling,
    // hidden subtrees are skipped, and a child not shown is not itself named though its children
    // may be.
    for (const auto& child : root.subviews()) {
        if (child->isHidden()) continue;
        if (screen.shows(*child)) {
            Description d = child->describe(screen);
            if (d.takesTaps && !d.names.empty() && !d.names.front().empty()) return d.names.front();
        }
        if (auto name = firstTappableName(*child, screen); !name.empty()) return name;
    }
    return {};
}
}  // namespace

std::optional<std::pair<Point, Point>> ScrollView::dragRevealing(const View& inside) const {
    Rect v = frameInWindow();
    // Only the part of the view inside the window is used as the drag area.
    if (Window* w = window()) v = intersection(v, {0, 0, w->frame().width, w->frame().height});
    const Rect f = inside.frameInWindow();
    const Size content = contentSize();
    const bool across = content.width > frame().width && content.height <= frame().height;
    if (across) {
        const double y = v.y + v.height / 2, left = v.x + v.width * 0.25, right = v.x + v.width * 0.75;
        // A target left of the centre takes a left-to-right drag, which lowers the offset and
        // brings earlier content in: a view at x 0, width 320, drags from 80 to 240.
        if (f.x + f.width / 2 < v.x + v.width / 2) return std::pair{Point{left, y}, Point{right, y}};
        return std::pair{Point{right, y}, Point{left, y}};
    }
    const double x = v.x + v.width / 2, high = v.y + v.height * 0.25, low = v.y + v.height * 0.75;
    if (f.y + f.height / 2 < v.y + v.height / 2) return std::pair{Point{x, high}, Point{x, low}};
    return std::pair{Point{x, low}, Point{x, high}};
}

Description ScrollView::describe(const ScreenReading& screen) const {
    if (!paging_) return {};
    const Rect f = frameInWindow();
    const bool across = contentSize_.width > f.width;
    const double page = across ? f.width : f.height;
    if (page <= 0) return {};
    // The 0.01 keeps a hair of overshoot from adding a page: 960.5 / 320 gives 3, while 1000 / 320
    // = 3.125 gives 4.
    const int count = static_cast<int>(std::ceil((across ? contentSize_.width : contentSize_.height) / page - 0.01));
    // Pages count from 1 for the reader.
    const int index = static_cast<int>(std::lround((across ? contentOffset().x : contentOffset().y) / page)) + 1;
    auto at = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    const double midX = f.x + f.width / 2, midY = f.y + f.height / 2;
    // A swipe across most of the page, from its far edge towards its near one.
    std::string next = across ? "drag " + at(f.maxX() - 20) + " " + at(midY) + " " + at(f.x + 20) + " " + at(midY)
                              : "drag " + at(midX) + " " + at(f.maxY() - 20) + " " + at(midX) + " " + at(f.y + 20);
    // The mirror of the next-page drag: across a view at x 0, width 320, and mid y 240, next is
    // "drag 300 240 20 240" and back "drag 20 240 300 240".
    std::string back = across ? "drag " + at(f.x + 20) + " " + at(midY) + " " + at(f.maxX() - 20) + " " + at(midY)
                              : "drag " + at(midX) + " " + at(f.y + 20) + " " + at(midX) + " " + at(f.maxY() - 20);
    std::string out = "(page " + std::to_string(index) + " of " + std::to_string(count);
    if (index < count) {
        out += ": " + next + " for the next page";
        if (index > 1) out += ", " + back + " for the one before";
    } else {
        out += ", the last";
        // On the last page the first view that takes taps is offered to go on, when there is one.
        if (std::string name = firstTappableName(*this, screen); !name.empty()) out += ": tap " + name + " to go on";
        if (index > 1) out += "; " + back + " for the page before";
    }
    return {.footer = out + ")"};
}

}  // namespace ui

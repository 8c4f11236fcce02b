/*
 * Holds the view tree (children owned, parent weak) with its coordinate conversion, hit testing,
 * touch bubbling and first-responder handling through the window. Every visible change bumps a
 * global generation counter. Setters call noteAnimatedChange, which records them only while
 * animate() has set the thread-local context. addAnimation keeps layer animations in the same
 * bounded record list, with a run-loop timer that finishes those that do not repeat for ever.
 */
#include "ui/view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/gesture.h"
#include "ui/window.h"

namespace ui {

namespace {
// Bumped by markDisplayChanged on every visible change. Comparing displayGeneration() with an
// earlier reading tells whether anything changed since.
std::atomic<unsigned long long> gGeneration{1};

// The animate() call being run on this thread, if any.
struct AnimationContext {
    double duration = 0;
    double delay = 0;
    std::uint64_t serial = 0;
};
// Points at a context on animate()'s stack only while its changes run. A nested call saves the
// outer context and restores it.
thread_local AnimationContext* tAnimation = nullptr;
// Every animate() and addAnimation call takes a new serial, which matches records to their call or
// timer.
std::atomic<std::uint64_t> gAnimationSerial{1};

double monotonicSeconds() { return sys::toSeconds(sys::Clock::current().now().time_since_epoch()); }

// Longer than any run of the application, and within what the clock's durations hold.
constexpr double kLongestAnimation = 1e9;

// Old records are kept for inspection; this bounds them.
constexpr size_t kMaxAnimationRecords = 32;
}  // namespace

unsigned long long displayGeneration() { return gGeneration.load(); }
void markDisplayChanged() { gGeneration.fetch_add(1); }

std::string Color::describe() const {
    // Each channel is clamped to [0,1] and rounded to 0–255, so 0.5 gives 128 (80). Opaque colours
    // print #rrggbb and others #rrggbbaa, which fits the buffer with its terminator.
    auto c = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[16];
    if (a >= 1)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c(r), c(g), c(b));
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c(r), c(g), c(b), c(a));
    return buf;
}

bool LayerAnimation::repeatsForever() const {
    // Compared in single precision: a count written as the largest float is "for ever".
    return std::isinf(repeatCount) || repeatCount >= static_cast<double>(static_cast<float>(kRepeatForever));
}

std::string LayerAnimation::effectiveTiming() const {
    if (!timing.empty()) return timing;
    // An empty timing is chosen by kind: linear for keyframe animations, the default for all
    // others.
    return kind == Kind::Keyframe ? timing::kLinear : timing::kDefault;
}

View::~View() = default;

void View::setFrame(Rect f) {
    // An unchanged frame does nothing: no animation record, no layout and no redraw.
    if (f == frame_) return;
    noteAnimatedChange("frame");
    bool resized = f.width != frame_.width || f.height != frame_.height;
    frame_ = f;
    // Only a change of size lays out the children again; a move keeps them.
    if (resized) layoutSubviews();
    markDisplayChanged();
}

void View::setBoundsOrigin(Point p) {
    if (p == boundsOrigin_) return;
    noteAnimatedChange("bounds");
    boundsOrigin_ = p;
    markDisplayChanged();
}

void View::setCenter(Point c) {
    Rect f = frame_;
    // Keeps the size, so unlike setFrame it never needs layoutSubviews.
    f.x = c.x - f.width / 2;
    f.y = c.y - f.height / 2;
    if (f == frame_) return;
    noteAnimatedChange("center");
    frame_ = f;
    markDisplayChanged();
}

void View::setBackgroundColor(Color c) {
    if (c == backgroundColor_) return;
    noteAnimatedChange("backgroundColor");
    backgroundColor_ = c;
    markDisplayChanged();
}

void View::setAlpha(double a) {
    // Clamped before comparing, so setting 1.5 on an opaque view is no change.
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_) return;
    noteAnimatedChange("alpha");
    alpha_ = a;
    markDisplayChanged();
}

void View::setHidden(bool h) {
    if (h == hidden_) return;
    hidden_ = h;
    markDisplayChanged();
}

void View::setClipsToBounds(bool c) {
    clipsToBounds_ = c;
    markDisplayChanged();
}

void View::setRotation(double radians) {
    if (radians == rotation_) return;
    noteAnimatedChange("transform");
    rotation_ = radians;
    markDisplayChanged();
}

void View::setCornerRadius(double r) {
    cornerRadius_ = r;
    markDisplayChanged();
}
void View::setBorderWidth(double w) {
    borderWidth_ = w;
    markDisplayChanged();
}
void View::setBorderColor(Color c) {
    borderColor_ = c;
    markDisplayChanged();
}

void View::sizeToFit() {
    // A width of zero or less asks for any width (1e6). The height is always unbounded.
    Size s = sizeThatFits({frame_.width > 0 ? frame_.width : 1e6, 1e6});
    setFrame({frame_.x, frame_.y, s.width, s.height});
}

// ---- tree ----

static void notifyWindowChange(View& v) {
    // Each view in the moved subtree hears didMoveToWindow, the parent before its children.
    v.didMoveToWindow();
    for (auto& c : v.subviews()) notifyWindowChange(*c);
}

void View::moveToWindowNotify(Window* oldWindow) {
    // Moving within one window notifies nobody.
    if (window() == oldWindow) return;
    notifyWindowChange(*this);
    // What left may have been the view taking the typing, or a panel over the keyboard.
    if (oldWindow) oldWindow->refreshKeyboard();
}

void View::addSubview(const std::shared_ptr<View>& v) { insertSubview(v, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& v, size_t index) {
    // Refuses null, the view itself and any ancestor of this view, since adding an ancestor would
    // make a cycle.
    if (!v || v.get() == this || isDescendantOf(v.get())) return;
    Window* oldWindow = v->window();
    if (auto old = v->superview()) {
        auto& sibs = old->subviews_;
        auto it = std::find(sibs.begin(), sibs.end(), v);
        // Within the same parent, removing the view first shifts later slots down, so a later
        // index drops by one. For example, with [a,b,c], inserting a at 2 gives [b,a,c].
        if (old.get() == this && it != sibs.end()) {
            size_t pos = static_cast<size_t>(it - sibs.begin());
            if (pos < index) --index;
        }
        if (it != sibs.end()) sibs.erase(it);
    }
    // An index past the end appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), v);
    v->superview_ = weak_from_this();
    v->moveToWindowNotify(oldWindow);
    subviewsChanged();
    markDisplayChanged();
}

void View::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    Window* oldWindow = window();
    auto self = shared_from_this();  // keep alive while detaching
    auto& sibs = parent->subviews_;
    sibs.erase(std::remove(sibs.begin(), sibs.end(), self), sibs.end());
    superview_.reset();
    moveToWindowNotify(oldWindow);
    markDisplayChanged();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& v) {
    auto it = std::find(subviews_.begin(), subviews_.end(), v);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(v);
    subviewsChanged();
    markDisplayChanged();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& v) {
    auto it = std::find(subviews_.begin(), subviews_.end(), v);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
    subviewsChanged();
    markDisplayChanged();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Searches depth first, this view before its children in order, and returns the first match.
    if (tag_ == tag) return shared_from_this();
    for (auto& c : subviews_)
        if (auto found = c->viewWithTag(tag)) return found;
    return nullptr;
}

bool View::isDescendantOf(const View* ancestor) const {
    // A view counts as its own descendant.
    for (const View* v = this; v; v = v->superview_.lock().get())
        if (v == ancestor) return true;
    return false;
}

Window* View::window() const {
    const View* v = this;
    while (auto p = v->superview_.lock()) v = p.get();
    // A detached tree, whose root is not a Window, has no window.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

// ---- coordinates ----

Point View::convertToWindow(Point p) const {
    const View* v = this;
    while (auto parent = v->superview_.lock()) {
        // Each step up subtracts the view's bounds origin and adds its frame origin; the root adds
        // neither. For example, x 5 in a view at x 10, under a parent at x 0 scrolled to 30 under
        // the root, ends at -15.
        p = {p.x - v->boundsOrigin_.x + v->frame_.x, p.y - v->boundsOrigin_.y + v->frame_.y};
        v = parent.get();
    }
    return p;
}

Point View::convertFromWindow(Point p) const {
    Point origin = convertToWindow({0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

Rect View::frameInWindow() const {
    auto parent = superview();
    // The origin is converted in the parent's coordinates. A view with no parent uses its frame as
    // it is.
    Point o = parent ? parent->convertToWindow(frame_.origin()) : frame_.origin();
    return {o.x, o.y, frame_.width, frame_.height};
}

bool View::pointInside(Point p) const { return bounds().contains(p); }

std::shared_ptr<View> View::hitTest(Point p) {
    // A hidden, nearly transparent (alpha below 0.01) or non-interactive view takes no hits, and
    // neither do its subviews.
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || !pointInside(p)) return nullptr;
    // Children are tried front to back, the last added first, each with the point in its own
    // coordinates. A point no child takes hits this view.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& c = *it;
        Point local{p.x - c->frame_.x + c->boundsOrigin_.x, p.y - c->frame_.y + c->boundsOrigin_.y};
        if (auto hit = c->hitTest(local)) return hit;
    }
    return shared_from_this();
}

// ---- touches: passed up the tree, in the parent's coordinates ----

static Point toParent(const View& v, Point p) {
    Rect f = v.frame();
    Rect b = v.bounds();
    return {p.x - b.x + f.x, p.y - b.y + f.y};
}

void View::touchesBegan(Point p) {
    // By default each touch goes to the parent in the parent's coordinates, so an ancestor that
    // overrides it handles it.
    if (auto s = superview()) s->touchesBegan(toParent(*this, p));
}
void View::touchesMoved(Point p) {
    if (auto s = superview()) s->touchesMoved(toParent(*this, p));
}
void View::touchesEnded(Point p) {
    if (auto s = superview()) s->touchesEnded(toParent(*this, p));
}
void View::touchesCancelled() {
    if (auto s = superview()) s->touchesCancelled();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    // A recognizer belongs to one view: it leaves its old view's list first, so adding it twice
    // never duplicates it.
    if (auto old = g->view()) {
        auto& r = old->recognizers_;
        r.erase(std::remove(r.begin(), r.end(), g), r.end());
    }
    g->view_ = weak_from_this();
    recognizers_.push_back(g);
}

// ---- description ----

bool View::isVisibleInTree() const {
    for (const View* v = this; v; v = v->superview_.lock().get())
        if (v->hidden_ || v->alpha_ <= 0) return false;
    return true;
}

// ---- responder ----

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    Window* w = window();
    if (!w) return false;
    auto current = w->firstResponder();
    if (current.get() == this) return true;
    // A current responder that refuses to resign stays in place, and this view does not take over.
    if (current && !current->resignFirstResponder()) return false;
    w->setFirstResponder(shared_from_this());
    markDisplayChanged();
    return true;
}

bool View::resignFirstResponder() {
    Window* w = window();
    // Clears only if this view is the window's responder, and always returns true.
    if (w && w->firstResponder().get() == this) {
        w->setFirstResponder(nullptr);
        markDisplayChanged();
    }
    return true;
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder().get() == this;
}

bool View::endEditing() {
    Window* w = window();
    if (!w) return true;
    auto fr = w->firstResponder();
    // Only a responder inside this subtree, this view included, is asked to resign, and its answer
    // is returned.
    if (fr && fr->isDescendantOf(this)) return fr->resignFirstResponder();
    return true;
}

// ---- animations ----

void View::noteAnimatedChange(const char* property) {
    // Changes made outside animate() are not recorded.
    if (!tAnimation) return;
    // All changes one animate() call makes to this view share one record, found by serial. The
    // first property becomes its keyPath, and later ones join properties once each.
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [](const AnimationRecord& r) { return r.serial == tAnimation->serial; });
    if (it == animations_.end()) {
        AnimationRecord r;
        r.serial = tAnimation->serial;
        r.delay = tAnimation->delay;
        r.startedAt = monotonicSeconds();
        r.animation.duration = tAnimation->duration;
        r.animation.keyPath = property;
        animations_.push_back(std::move(r));
        // At most kMaxAnimationRecords records are kept, and the oldest is dropped first.
        if (animations_.size() > kMaxAnimationRecords) animations_.erase(animations_.begin());
        it = animations_.end() - 1;
    }
    if (std::find(it->properties.begin(), it->properties.end(), property) == it->properties.end())
        it->properties.push_back(property);
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   double delay) {
    // Negative durations and delays become 0.
    AnimationContext ctx{std::max(0.0, duration), std::max(0.0, delay), gAnimationSerial.fetch_add(1)};
    AnimationContext* outer = tAnimation;
    tAnimation = &ctx;
    try {
        if (changes) changes();
    } catch (...) {
        // Restored on an exception too, so tAnimation never points at the destroyed ctx.
        tAnimation = outer;
        throw;
    }
    tAnimation = outer;
    // Completion always comes later, on the run loop, as on the platform. Without one there is
    // nothing to wait for: a view animation is painted at its end state.
    if (!completion) return;
    // For example, duration 0.3 with delay 0.1 calls completion(true) 0.4 seconds later.
    sys::RunLoop::current().addTimer(sys::seconds(ctx.duration + ctx.delay), [completion = std::move(completion)] {
        if (completion) completion(true);
    });
}

void View::addAnimation(const LayerAnimation& animation, const std::string& key) {
    // A keyed animation replaces the earlier one under the same key, which hears didStop(false).
    // An empty key never replaces.
    if (!key.empty()) removeAnimation(key);
    AnimationRecord r;
    r.key = key;
    r.animation = animation;
    r.properties = {animation.keyPath};
    r.startedAt = monotonicSeconds();
    r.serial = gAnimationSerial.fetch_add(1);
    if (!animation.repeatsForever()) {
        // A count too large for the clock ends when nobody is left to see it.
        double total = std::min(kLongestAnimation, animation.duration * std::max(1.0, animation.repeatCount) *
                                                       (animation.autoreverses ? 2 : 1));
        // The timer holds only a weak view and the serial, so a released view or an already
        // removed record is ignored.
        std::weak_ptr<View> weak = weak_from_this();
        std::uint64_t serial = r.serial;
        r.timer = sys::RunLoop::current().addTimer(sys::seconds(total), [weak, serial] {
            auto self = weak.lock();
            if (!self) return;
            auto& list = self->animations_;
            auto it = std::find_if(list.begin(), list.end(), [&](const AnimationRecord& a) { return a.serial == serial; });
            if (it == list.end()) return;
            it->finished = true;
            // didStop is copied first because erasing destroys the record.
            auto stop = it->animation.didStop;
            if (it->animation.removedOnCompletion) list.erase(it);
            markDisplayChanged();
            if (stop) stop(true);
        });
    }
    // An animation that repeats for ever gets no timer and stays until it is removed.
    animations_.push_back(std::move(r));
    if (animations_.size() > kMaxAnimationRecords) animations_.erase(animations_.begin());
    markDisplayChanged();
}

void View::removeAnimation(const std::string& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const AnimationRecord& a) { return a.key == key; });
    if (it == animations_.end()) return;
    AnimationRecord r = std::move(*it);
    animations_.erase(it);
    if (r.timer) sys::RunLoop::current().cancelTimer(r.timer);
    markDisplayChanged();
    // A finished animation that was kept has already been told, so it is not told again.
    if (!r.finished && r.animation.didStop) r.animation.didStop(false);
}

void View::removeAllAnimations() {
    // Only records with a timer have anything to cancel or tell; the list itself keeps its room.
    std::vector<AnimationRecord> running;
    for (auto& r : animations_)
        if (r.timer) running.push_back(std::move(r));
    animations_.clear();
    // The callbacks run after the list is cleared, so an animation a callback adds is kept.
    for (auto& r : running) {
        sys::RunLoop::current().cancelTimer(r.timer);
        if (!r.finished && r.animation.didStop) r.animation.didStop(false);
    }
    markDisplayChanged();
}

const AnimationRecord* View::animationForKey(const std::string& key) const {
    // Searched newest first, so the latest record under a key wins.
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

// ---- gesture recognizers ----

bool GestureRecognizer::shouldReceiveTouch(View& touched) {
    if (!enabled_) return false;
    // A delegate may veto a touch. Without a delegate, an enabled recognizer always receives it.
    if (auto d = delegate_.lock()) return d->gestureRecognizer_shouldReceiveTouch(*this, touched);
    return true;
}

void GestureRecognizer::fire(Point locationInView) {
    location_ = locationInView;
    // Keeps the recognizer alive while its actions run, even if an action removes it from its
    // view.
    auto keep = shared_from_this();
    auto actions = actions_;  // an action may add or remove actions
    for (auto& a : actions) a(*this);
}

}  // namespace ui

/*
 * Drives a stack of view controllers under a bar. The controller's view holds a clipping content
 * view with the bar above it. Push, pop and setViewControllers change stack_ first. transition()
 * then swaps views inside content_ and sends the appearance callbacks. refreshBar() rebuilds the
 * bar from the top screen's navigation item. Each stacked screen's parent_ points back at this
 * controller until it is released or the controller is destroyed. The bar falls back to the shared
 * appearance for any look it was not given itself.
 */
#include "ui/navigation_controller.h"

#include <algorithm>

#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/text.h"

namespace ui {

namespace {
// The navigation controller's own view: lays its bar and content out when resized.
class NavigationView : public View {
public:
    using View::View;
    // Set by loadView to call layout(), so each layout pass of the view re-lays the bar and the
    // content.
    std::function<void()> onLayout;
    void layoutSubviews() override {
        if (onLayout) onLayout();
    }
};
}  // namespace

// ---- NavigationBar ----

NavigationBar::Appearance& NavigationBar::appearance() {
    // One static instance for all bars; a change reaches a bar the next time its layoutSubviews
    // reads it.
    static Appearance a;
    return a;
}

// ownBackground_ wraps the pointer in an optional, so a bar given a null image still overrides the
// appearance's image.
ImagePtr NavigationBar::backgroundImage() const { return ownBackground_ ? *ownBackground_ : appearance().backgroundImage; }

void NavigationBar::setBackgroundImage(ImagePtr image) {
    ownBackground_ = std::move(image);
    // Laid out at once because layoutSubviews is where the background view takes the image.
    layoutSubviews();
    markDisplayChanged();
}

TitleTextAttributes NavigationBar::titleTextAttributes() const {
    return ownAttributes_ ? *ownAttributes_ : appearance().titleTextAttributes;
}

void NavigationBar::setTitleTextAttributes(TitleTextAttributes a) {
    ownAttributes_ = std::move(a);
    layoutSubviews();
    markDisplayChanged();
}

namespace {
// The bar reads its title above the screen; the label that shows it does not read it again.
class BarTitleLabel : public Label {
public:
    Description describe(const ScreenReading& screen) const override { return {.names = {text()}}; }
};
}  // namespace

Description NavigationBar::describe(const ScreenReading& screen) const {
    std::string title = titleLabel_ ? titleLabel_->text() : std::string();
    std::string back;
    // Only the first name the left item describes itself with becomes the back name.
    if (left_)
        for (const std::string& name : left_->describe(screen).names)
            if (back.empty()) back = name;
    return {.names = {title}, .heading = "== " + title + " ==", .cover = "the navigation bar", .back = back};
}

void NavigationBar::ensureParts() {
    // background_ doubles as the flag that the parts exist; layoutSubviews returns early until
    // show() has created them.
    if (background_) return;
    background_ = std::make_shared<ImageView>();
    titleLabel_ = std::make_shared<BarTitleLabel>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(background_);
    addSubview(titleLabel_);
}

void NavigationBar::show(const std::string& title, ViewPtr titleView, ViewPtr left, ViewPtr right) {
    ensureParts();
    for (auto* old : {&titleView_, &left_, &right_})
        if (*old && (*old)->superview().get() == this) (*old)->removeFromSuperview();
    titleView_ = std::move(titleView);
    left_ = std::move(left);
    right_ = std::move(right);
    titleLabel_->setText(title);
    // The title view and items are added after the label, so they sit above it.
    for (auto& v : {titleView_, left_, right_})
        if (v) addSubview(v);
    layoutSubviews();
}

void NavigationBar::layoutSubviews() {
    if (!background_) return;
    Rect b = bounds();
    background_->setFrame(b);
    background_->setImage(backgroundImage());
    // 5-point margins: a 60-wide left item gives leftEdge 70; on a 320 bar a 40-wide right item
    // gives rightEdge 270.
    double leftEdge = 5, rightEdge = b.width - 5;
    if (left_) {
        Rect f = left_->frame();
        left_->setFrame({5, (b.height - f.height) / 2, f.width, f.height});
        leftEdge = 5 + f.width + 5;
    }
    if (right_) {
        Rect f = right_->frame();
        right_->setFrame({b.width - 5 - f.width, (b.height - f.height) / 2, f.width, f.height});
        rightEdge = b.width - 5 - f.width - 5;
    }
    TitleTextAttributes a = titleTextAttributes();
    titleLabel_->setFont(a.font.value_or(Font::boldSystem(20)));
    titleLabel_->setTextColor(a.textColor.value_or(Color::black()));
    // Without a shadow colour the label keeps whatever shadow it was given before.
    if (a.shadowColor) titleLabel_->setShadow(*a.shadowColor, a.shadowOffset);
    // A title view replaces the label and is centred on its own frame size; the label's fitting
    // below is skipped.
    titleLabel_->setHidden(titleView_ != nullptr);
    if (titleView_) {
        Rect f = titleView_->frame();
        titleView_->setFrame({(b.width - f.width) / 2, (b.height - f.height) / 2, f.width, f.height});
        return;
    }
    Size ts = titleLabel_->sizeThatFits({});
    double avail = std::max(0.0, rightEdge - leftEdge);
    // A title wider than the room between the items is narrowed to that room, which is never
    // negative.
    double w = std::min(ts.width, avail);
    // Centred on the bar, moved aside when an item is in the way.
    double x = std::clamp((b.width - w) / 2, leftEdge, std::max(leftEdge, rightEdge - w));
    titleLabel_->setFrame({x, (b.height - ts.height) / 2, w, ts.height});
}

// ---- NavigationController ----

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    // A null root leaves the stack empty.
    if (root) {
        root->parent_ = this;
        stack_.push_back(std::move(root));
    }
}

NavigationController::~NavigationController() {
    // Only screens still pointing here are cleared, so one already adopted by another parent keeps
    // it.
    for (auto& vc : stack_)
        if (vc->parent_ == this) vc->parent_ = nullptr;
}

void NavigationController::loadView() {
    // Starts at the screen's application frame before any parent lays it out.
    auto v = std::make_shared<NavigationView>(Screen::main().applicationFrame());
    v->setBackgroundColor(Color::white());
    bar_ = std::make_shared<NavigationBar>(Rect{0, 0, v->frame().width, NavigationBar::kHeight});
    bar_->setBackgroundColor(Color::rgb255(247, 247, 247));
    content_ = std::make_shared<View>();
    content_->setClipsToBounds(true);
    // content_ goes in before bar_, so the bar draws above the content.
    v->addSubview(content_);
    v->addSubview(bar_);
    setView(v);
    // Weak capture, so the view's callback does not hold the controller that holds the view.
    auto weak = weakSelf(this);
    v->onLayout = [weak] {
        if (auto self = weak.lock()) self->layout();
    };
    layout();
    refreshBar();
}

NavigationBarPtr NavigationController::navigationBar() {
    // Called for its effect of loading the view; loadView is what creates bar_.
    view();
    return bar_;
}

ViewPtr NavigationController::contentView() {
    view();
    return content_;
}

void NavigationController::layout() {
    if (!bar_) return;
    Rect b = view()->bounds();
    // Bar shown: content starts at y 44 with height b.height - 44, never below 0. Bar hidden:
    // content starts at 0 and takes the full height.
    double top = barHidden_ ? 0 : NavigationBar::kHeight;
    bar_->setFrame({0, 0, b.width, NavigationBar::kHeight});
    bar_->setHidden(barHidden_);
    content_->setFrame({0, top, b.width, std::max(0.0, b.height - top)});
    // Only a top view already inside content_ is resized, so a view not yet put in place keeps its
    // frame.
    if (auto t = topViewController(); t && t->isViewLoaded() && t->view()->superview() == content_)
        t->view()->setFrame(content_->bounds());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    // The same value does nothing. Before the view loads only the flag changes, and loadView's own
    // layout applies it.
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (isViewLoaded()) layout();
    markDisplayChanged();
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& vc) { vc->parent_ = this; }

void NavigationController::release(const std::shared_ptr<ViewController>& vc) {
    if (vc->parent_ == this) vc->parent_ = nullptr;
}

void NavigationController::forwardAppearance(bool begin, bool appearing, bool animated) {
    auto top = topViewController();
    if (!top) return;
    if (begin) {
        if (appearing) {
            // Loads this controller's view first so content_ exists before the top view goes into
            // it.
            view();
            auto v = top->view();
            // Building that view may have pushed a screen above it (a root that opens another
            // screen as its views are built); the push has put its own view in place.
            if (top != topViewController()) return;
            if (v->superview() != content_) {
                // Any other view in content_ is removed first. The list is copied because each
                // removal changes content_'s subviews.
                for (auto& s : std::vector<ViewPtr>(content_->subviews())) s->removeFromSuperview();
                v->setFrame(content_->bounds());
                content_->addSubview(v);
            }
            refreshBar();
        }
        top->beginAppearanceTransition(appearing, animated);
    } else {
        top->endAppearanceTransition();
    }
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated, const char* kind) {
    if (!isVisible() || !isViewLoaded()) {
        // Not on screen: the top screen's view is put in place when this controller appears.
        if (from && from->isViewLoaded() && content_ && from->view()->superview() == content_)
            from->view()->removeFromSuperview();
        refreshBar();
        return;
    }
    view();
    auto v = to->view();  // loaded first, as on the platform
    if (to != topViewController()) {
        // Loading that view pushed a screen above it (a screen that opens another as its views
        // are built), and that push has put its own view in place: `from` only goes.
        if (!from || from == topViewController()) return;
        // `from` gets its full disappear pair, but `to` hears nothing here; the later push sent
        // its own callbacks.
        from->beginAppearanceTransition(false, animated);
        if (from->isViewLoaded() && from->view()->superview() == content_) from->view()->removeFromSuperview();
        // Animated, didDisappear waits the transition time on the run loop.
        if (animated)
            sys::RunLoop::current().addTimer(sys::seconds(kTransitionDuration), [from] { from->endAppearanceTransition(); });
        else
            from->endAppearanceTransition();
        return;
    }
    if (from) from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
    v->setFrame(content_->bounds());
    content_->addSubview(v);
    // `from`'s view leaves only after `to`'s is in, and never when both are the same screen.
    if (from && from != to && from->isViewLoaded() && from->view()->superview() == content_)
        from->view()->removeFromSuperview();
    refreshBar();
    // Holds both screens by shared_ptr, so they stay alive until a delayed call fires.
    auto finish = [from, to] {
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
    };
    if (animated) {
        LayerAnimation t;
        t.kind = LayerAnimation::Kind::Transition;
        // "push" or "pop" becomes the layer transition type.
        t.transitionType = kind;
        t.duration = kTransitionDuration;
        content_->addAnimation(t, "transition");
        sys::RunLoop::current().addTimer(sys::seconds(kTransitionDuration), finish);
    } else {
        finish();
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    // Null, already-stacked or self pushes are ignored.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end() || vc.get() == this) return;
    auto from = topViewController();
    adopt(vc);
    stack_.push_back(vc);
    transition(from, vc, animated, "push");
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root is never popped: with fewer than two screens nothing happens and null comes back.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    transition(popped, stack_.back(), animated, "pop");
    // Released after transition, so the popped screen keeps this parent through its disappear
    // callbacks.
    release(popped);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    // A screen not in the stack, or already on top, pops nothing.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    auto from = stack_.back();
    // Example: with A B C D, popping to B returns C and D in stack order, and the transition goes
    // from D to B.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    transition(from, vc, animated, "pop");
    for (auto& p : popped) release(p);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list, bool animated) {
    auto from = topViewController();
    for (auto& old : stack_)
        if (std::find(list.begin(), list.end(), old) == list.end()) release(old);
    stack_.clear();
    for (auto& vc : list)
        if (vc && vc.get() != this && std::find(stack_.begin(), stack_.end(), vc) == stack_.end()) {
            adopt(vc);
            stack_.push_back(vc);
        }
    auto to = topViewController();
    // The same top as before means no view swap, only a bar refresh.
    if (to && to != from)
        transition(from, to, animated, "push");
    else
        refreshBar();
}

void NavigationController::navigationItemChanged(ViewController& vc) {
    if (topViewController().get() == &vc) refreshBar();
}

void NavigationController::refreshBar() {
    if (!bar_) return;
    auto top = topViewController();
    std::string title;
    ViewPtr titleView, left, right;
    if (top) {
        auto& item = top->navigationItem();
        // An empty item title falls back to the controller's own title.
        title = item.title().empty() ? top->title() : item.title();
        titleView = item.titleView();
        if (item.leftBarButtonItem()) {
            left = item.leftBarButtonItem()->view();
        } else if (stack_.size() > 1 && !item.hidesBackButton()) {
            if (backItemFor_ != top.get() || !backItem_) {
                auto& prev = stack_[stack_.size() - 2];
                std::string t = prev->navigationItem().backButtonTitle();
                if (t.empty()) t = prev->navigationItem().title();
                // The title falls back from the previous screen's back title to its item title,
                // then to a fixed default.
                if (t.empty()) t = "返回";
                auto weak = weakSelf(this);
                backItem_ = BarButtonItem::withTitle(t, [weak] {
                    // A tap pops through popViewController(true); the weak capture keeps the
                    // button from holding its controller.
                    if (auto self = weak.lock()) self->popViewController(true);
                });
                backItemFor_ = top.get();
            }
            left = backItem_->view();
        }
        if (item.rightBarButtonItem()) right = item.rightBarButtonItem()->view();
    }
    bar_->show(title, titleView, left, right);
}

}  // namespace ui

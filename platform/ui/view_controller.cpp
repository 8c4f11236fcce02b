/*
 * Keeps view controllers' navigation items, lazily loaded views, appearance states and modal
 * presentations in step. Each controller adds itself to a process-wide list when built and leaves
 * it when destroyed, so a memory warning can reach every live one. view() loads the view once, on
 * first ask. The two appearance-transition calls move a controller through Appearing then
 * Appeared, or Disappearing then Disappeared. Presenting and dismissing begin the transitions of
 * the covering and the covered screen together and end them after 0.4 s on the current run loop,
 * or at once when not animated.
 */
#include "ui/view_controller.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "sys/device.h"
#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/navigation_controller.h"
#include "ui/window.h"

namespace ui {

// ---- NavigationItem ----

void NavigationItem::changed() {
    // Only an item with an owner that has a parent tells that parent; the display is marked
    // changed either way.
    if (owner_ && owner_->parent_) owner_->parent_->navigationItemChanged(*owner_);
    markDisplayChanged();
}
void NavigationItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void NavigationItem::setTitleView(ViewPtr v) {
    titleView_ = std::move(v);
    changed();
}
// The animated flag is ignored: the item changes at once.
void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool) {
    left_ = std::move(item);
    changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool) {
    right_ = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool h) {
    hidesBack_ = h;
    changed();
}

// ---- ViewController ----

namespace {
// Every controller alive, in the order they were made: who hears a memory warning.
struct Living {
    std::mutex mutex;
    std::vector<ViewController*> list;
};
Living& living() {
    static Living* l = new Living;  // outlives controllers held by other statics
    return *l;
}
}  // namespace

ViewController::ViewController() {
    item_.owner_ = this;
    auto& l = living();
    std::lock_guard lock(l.mutex);
    // A raw pointer; the destructor takes it out again, so the list holds only live controllers.
    l.list.push_back(this);
}

ViewController::~ViewController() {
    // Clears the presented controller's back link, which would otherwise point at this destroyed
    // controller.
    if (presented_) presented_->presenting_ = nullptr;
    auto& l = living();
    std::lock_guard lock(l.mutex);
    l.list.erase(std::remove(l.list.begin(), l.list.end(), this), l.list.end());
}

// Memory warnings unload views only below system version 6; from 6 on they leave views alone.
bool ViewController::systemUnloadsViews() { return sys::Device::systemVersionNumber() < 6; }

void ViewController::didReceiveMemoryWarning() {
    // Only a loaded view outside any window is dropped; the next view() loads it again and runs
    // viewDidLoad anew.
    if (!view_ || view_->window() || !systemUnloadsViews()) return;
    auto dropped = std::move(view_);
    dropped->removeFromSuperview();
    viewDidUnload();
}

void ViewController::sendMemoryWarningToAll() {
    // Taken first: a screen that lets its view go may take other screens with it.
    std::vector<std::weak_ptr<ViewController>> all;
    {
        auto& l = living();
        std::lock_guard lock(l.mutex);
        // Handlers run after the lock is released, so a controller made or destroyed during one
        // can change the list. A controller not owned by a shared_ptr gives an empty weak pointer
        // and is skipped.
        for (auto* vc : l.list) all.push_back(vc->weak_from_this());
    }
    for (auto& weak : all)
        if (auto vc = weak.lock()) vc->didReceiveMemoryWarning();
}

ViewPtr ViewController::view() {
    // loading_ keeps a view() call made from inside loadView from recursing; that call returns
    // whatever view_ holds so far.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // A loadView override that sets no view falls back to a plain view filling the application
        // frame.
        if (!view_) view_ = std::make_shared<View>(Screen::main().applicationFrame());
        loading_ = false;
        // viewDidLoad runs after loading_ is cleared, so it may call view() and get the loaded
        // view.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr v) { view_ = std::move(v); }

void ViewController::loadView() { view_ = std::make_shared<View>(Screen::main().applicationFrame()); }

void ViewController::setTitle(std::string t) {
    // Copied, not moved: the item needs its own copy.
    title_ = t;
    item_.setTitle(std::move(t));
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Walks parent links outward; the nearest NavigationController ancestor wins, null when there
    // is none.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return std::static_pointer_cast<NavigationController>(nav->weak_from_this().lock());
    return nullptr;
}

ViewController::KeepAlive ViewController::keepAlive() { return KeepAlive(shared_from_this()); }

// The screen counts as on a stack while some ancestor is a navigation controller.
bool ViewController::KeepAlive::stillOnStack() const { return screen_->navigationController() != nullptr; }

std::shared_ptr<ViewController> ViewController::parentViewController() const {
    return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    return presenting_ ? presenting_->weak_from_this().lock() : nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // Beginning the same direction twice does nothing, so the will-hooks fire once; appearing
        // also loads the view first.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        view();
        appearance_ = Appearance::Appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    forwardAppearance(true, appearing, animated);
}

void ViewController::endAppearanceTransition() {
    // An end with no matching begin, or a second end, does nothing.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(transitionAnimated_);
        forwardAppearance(false, true, transitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(transitionAnimated_);
        forwardAppearance(false, false, transitionAnimated_);
    }
}

std::string ViewController::className() const {
    // Demangled through the C++ ABI; "app::SettingsController" gives "SettingsController". When
    // demangling fails the raw mangled name is used.
    const char* raw = typeid(*this).name();
    int status = 0;
    char* d = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : raw;
    std::free(d);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The screen that a full-screen presentation covers: the presenter's outermost container when
// that is itself presented, otherwise the window's root.
static std::shared_ptr<ViewController> coveredBy(ViewController* presenter, Window* w) {
    ViewController* host = presenter;
    while (auto p = host->parentViewController()) host = p.get();
    // A presented host is the one its presenter holds.
    if (auto by = host->presentingViewController()) return by->presentedViewController();
    return w ? w->rootViewController() : nullptr;
}

static constexpr double kPresentDuration = 0.4;

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    // Refuses null, a second presentation from this presenter, a controller already presented
    // elsewhere, and itself.
    if (!vc || presented_ || vc->presenting_ || vc.get() == this) return;
    Window* w = view_ ? view_->window() : nullptr;
    auto keyWindow = Application::shared().keyWindow();
    // Falls back to the key window when this view is not loaded or not in a window; with neither,
    // nothing happens.
    if (!w) w = keyWindow.get();
    if (!w) return;
    auto covered = coveredBy(this, w);
    presented_ = vc;
    vc->presenting_ = this;
    auto v = vc->view();
    v->setFrame(Screen::main().applicationFrame());
    if (covered) covered->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    // Added straight to the window, above all it holds.
    w->addSubview(v);
    // The shared pointers keep both controllers alive until the timer fires, even if dismissed
    // meanwhile.
    auto finish = [covered, vc, completion = std::move(completion)] {
        if (covered) covered->endAppearanceTransition();
        vc->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        LayerAnimation t;
        t.kind = LayerAnimation::Kind::Transition;
        t.transitionType = "present";
        t.duration = kPresentDuration;
        v->addAnimation(t, "presentation");
        // The appearance ends only when the timer fires, 0.4 s on.
        sys::RunLoop::current().addTimer(sys::seconds(kPresentDuration), finish);
    } else {
        finish();
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        // Called on the presented controller, the call goes to its presenter, which dismisses it.
        if (auto p = presentingViewController()) p->dismissViewController(animated, std::move(completion));
        return;
    }
    auto vc = presented_;
    // A presentation stacked on top is dismissed first, without animation.
    if (vc->presented_) vc->dismissViewController(false);
    // Read before the view leaves the window; with no window, no covered screen gets appearance
    // calls.
    Window* w = vc->view_ ? vc->view_->window() : nullptr;
    presented_.reset();
    vc->presenting_ = nullptr;
    // Work out what lies below once this presentation is gone.
    auto covered = w ? coveredBy(this, w) : nullptr;
    vc->beginAppearanceTransition(false, animated);
    if (covered) covered->beginAppearanceTransition(true, animated);
    // The view comes off at once even when animated; only the appearance calls wait for the timer.
    if (vc->view_) vc->view_->removeFromSuperview();
    auto finish = [covered, vc, completion = std::move(completion)] {
        vc->endAppearanceTransition();
        if (covered) covered->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated)
        sys::RunLoop::current().addTimer(sys::seconds(kPresentDuration), finish);
    else
        finish();
}

}  // namespace ui

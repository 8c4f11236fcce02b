/*
 * Provides the top-level window and its status bar. The window creates three layers lazily on
 * first use: the status bar, a hidden full-size alert layer and the keyboard. subviewsChanged()
 * keeps them above whatever the application adds. The keyboard serves the first responder only
 * when that responder implements KeyboardInput and no rising panel is shown in this window.
 * Swapping the root view controller sends appearance transitions only once the window has been
 * made visible. The status bar paints a clock, the bundle's display name and a battery glyph, and
 * shows Application's network activity flag through an indicator.
 */
#include "ui/window.h"

#include <algorithm>
#include <ctime>

#include "sys/bundle.h"
#include "sys/clock.h"
#include "ui/paint_context.h"

#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/rising_panel.h"
#include "ui/screen.h"
#include "ui/view_controller.h"

namespace ui {

// The status bar lets touches pass through to the views beneath it.
StatusBar::StatusBar(Rect frame) : View(frame) {
    setBackgroundColor(Color::black());
    setUserInteractionEnabled(false);
}

// The indicator is created on the first call. Each call reapplies Application's hidden and
// activity flags.
void StatusBar::update() {
    if (!indicator_) {
        indicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::White);
        indicator_->setFrame({4, 2, 16, 16});
        addSubview(indicator_);
    }
    auto& app = Application::shared();
    setHidden(app.isStatusBarHidden());
    if (app.isNetworkActivityIndicatorVisible())
        indicator_->startAnimating();
    else
        indicator_->stopAnimating();
}

void StatusBar::paint(PaintContext& p) const {
    const double width = frame().width, height = frame().height;
    std::time_t t = std::time_t(sys::Clock::current().unixTime());
    std::tm local{};
    // "%H:%M" yields five characters plus the terminator, which fits the 8-byte buffer.
    localtime_r(&t, &local);
    char clock[8];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    p.drawText(clock, Font::boldSystem(12), Color::white(), {0, 0, width, height}, TextAlignment::Center, 1,
               LineBreakMode::Clip);
    p.drawText(sys::Bundle::main().displayName(), Font::system(12), Color::white(), {24, 0, 100, height}, TextAlignment::Left, 1,
               LineBreakMode::Clip);
    // The battery sits 30 points from the right edge and is centred vertically: a 20-high bar
    // gives y = 5.5. The half-point offset places the 1-point outline on whole pixels.
    const double x = width - 30, y = (height - 9) / 2;
    p.strokeRect({x + 0.5, y + 0.5, 22, 9}, 0, Color::white(), 1);
    p.fillRect({x + 23, y + 3, 2, 4}, Color::white());
    p.fillRect({x + 2, y + 2, 19, 6}, Color::white());
}

Window::Window(Rect frame) : View(frame) {}

Window::~Window() = default;

void Window::ensureLayers() {
    // alertLayer_ marks that the layers exist, so repeated calls do nothing.
    if (alertLayer_) return;
    Rect b = bounds();
    statusBar_ = std::make_shared<StatusBar>(Rect{0, 0, b.width, Screen::kStatusBarHeight});
    alertLayer_ = std::make_shared<View>(Rect{0, 0, b.width, b.height});
    alertLayer_->setHidden(true);
    keyboard_ = std::make_shared<KeyboardView>();
    addSubview(statusBar_);
    addSubview(alertLayer_);
    addSubview(keyboard_);
    statusBar_->update();
}

std::shared_ptr<View> Window::alertLayer() {
    ensureLayers();
    return alertLayer_;
}

std::shared_ptr<StatusBar> Window::statusBar() {
    ensureLayers();
    return statusBar_;
}

std::shared_ptr<KeyboardView> Window::keyboard() {
    ensureLayers();
    return keyboard_;
}

void Window::refreshKeyboard() {
    if (!keyboard_) return;
    auto input = firstResponder();
    // Only a KeyboardInput responder gets the keyboard, and any shown rising panel in this window
    // removes it.
    if (input && !dynamic_cast<KeyboardInput*>(input.get())) input = nullptr;
    // A panel rises over the keyboard (its pickers would be under it otherwise).
    for (auto& panel : RisingPanel::shownPanels())
        if (panel->window() == this) input = nullptr;
    const double height = keyboardAllowance();
    keyboard_->setFrame({0, bounds().height - height, bounds().width, height});
    keyboard_->setInput(input);
    bool overAlerts = input && input->isDescendantOf(alertLayer_.get());
    // The layers are reordered only when the keyboard's side of the alert layer changes.
    if (overAlerts != keyboardOverAlerts_) {
        keyboardOverAlerts_ = overAlerts;
        subviewsChanged();
        markDisplayChanged();
    }
}

void Window::subviewsChanged() {
    // The reordering_ flag stops this from running while a reorder is already in progress.
    if (!alertLayer_ || reordering_) return;
    // The status bar and the alert layer stay on top of whatever the application adds.
    auto& subs = subviews_;
    auto keepOnTop = [&](const ViewPtr& v) {
        auto it = std::find(subs.begin(), subs.end(), v);
        if (it == subs.end()) return;
        subs.erase(it);
        subs.push_back(v);
    };
    keepOnTop(statusBar_);
    // The status bar ends up under both layers. The keyboard goes above the alert layer only while
    // it serves an input inside that layer; otherwise alerts cover it.
    if (keyboardOverAlerts_) {
        keepOnTop(alertLayer_);
        keepOnTop(keyboard_);
    } else {
        keepOnTop(keyboard_);
        keepOnTop(alertLayer_);
    }
}

std::shared_ptr<View> Window::firstResponder() const {
    auto v = firstResponder_.lock();
    // A responder that has moved to another window counts as none.
    if (v && v->window() != this) return nullptr;
    return v;
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& vc) {
    if (vc == root_) return;
    ensureLayers();
    auto old = root_;
    ViewPtr v = vc ? vc->view() : nullptr;
    if (v) v->setFrame(Screen::main().applicationFrame());
    if (visible_) {
        if (old) old->beginAppearanceTransition(false, false);
        if (vc) vc->beginAppearanceTransition(true, false);
    }
    // The old view is removed only if it is still this window's child.
    if (old && old->isViewLoaded() && old->view()->superview().get() == this) old->view()->removeFromSuperview();
    root_ = vc;
    if (v) addSubview(v);
    // Appearance calls are bracketed only while the window is visible; makeKeyAndVisible() sends
    // the root's first appearance.
    if (visible_) {
        if (old) old->endAppearanceTransition();
        if (vc) vc->endAppearanceTransition();
    }
    markDisplayChanged();
}

void Window::makeKeyAndVisible() {
    ensureLayers();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().setKeyWindow(self);
    setHidden(false);
    statusBar_->update();
    // The appearance transition is sent only on the first call.
    if (!visible_) {
        visible_ = true;
        if (root_) {
            root_->beginAppearanceTransition(true, false);
            root_->endAppearanceTransition();
        }
    }
    AlertView::keyWindowChanged();
    markDisplayChanged();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::statusBarChanged() {
    ensureLayers();
    statusBar_->update();
    // The root view's frame is re-read from applicationFrame() after the status bar changes, but
    // only while that view is still this window's child.
    if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this)
        root_->view()->setFrame(Screen::main().applicationFrame());
}

}  // namespace ui

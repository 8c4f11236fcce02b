/*
 * Hosts the DianJoy offer wall as a pushed screen of its own. openOn hides the navigation bar and
 * bottom view, pushes a new instance and begins the "doTask" event. viewDidLoad then registers the
 * screen as the client's wall delegate, starts the client, and builds the landing-page view, which
 * addAdWall sizes and fades in. When the client reports the wall hidden, dianJoyWallHidden undoes
 * openOn's steps once, guarded by _closed, and ends the same event.
 */
#include "code/ads/dianJoy/DianJoyViewController.h"

#include "AppDelegate.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/AppUtility.h"
#include "services/analytics.h"

std::shared_ptr<DianJoyViewController> DianJoyViewController::openOn(
    const std::shared_ptr<ui::NavigationController>& nav) {
    // With no navigation controller nothing is hidden, pushed or tracked, and the caller gets
    // null.
    if (!nav) return nullptr;
    nav->setNavigationBarHidden(true);
    auto screen = std::make_shared<DianJoyViewController>();
    nav->pushViewController(screen, false);
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
    // Ended in dianJoyWallHidden under the same event name and label.
    services::Analytics::shared().beginEvent(kTaskEvent, kTaskLabel);
    return screen;
}

DianJoyViewController::~DianJoyViewController() { _landingPageView.reset(); }

void DianJoyViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // The client gets this screen as a weak reference, both as wall delegate and as the view's
    // delegate.
    auto self = weakSelf(this);
    services::DianJoyClient::setWallDelegate(self);
    // The delegate is set before the client starts and before the wall view is made.
    services::DianJoyClient::start();
    _landingPageView = std::make_shared<services::DianJoyWallView>(ui::Rect{}, self);
    // The same value for red, green and blue with full alpha gives a near-white grey behind the
    // loading text.
    const double grey = 0.988;
    _landingPageView->setLoadingBackgroundColor({grey, grey, grey, 1});
    _landingPageView->setLoadingTextColor(ui::Color::black());
    _landingPageView->setLoadingText("正在载入中⋯⋯");
    _landingPageView->setLoadingIndicatorStyle(ui::ActivityIndicatorStyle::Gray);
    _landingPageView->setAlpha(1.0);
    // Loading starts here, before addAdWall gives the view a frame or adds it to the screen.
    _landingPageView->startFromBlankPage();
    addAdWall();
}

void DianJoyViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Set again on each appearance, so the shared client's delegate is this screen whenever it is
    // shown, even if another delegate was set meanwhile.
    services::DianJoyClient::setWallDelegate(weakSelf(this));
}

void DianJoyViewController::addFade() {
    ui::LayerAnimation fade;
    fade.kind = ui::LayerAnimation::Kind::Transition;
    fade.transitionType = "fade";
    fade.duration = kFadeSeconds;
    fade.timing = "default";
    fade.fillMode = "forwards";
    view()->addAnimation(fade, "animation");
}

void DianJoyViewController::addAdWall() {
    // Worked example: a phone with h = 568 gives {0, 0, 320, 548}; a non-phone 768 × 1024 screen
    // gives {0, 0, 768, 1004}.
    const double w = AppUtility::screenWidth(), h = AppUtility::screenHeight();
    // The application stays upright, so away from a phone the status bar is always portrait.
    ui::Rect frame = AppUtility::isPhone() ? ui::Rect{0, 0, 320, h - 20} : ui::Rect{0, 0, w, h - 20};
    _landingPageView->setFrame(frame);
    view()->addSubview(_landingPageView);
    addFade();
}

// The current account's id text, the same value the other channels send.
std::string DianJoyViewController::dianJoyUserId() { return AccountController::currentUserIdText(); }

void DianJoyViewController::dianJoyWallHidden() {
    // The client may report more than once; the screen closes once.
    if (_closed) return;
    // Set before the steps below, so a report arriving while they run returns at once.
    _closed = true;
    // The local strong reference keeps this object alive through the pop below, which can drop the
    // navigation stack's hold on it.
    auto keep = keepAlive();
    addFade();
    if (_landingPageView) _landingPageView->removeFromSuperview();
    if (auto nav = navigationController()) {
        // Gives back the bar that openOn hid, without animation.
        nav->setNavigationBarHidden(false, false);
        nav->popViewController(false);
    }
    if (auto app = AppDelegate::shared()) app->showBottomView();
    services::Analytics::shared().endEvent(kTaskEvent, kTaskLabel);
}

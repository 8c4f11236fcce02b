/*
 * Holds the single application object and passes state changes, remote-notification events and
 * memory warnings on to its delegate. Most fields are plain members used on the main thread; the
 * network-activity flag and the list of opened addresses sit behind mutex_, and the status bar
 * redraw that follows a flag change is posted to the main thread. reset() puts every field back to
 * its initial value, after cancelling the pointer and dismissing every alert.
 */
#include "ui/application.h"

#include "sys/notification_center.h"
#include "sys/runloop.h"
#include "ui/alert_view.h"
#include "ui/input.h"
#include "ui/view_controller.h"
#include "ui/window.h"

namespace ui {

Application& Application::shared() {
    // The screens the application holds leave the notification centre as they go, at exit too:
    // the centre is made before the application, so it is torn down after it.
    sys::NotificationCenter::defaultCenter();
    static Application app;
    return app;
}

void Application::setStatusBarHidden(bool hidden, bool animated) {
    // An unchanged value returns at once, so repeated calls cause no status bar redraw.
    if (hidden == statusBarHidden_) return;
    statusBarHidden_ = hidden;
    if (auto w = keyWindow()) w->statusBarChanged();
    markDisplayChanged();
}

bool Application::isNetworkActivityIndicatorVisible() const {
    std::lock_guard lock(mutex_);
    return networkIndicator_;
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    {
        std::lock_guard lock(mutex_);
        // The check and the set happen under one lock, so of two threads setting the same value
        // only one goes on to post a redraw.
        if (networkIndicator_ == visible) return;
        networkIndicator_ = visible;
    }
    // The status bar view changes on the main thread only.
    sys::runOnMain([] {
        if (auto w = Application::shared().keyWindow()) w->statusBarChanged();
    });
    markDisplayChanged();
}

bool Application::canOpenURL(const std::string& url) const {
    // An address needs a non-empty part before its first colon: "mailto:x" passes, ":x" fails
    // (colon at 0), and "x" fails (no colon).
    auto colon = url.find(':');
    return colon != std::string::npos && colon > 0;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) return false;
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return true;
}

std::vector<std::string> Application::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void Application::registerForRemoteNotificationTypes(unsigned types) {
    notificationTypes_ = types;
    // The token callback runs later on the main run loop, never inside this call. It looks up the
    // delegate when it runs, so a delegate set after registering still hears it.
    sys::RunLoop::main().post([] {
        auto& app = Application::shared();
        if (auto d = app.delegate()) d->application_didRegisterForRemoteNotificationsWithDeviceToken(app, "00000000");
    });
}

void Application::deliverRemoteNotification(const nlohmann::ordered_json& userInfo) {
    // The local copy keeps the delegate alive if the callback replaces it.
    if (auto d = delegate_) d->application_didReceiveRemoteNotification(*this, userInfo);
}

void Application::failRemoteRegistration(const std::string& error) {
    if (auto d = delegate_) d->application_didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::enterBackground() {
    // From Active the application passes through Inactive and hears "will resign active" first.
    // From Inactive it only hears "did enter background". Already in the background, nothing
    // happens.
    if (state_ == State::Background) return;
    auto d = delegate_;
    if (state_ == State::Active) {
        state_ = State::Inactive;
        if (d) d->applicationWillResignActive(*this);
    }
    state_ = State::Background;
    if (d) d->applicationDidEnterBackground(*this);
}

void Application::enterForeground() {
    // Only a backgrounded application comes forward, through Inactive, to Active.
    if (state_ != State::Background) return;
    auto d = delegate_;
    state_ = State::Inactive;
    if (d) d->applicationWillEnterForeground(*this);
    state_ = State::Active;
    if (d) d->applicationDidBecomeActive(*this);
}

void Application::becomeActive() {
    // Unlike the other transitions there is no guard, so an application already active hears "did
    // become active" again.
    state_ = State::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive(*this);
}

void Application::terminate() {
    if (auto d = delegate_) d->applicationWillTerminate(*this);
}

void Application::receiveMemoryWarning() {
    if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
    ViewController::sendMemoryWarningToAll();
}

void Application::reset() {
    // The pointer is cancelled and the alerts closed before the key window and delegate are
    // dropped.
    Input::cancelPointer();
    AlertView::dismissAll();
    keyWindow_.reset();
    delegate_.reset();
    statusBarHidden_ = false;
    {
        std::lock_guard lock(mutex_);
        networkIndicator_ = false;
        opened_.clear();
    }
    notificationTypes_ = 0;
    badge_ = 0;
    state_ = State::Active;
    Screen::main().reset();
}

}  // namespace ui

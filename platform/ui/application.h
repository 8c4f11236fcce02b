#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/screen.h"

namespace ui {

class Application;
class Window;

// The application delegate's hooks; every one is optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual void application_didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& token) {}
    virtual void application_didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& error) {}
    virtual void application_didReceiveRemoteNotification(Application&, const nlohmann::ordered_json& userInfo) {}
    virtual bool application_handleOpenURL(Application&, const std::string& url) { return false; }
};

// Remote-notification kinds, as a bit set.
enum RemoteNotificationType : unsigned { NotificationBadge = 1, NotificationSound = 2, NotificationAlert = 4 };

// The running application: key window, status bar, network activity indicator, opening addresses,
// remote-notification registration and the state callbacks. Used on the main thread; the
// network-activity flag may be set from any thread.
class Application {
public:
    static Application& shared();

    enum class State { Active, Inactive, Background };

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);

    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);

    // Hands the address to the system; the stand-in records it (tests read the list).
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    std::vector<std::string> openedURLs() const;

    // Remote notifications: registration records the kinds and reports a device token to the
    // delegate on the run loop; deliver...() stand for the system's callbacks.
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned registeredNotificationTypes() const { return notificationTypes_; }
    void deliverRemoteNotification(const nlohmann::ordered_json& userInfo);
    void failRemoteRegistration(const std::string& error);
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }

    // State changes as the system makes them, with the delegate's callbacks in the platform order.
    State state() const { return state_; }
    void enterBackground();   // will resign active, then did enter background
    void enterForeground();   // will enter foreground, then did become active
    void becomeActive();      // did become active (after launch)
    void terminate();         // will terminate
    // The system is short of memory: the delegate hears it, then every view controller
    // (didReceiveMemoryWarning; on systems below 6 the screens not on screen unload their views).
    void receiveMemoryWarning();

    // Back to a fresh application (tests): no windows, no alerts, no records, status bar shown.
    void reset();

private:
    friend class Window;
    Application() = default;
    void setKeyWindow(const std::shared_ptr<Window>& w) { keyWindow_ = w; }

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::weak_ptr<Window> keyWindow_;
    bool statusBarHidden_ = false;
    mutable std::mutex mutex_;
    bool networkIndicator_ = false;
    std::vector<std::string> opened_;
    unsigned notificationTypes_ = 0;
    int badge_ = 0;
    State state_ = State::Active;
};

}  // namespace ui

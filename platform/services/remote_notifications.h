#pragma once
// Remote notifications: the application registers for kinds (badge, sound, alert); the platform
// reports the registration's outcome and delivers notifications to the handlers the application
// delegate installs. Nothing arrives from outside on its own: a test or the console completes the
// registration and delivers notifications. Handlers run on the main thread.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace services {

enum RemoteNotificationType : unsigned {
    kRemoteNotificationNone = 0,
    kRemoteNotificationBadge = 1 << 0,
    kRemoteNotificationSound = 1 << 1,
    kRemoteNotificationAlert = 1 << 2,
};

struct RemoteNotificationHandlers {
    std::function<void(const std::string& deviceToken)> didRegister;
    std::function<void(const std::string& error)> didFailToRegister;
    std::function<void(const nlohmann::ordered_json& userInfo)> didReceive;
};

class RemoteNotifications {
public:
    static RemoteNotifications& shared();

    void setHandlers(RemoteNotificationHandlers handlers);
    void registerForRemoteNotifications(unsigned types);

    // What the application asked for (nothing before it registered) and how many times.
    std::optional<unsigned> registeredTypes() const;
    int registrationCount() const;

    // Test / console side: report the registration's outcome, deliver a notification. Each runs the
    // handler on the main thread (at once when called there). False when nothing was registered
    // (a notification is then dropped, as the platform would not deliver it).
    bool completeRegistration(const std::string& deviceToken);
    bool failRegistration(const std::string& error);
    bool deliver(const nlohmann::ordered_json& userInfo);

    void resetForTests();

private:
    RemoteNotifications() = default;
    RemoteNotificationHandlers handlers() const;

    mutable std::mutex mutex_;
    RemoteNotificationHandlers handlers_;
    std::optional<unsigned> types_;
    int count_ = 0;
};

}  // namespace services

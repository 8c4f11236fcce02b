/*
 * Holds one process-wide registration state behind a mutex: the handlers, the requested kinds and
 * a count of registrations. The outcome and delivery calls read that state under the lock, then
 * pass a copy of the chosen handler to the main run loop, so the handler runs without the mutex
 * held.
 */
#include "services/remote_notifications.h"

#include "sys/runloop.h"

namespace services {

RemoteNotifications& RemoteNotifications::shared() {
    static RemoteNotifications instance;
    return instance;
}

void RemoteNotifications::setHandlers(RemoteNotificationHandlers h) {
    std::lock_guard lock(mutex_);
    handlers_ = std::move(h);
}

RemoteNotificationHandlers RemoteNotifications::handlers() const {
    std::lock_guard lock(mutex_);
    return handlers_;
}

// Registering again overwrites the kinds and increments the count, so registeredTypes reports only
// the latest request. Registering with 0 still counts: the optional then holds 0, and the calls
// below return true.
void RemoteNotifications::registerForRemoteNotifications(unsigned types) {
    std::lock_guard lock(mutex_);
    types_ = types;
    ++count_;
}

std::optional<unsigned> RemoteNotifications::registeredTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

int RemoteNotifications::registrationCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

// registeredTypes and handlers each take and release the lock, so it is free when runOnMain runs
// the handler at once on the main thread; a handler that calls back into this object would
// otherwise block on the non-recursive mutex. The result is true even when no handler is
// installed.
bool RemoteNotifications::completeRegistration(const std::string& token) {
    if (!registeredTypes()) return false;
    if (auto h = handlers().didRegister) sys::runOnMain([h, token] { h(token); });
    return true;
}

bool RemoteNotifications::failRegistration(const std::string& error) {
    if (!registeredTypes()) return false;
    if (auto h = handlers().didFailToRegister) sys::runOnMain([h, error] { h(error); });
    return true;
}

bool RemoteNotifications::deliver(const nlohmann::ordered_json& userInfo) {
    if (!registeredTypes()) return false;
    if (auto h = handlers().didReceive) sys::runOnMain([h, userInfo] { h(userInfo); });
    return true;
}

void RemoteNotifications::resetForTests() {
    std::lock_guard lock(mutex_);
    handlers_ = {};
    types_.reset();
    count_ = 0;
}

}  // namespace services

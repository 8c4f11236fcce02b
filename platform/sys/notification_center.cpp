/*
 * Keeps observers in a vector in registration order, each with a unique id from an increasing
 * counter. post() copies the matching entries under the lock and then calls them without it, so a
 * callback may add or remove observers. The callback is shared, so a copied entry keeps it alive
 * after its removal.
 */
#include "sys/notification_center.h"

#include <algorithm>

namespace sys {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter instance;
    return instance;
}

NotificationCenter::Id NotificationCenter::addObserver(const std::string& name, const void* owner, Callback callback,
                                                       const void* sender) {
    std::lock_guard lock(mutex_);
    Id id = nextId_++;
    entries_.push_back(Entry{id, name, owner, sender, std::make_shared<Callback>(std::move(callback))});
    return id;
}

void NotificationCenter::removeObserver(Id id) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

bool NotificationCenter::stillRegistered(Id id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::post(const std::string& name, const nlohmann::ordered_json& userInfo, const void* sender) {
    std::vector<Entry> matching;
    {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_)
            if ((e.name.empty() || e.name == name) && (!e.sender || e.sender == sender)) matching.push_back(e);
    }
    Notification n{name, sender, userInfo};
    // Each entry is checked again just before its call, so one removed by an earlier callback is
    // skipped. Observers added during the post are not in the copy and hear only later posts.
    for (auto& e : matching)
        if (stillRegistered(e.id)) (*e.callback)(n);
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // Sender filters are not taken into account: an observer bound to one sender still counts.
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [&](const Entry& e) { return e.name.empty() || e.name == name; }));
}

void NotificationCenter::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace sys

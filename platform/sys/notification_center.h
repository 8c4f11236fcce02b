#pragma once
// The notification centre: observers register for a name (an empty name hears every name) under
// an owner token; post() calls the matching observers synchronously on the posting thread, in
// the order they registered. Registering the same owner twice gives two calls per post.
// Observers may add or remove observers from inside a call; one removed before its turn is
// skipped.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sys {

struct Notification {
    std::string name;
    const void* sender = nullptr;
    nlohmann::ordered_json userInfo;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    using Id = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // sender == nullptr hears every sender.
    Id addObserver(const std::string& name, const void* owner, Callback callback, const void* sender = nullptr);
    void removeObserver(Id id);
    void removeObserver(const void* owner);                           // every registration of owner
    void removeObserver(const void* owner, const std::string& name);  // owner's for that name
    void post(const std::string& name, const nlohmann::ordered_json& userInfo = nullptr, const void* sender = nullptr);
    size_t observerCount(const std::string& name) const;  // registrations that hear this name
    void removeAll();  // tests

private:
    struct Entry {
        Id id;
        std::string name;
        const void* owner;
        const void* sender;
        std::shared_ptr<Callback> callback;
    };
    bool stillRegistered(Id id) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

}  // namespace sys

#pragma once
// The application's keychain: generic-password items identified by service, account and access
// group, each holding bytes and an optional label ("UUID"). Kept in <data dir>/keychain.json,
// mode 0600, rewritten atomically. Values are never logged. Thread-safe.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace sys {

class Keychain {
public:
    static Keychain& shared();
    explicit Keychain(std::filesystem::path file);

    std::optional<std::string> get(const std::string& service, const std::string& account,
                                   const std::string& accessGroup = "") const;
    std::optional<std::string> label(const std::string& service, const std::string& account,
                                     const std::string& accessGroup = "") const;
    // Adds or replaces. False when the file cannot be written (the item is then not kept).
    bool set(const std::string& service, const std::string& account, const std::string& value,
             const std::string& accessGroup = "", const std::string& label = "");
    // True when an item was there and is gone.
    bool remove(const std::string& service, const std::string& account, const std::string& accessGroup = "");
    size_t count() const;

    // Re-reads from a file (the standard one: <data dir>/keychain.json as the settings now say).
    void reload(std::optional<std::filesystem::path> file = std::nullopt);
    void resetForTests();  // forgets every item and removes the file
    std::filesystem::path filePath() const;

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // service, account, group
    struct Item {
        std::string value;
        std::string label;
    };
    bool writeLocked(const std::map<Key, Item>& items);

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    std::map<Key, Item> items_;
};

}  // namespace sys

#pragma once
// The standard user defaults: small values by key, kept as one JSON object in
// <data dir>/user_defaults.json. Every change is written at once, atomically (temporary file then
// rename), so nothing is lost when the process ends without synchronize(). Thread-safe.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sys {

class UserDefaults {
public:
    static UserDefaults& standard();
    explicit UserDefaults(std::filesystem::path file);

    // Reads the values as the platform does: an absent key gives false / 0 / nothing; a number
    // or a numeric text reads as a number; "YES"/"true"/non-zero read as true.
    bool boolForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;  // numbers give their text
    std::optional<nlohmann::ordered_json> objectForKey(const std::string& key) const;

    void setBool(const std::string& key, bool v);
    void setInteger(const std::string& key, long long v);
    void setDouble(const std::string& key, double v);
    void setString(const std::string& key, const std::string& v);
    void setObject(const std::string& key, const nlohmann::ordered_json& v);  // null removes
    void removeObjectForKey(const std::string& key);

    // Writes when the last write failed; true when the file holds the current values.
    bool synchronize();

    // Re-reads from a file (the standard one: <data dir>/user_defaults.json as the settings now say).
    void reload(std::optional<std::filesystem::path> file = std::nullopt);
    // Forgets every value and removes the file (tests).
    void resetForTests();
    std::filesystem::path filePath() const;

private:
    void setLocked(const std::string& key, nlohmann::ordered_json v);
    bool writeLocked();

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
    bool dirty_ = false;
};

}  // namespace sys

#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tobrin::server {

// Failed password attempts, counted per key (an account, a client address). The `free`-th
// failure closes the key for 30 s, and each further one for twice as long as the last, up to an
// hour; a key that has not failed for a day is forgotten. In memory: a restart forgives.
class Backoff {
public:
    struct Rule {
        int free;
    };
    static constexpr std::int64_t kFirstWait = 30;
    static constexpr std::int64_t kLongestWait = 3600;
    static constexpr std::int64_t kForgetAfter = 86400;
    static constexpr std::size_t kMaxKeys = 100000;

    // Seconds until the key may try again, or nothing when it may now.
    std::optional<std::int64_t> closed(const std::string& key, std::int64_t now);
    void failed(const std::string& key, Rule rule, std::int64_t now);
    void succeeded(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        std::int64_t last = 0;
        std::int64_t open_at = 0;
    };
    void prune(std::int64_t now);

    std::mutex mu_;
    std::map<std::string, Entry> entries_;
};

// At most `most` events per key in any `window` seconds (registrations of a client address).
// In memory, like the back-off.
class RateLimit {
public:
    static constexpr std::size_t kMaxKeys = 100000;
    RateLimit(int most, std::int64_t window) : most_(most), window_(window) {}
    // Counts the event and answers true, or answers false when the key has had its share.
    bool take(const std::string& key, std::int64_t now);

private:
    const int most_;
    const std::int64_t window_;
    std::mutex mu_;
    std::map<std::string, std::vector<std::int64_t>> times_;
};

}  // namespace tobrin::server

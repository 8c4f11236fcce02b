/*
 * Keeps two in-memory tallies keyed by string, each behind its own mutex. Backoff turns repeated
 * failures into a closing time that doubles with each failure. RateLimit keeps a sliding window of
 * event times for each key. Both stop their maps growing past kMaxKeys by dropping stale keys
 * before adding one, and take the current time from the caller.
 */
#include "backoff.h"

#include <algorithm>

namespace tobrin::server {

std::optional<std::int64_t> Backoff::closed(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mu_);
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.open_at <= now) return std::nullopt;
    return it->second.open_at - now;
}

void Backoff::failed(const std::string& key, Rule rule, std::int64_t now) {
    std::lock_guard lock(mu_);
    if (entries_.size() >= kMaxKeys) prune(now);
    Entry& e = entries_[key];
    // A key quiet for a day starts counting from zero again, and its old closing time goes with
    // it.
    if (e.failures > 0 && now - e.last >= kForgetAfter) e = Entry{};
    ++e.failures;
    e.last = now;
    if (e.failures < rule.free) return;
    // With free = 3, failures 1 and 2 return above. The 3rd closes the key for 30 s and the 4th
    // for 60. At the 10th, 30 << 7 = 3840 is cut to 3600.
    const int doublings = std::min(e.failures - rule.free, 20);
    e.open_at = now + std::min(kLongestWait, kFirstWait << doublings);
}

void Backoff::succeeded(const std::string& key) {
    std::lock_guard lock(mu_);
    entries_.erase(key);
}

void Backoff::prune(std::int64_t now) {
    std::erase_if(entries_, [&](const auto& kv) { return now - kv.second.last >= kForgetAfter; });
    // Still full (a flood from many addresses): the oldest failures go first.
    if (entries_.size() < kMaxKeys) return;
    std::int64_t cut = now;
    for (const auto& [k, e] : entries_) cut = std::min(cut, e.last);
    // The oldest entry always meets this test, so at least one slot frees up. Every key whose last
    // failure lies within an hour of the oldest goes with it.
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.last <= cut + kLongestWait; });
}

bool RateLimit::take(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mu_);
    auto recent = [&](std::vector<std::int64_t>& times) {
        // An event exactly `window` seconds old no longer counts. With most 3 and window 3600,
        // events at 0, 10 and 20 refuse one at 30, but one at 3600 passes.
        std::erase_if(times, [&](std::int64_t t) { return t <= now - window_; });
        return times.size();
    };
    if (times_.size() >= kMaxKeys) {
        for (auto it = times_.begin(); it != times_.end();) it = recent(it->second) == 0 ? times_.erase(it) : std::next(it);
        // Still full (a flood from many addresses): forget the lot rather than grow.
        if (times_.size() >= kMaxKeys) times_.clear();
    }
    auto& times = times_[key];
    // A refused event is not recorded, so refusals do not push back the key's next chance.
    if (recent(times) >= static_cast<std::size_t>(most_)) return false;
    times.push_back(now);
    return true;
}

}  // namespace tobrin::server

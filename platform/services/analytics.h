#pragma once
// The usage-analytics client: plain events (id alone, with a label, with attributes) and timed
// events begun and ended by id and label. Events are kept in memory in order (tests read them)
// and appended as JSON lines to <data dir>/analytics.jsonl; a line that would take the file past
// kFileLimit moves it to analytics.jsonl.1 first (replacing the older one) and begins a new one. It
// has no application key: nothing leaves the machine. Thread-safe.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

struct AnalyticsEvent {
    enum class Kind { Event, Begin, End };
    Kind kind = Kind::Event;
    std::string id;
    std::optional<std::string> label;  // nothing for an event recorded without a label
    nlohmann::ordered_json attributes;  // null unless recorded with attributes
    double time = 0;                    // sys::Clock Unix time
    std::optional<double> duration;     // End: seconds since the matching Begin, when there was one

    static const char* kindName(Kind k);  // "event", "begin", "end"
};

class Analytics {
public:
    static Analytics& shared();
    static constexpr std::uintmax_t kFileLimit = 1u << 20;

    void event(const std::string& id);
    void event(const std::string& id, const std::string& label);
    void event(const std::string& id, const char* label) { event(id, std::string(label)); }
    void event(const std::string& id, const nlohmann::ordered_json& attributes);
    void beginEvent(const std::string& id, const std::string& label);
    void endEvent(const std::string& id, const std::string& label);

    std::vector<AnalyticsEvent> events() const;
    // The events of one id, in order.
    std::vector<AnalyticsEvent> eventsWithId(const std::string& id) const;
    // Timed events begun and not yet ended, as "id|label".
    std::vector<std::string> openTimedEvents() const;
    void clear();  // memory only; the file is a log
    std::filesystem::path filePath() const;  // <data dir>/analytics.jsonl

private:
    Analytics() = default;
    void record(AnalyticsEvent e);

    mutable std::mutex mutex_;
    std::vector<AnalyticsEvent> events_;
    std::vector<std::pair<std::string, double>> open_;  // "id|label", begin time
};

}  // namespace services

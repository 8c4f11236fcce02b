/*
 * Records usage events in memory and appends each as one JSON line to a file under the data
 * directory. Every public event call builds an event with make and passes it to record, which
 * stamps the time, pairs an end with its begin to compute a duration, stores the event and then
 * writes the line, moving the file aside when it would pass the limit. The in-memory list and the
 * open begins share one mutex, which record holds across the file write as well; the readers and
 * clear take the same lock.
 */
#include "services/analytics.h"

#include <algorithm>

#include "sys/clock.h"
#include "sys/log.h"
#include "sys/paths.h"

namespace services {

const char* AnalyticsEvent::kindName(Kind k) {
    switch (k) {
        case Kind::Event: return "event";
        case Kind::Begin: return "begin";
        case Kind::End: return "end";
    }
    // Reached only for a value outside the enum; such a kind is named as a plain event.
    return "event";
}

Analytics& Analytics::shared() {
    static Analytics instance;
    return instance;
}

std::filesystem::path Analytics::filePath() const { return sys::dataDir() / "analytics.jsonl"; }

void Analytics::record(AnalyticsEvent e) {
    // Any time the caller set is overwritten, so every event carries the clock's time at
    // recording.
    e.time = sys::Clock::current().unixTime();
    nlohmann::ordered_json line = {{"time", e.time}, {"kind", AnalyticsEvent::kindName(e.kind)}, {"id", e.id}};
    std::lock_guard lock(mutex_);
    // Begins and ends are matched on id and label together; an absent label counts as empty, so no
    // label and an empty label share one key.
    std::string key = e.id + "|" + e.label.value_or("");
    if (e.kind == AnalyticsEvent::Kind::Begin) {
        open_.emplace_back(key, e.time);
    } else if (e.kind == AnalyticsEvent::Kind::End) {
        // The earliest open begin with the key is closed, so repeated begins of one key end
        // first-in first-out. An end with no open begin is still recorded, only without a
        // duration.
        auto it = std::find_if(open_.begin(), open_.end(), [&](auto& p) { return p.first == key; });
        if (it != open_.end()) {
            e.duration = e.time - it->second;
            open_.erase(it);
        }
    }
    if (e.label) line["label"] = *e.label;
    if (!e.attributes.is_null()) line["attributes"] = e.attributes;
    if (e.duration) line["duration"] = *e.duration;
    events_.push_back(std::move(e));
    // Compact JSON without escaping non-ASCII; invalid UTF-8 is replaced instead of throwing, so a
    // bad label cannot abort the record.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::filesystem::path file = sys::ensureDataDir() / "analytics.jsonl";
    // A full file becomes the older one (replacing the one before), so the log stays within twice
    // its limit however many events come.
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    // When the size cannot be read, as when the file does not exist yet, nothing is moved.
    // Example: at 1,048,500 bytes a 100-byte line would pass 1,048,576, so the file is moved aside
    // first.
    if (!ec && size + text.size() > kFileLimit) {
        std::filesystem::path older = file;
        older += ".1";
        std::filesystem::rename(file, older, ec);
        if (ec) sys::warningLog("analytics: cannot move the full event file aside");
    }
    // The events carry the user id and address: the file is the user's alone.
    if (!sys::appendPrivateFile(file, text)) sys::warningLog("analytics: cannot append to the event file");
}

namespace {
AnalyticsEvent make(AnalyticsEvent::Kind kind, const std::string& id, std::optional<std::string> label,
                    nlohmann::ordered_json attributes = nullptr) {
    AnalyticsEvent e;
    e.kind = kind;
    e.id = id;
    e.label = std::move(label);
    e.attributes = std::move(attributes);
    return e;
}
}  // namespace

void Analytics::event(const std::string& id) { record(make(AnalyticsEvent::Kind::Event, id, std::nullopt)); }

void Analytics::event(const std::string& id, const std::string& label) {
    record(make(AnalyticsEvent::Kind::Event, id, label));
}

void Analytics::event(const std::string& id, const nlohmann::ordered_json& attributes) {
    // Null attributes become an empty object, so an event recorded through this overload always
    // carries an attributes field.
    record(make(AnalyticsEvent::Kind::Event, id, std::nullopt, attributes.is_null() ? nlohmann::ordered_json::object() : attributes));
}

void Analytics::beginEvent(const std::string& id, const std::string& label) {
    record(make(AnalyticsEvent::Kind::Begin, id, label));
}

void Analytics::endEvent(const std::string& id, const std::string& label) {
    record(make(AnalyticsEvent::Kind::End, id, label));
}

std::vector<AnalyticsEvent> Analytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<AnalyticsEvent> Analytics::eventsWithId(const std::string& id) const {
    std::lock_guard lock(mutex_);
    std::vector<AnalyticsEvent> out;
    for (auto& e : events_)
        if (e.id == id) out.push_back(e);
    return out;
}

std::vector<std::string> Analytics::openTimedEvents() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& [key, t] : open_) out.push_back(key);
    return out;
}

// Open begins are dropped too, so an end recorded after a clear gets no duration.
void Analytics::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    open_.clear();
}

}  // namespace services

/*
 * Holds one JSON object of user values in memory and in user_defaults.json under the data dir,
 * behind one mutex. Each setter writes the whole object to the file at once through
 * writeFileAtomic. dirty_ stays true only when that write failed, so synchronize() can retry. The
 * getters convert leniently between booleans, numbers and strings, and give false, 0 or nothing
 * for a missing key. ordered_json keeps keys in file order, then in the order they were first set.
 */
#include "sys/user_defaults.h"

#include <cstdlib>

#include "sys/log.h"
#include "sys/paths.h"

namespace sys {

namespace fs = std::filesystem;

namespace {
// Computed on each call, so reload() without a path follows a data dir that has changed since
// startup.
fs::path defaultsFile() { return dataDir() / "user_defaults.json"; }

// A missing file silently gives an empty object. An unparsable or non-object file is warned about
// and then overwritten by the next setter's write.
nlohmann::ordered_json readValues(const fs::path& file) {
    if (auto text = readFile(file)) {
        auto v = nlohmann::ordered_json::parse(*text, nullptr, false);
        if (v.is_object()) return v;
        warningLog("user defaults: unreadable file ignored: " + file.string());
    }
    return nlohmann::ordered_json::object();
}

std::optional<double> numberOf(const nlohmann::ordered_json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // "3 apples" -> 3. "abc" and "" give nothing, as do null, objects and arrays.
        if (end != s.c_str()) return d;  // leading number, like the platform's text-to-number
    }
    return std::nullopt;
}
}  // namespace

UserDefaults& UserDefaults::standard() {
    // Built, and its file read, on the first call.
    static UserDefaults instance(defaultsFile());
    return instance;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)), values_(readValues(file_)) {}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (it->is_string()) {
        std::string s = it->get<std::string>();
        // Strings starting with Y/y/T/t ("yes", "True") are true; other strings go through
        // numberOf, so "1" is true and "no" is false.
        if (!s.empty() && (s[0] == 'Y' || s[0] == 'y' || s[0] == 'T' || s[0] == 't')) return true;
    }
    auto n = numberOf(*it);
    return n && *n != 0;
}

long long UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (it->is_number_integer()) return it->get<long long>();
    auto n = numberOf(*it);
    // Doubles are truncated (2.7 -> 2) and "42abc" gives 42; anything non-numeric gives 0.
    return n ? static_cast<long long>(*n) : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    return numberOf(*it).value_or(0);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // Numbers come back as JSON text (3 -> "3"); booleans, objects and arrays give nothing.
    if (it->is_number()) return it->dump();
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

// The caller holds mutex_. Storing null removes the key, which is how removeObjectForKey works.
void UserDefaults::setLocked(const std::string& key, nlohmann::ordered_json v) {
    if (v.is_null())
        values_.erase(key);
    else
        values_[key] = std::move(v);
    dirty_ = true;
    writeLocked();
}

bool UserDefaults::writeLocked() {
    // Pretty-printed with two-space indents and a final newline, with file mode 0600. On failure
    // dirty_ stays set.
    if (writeFileAtomic(file_, values_.dump(2) + "\n", 0600)) {
        dirty_ = false;
        return true;
    }
    errorLog("user defaults: cannot write " + file_.string());
    return false;
}

void UserDefaults::setBool(const std::string& key, bool v) {
    std::lock_guard lock(mutex_);
    setLocked(key, v);
}
void UserDefaults::setInteger(const std::string& key, long long v) {
    std::lock_guard lock(mutex_);
    setLocked(key, v);
}
void UserDefaults::setDouble(const std::string& key, double v) {
    std::lock_guard lock(mutex_);
    setLocked(key, v);
}
void UserDefaults::setString(const std::string& key, const std::string& v) {
    std::lock_guard lock(mutex_);
    setLocked(key, v);
}
void UserDefaults::setObject(const std::string& key, const nlohmann::ordered_json& v) {
    std::lock_guard lock(mutex_);
    setLocked(key, v);
}
void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    setLocked(key, nullptr);
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // Returns true without writing when nothing is pending.
    return !dirty_ || writeLocked();
}

void UserDefaults::reload(std::optional<fs::path> file) {
    fs::path f = file ? *file : defaultsFile();
    // The file is read before taking the lock. Changes whose write had failed are dropped along
    // with dirty_.
    auto v = readValues(f);
    std::lock_guard lock(mutex_);
    file_ = std::move(f);
    values_ = std::move(v);
    dirty_ = false;
}

void UserDefaults::resetForTests() {
    std::lock_guard lock(mutex_);
    values_ = nlohmann::ordered_json::object();
    dirty_ = false;
    std::error_code ec;
    // The error_code form keeps a missing file from throwing.
    fs::remove(file_, ec);
}

fs::path UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    return file_;
}

}  // namespace sys

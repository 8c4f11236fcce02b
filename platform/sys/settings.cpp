/*
 * Keeps the shared settings as five JSON layers (defaults, config file, environment, flags,
 * overrides) behind one mutex, and answers each lookup from the highest layer that holds a
 * non-null value. load() fills and publishes the environment and flag layers first, so reading the
 * "config" key and the data dir already sees them; only then does it read and publish the file
 * layer. Every change bumps generation_ so cached readers read again. The typed getters convert
 * leniently between JSON types and fall back to the caller's default.
 */
#include "sys/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "sys/paths.h"

// Declared here so load() can walk every environment entry; POSIX provides the variable, but
// unistd.h need not declare it.
extern char** environ;

namespace sys {

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The platform's own keys; a program defines its own beside them.
nlohmann::json platformDefaults() {
    // Platform keys with no entry here (bundle_version, data_dir, config, resources_dir) have no
    // value unless a higher layer gives one. max_reply_bytes is 4 * 1024 * 1024 = 4194304.
    return {
        {"screen", "320x480"},
        {"screen_scale", 2},
        {"system_version", "7.0"},
        {"simulator", false},
        {"network", "auto"},
        {"max_reply_bytes", 4 * 1024 * 1024},
        {"phone_number", ""},
        {"mac_interface", ""},
        {"script_time_limit", 1},
        {"script_memory_limit", 16},
        {"log_level", "warning"},
        {"log_file", ""},
    };
}

// This order is the order known() lists. No entry sets secret, so every platform key is
// non-secret.
std::vector<Settings::Known> platformKeys() {
    return {
        {"bundle_version", "the version the application reports (default: Info.json's CFBundleVersion)"},
        {"bundle_identifier", "the bundle identifier (default: Info.json's CFBundleIdentifier)"},
        {"data_dir", "the data folder (default $XDG_DATA_HOME/tobrin, else ~/.local/share/tobrin)"},
        {"config", "the config file, a JSON object of these keys (default <data folder>/config.json)"},
        {"resources_dir", "the folder of images and Info.json (default: next to the program)"},
        {"screen", "the screen in points: 320x480, or 320x568 for the tall one"},
        {"screen_scale", "pixels a point in the window and in screenshots"},
        {"system_version", "the system version the application sees"},
        {"simulator", "true: run as on a simulator (the application refuses to)"},
        {"network", "auto, on, off, wifi or wwan: what the reachability test answers"},
        {"max_reply_bytes", "a reply larger than this, counted after decompression, fails like a lost connection"},
        {"phone_number", "the device's own phone number, sent at login"},
        {"mac_interface", "the network interface whose address stands for the Wi-Fi one"},
        {"script_time_limit", "seconds all the scripts of a shown web page may take together; the page then runs no more"},
        {"script_memory_limit", "megabytes a web page's scripts may hold"},
        {"log_level", "which log lines reach standard error: debug (all), warning (warnings and errors), error, off (none)"},
        {"log_file", "also append log lines to this file"},
    };
}

}  // namespace

// The other layers start as empty objects so lookups, and unset()'s erase, work on them before any
// load().
Settings::Settings() : known_(platformKeys()), defaults_(platformDefaults()), file_(nlohmann::json::object()), env_(nlohmann::json::object()),
                       flags_(nlohmann::json::object()), overrides_(nlohmann::json::object()) {}

// A function-local static is built on the first call; C++ makes that first initialisation
// thread-safe.
Settings& Settings::shared() {
    static Settings instance;
    return instance;
}

// Uppercases byte by byte and leaves '_' as it is, e.g. "screen_scale" -> "TOBRIN_SCREEN_SCALE".
// load() lowercases names back.
std::string Settings::envName(const std::string& key) {
    std::string s = "TOBRIN_";
    for (char c : key) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// `at` starts at `before` (or end()). Each new key goes in before it, and `at` then moves just
// past the inserted key, so the keys keep their given order. For example, known [a, b] with
// define([x, y], ..., "b") gives [a, x, y, b]. The iterator is taken from insert's result because
// the vector may reallocate. A key repeated within `keys` is also skipped. Defaults, unlike
// descriptions, overwrite an earlier default for the same key.
void Settings::define(const std::vector<Known>& keys, const nlohmann::json& defaults, const std::string& before) {
    std::lock_guard lock(mutex_);
    auto at = std::find_if(known_.begin(), known_.end(), [&](const Known& k) { return k.key == before; });
    for (const Known& k : keys) {
        if (std::any_of(known_.begin(), known_.end(), [&](const Known& o) { return o.key == k.key; })) continue;
        at = std::next(known_.insert(at, k));
    }
    for (const auto& [key, value] : defaults.items()) defaults_[key] = value;
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

// Returns a copy taken under the lock, so callers iterate without holding it.
std::vector<Settings::Known> Settings::known() {
    Settings& s = shared();
    std::lock_guard lock(s.mutex_);
    return s.known_;
}

// Unknown keys count as not secret.
bool Settings::isSecret(const std::string& key) {
    for (const Known& k : known())
        if (key == k.key) return k.secret;
    return false;
}

// Environment values and flag values are always stored as strings; the typed getters parse them.
// For example, TOBRIN_LOG_LEVEL=debug becomes "log_level": "debug". eq == 7 is an entry with an
// empty name ("TOBRIN_=..."), which is skipped.
bool Settings::load(const std::vector<std::string>& args) {
    nlohmann::json env = nlohmann::json::object(), flags = nlohmann::json::object();
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("TOBRIN_", 0) != 0) continue;
        auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 7) continue;
        env[lower(entry.substr(7, eq - 7))] = entry.substr(eq + 1);
    }
    // "--log-level=debug" becomes "log_level": "debug", and "--simulator" becomes "simulator":
    // "true". Anything shorter than three bytes or not starting with "--" is ignored. A later
    // repeat of a flag wins.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 3 || a.rfind("--", 0) != 0) continue;
        auto eq = a.find('=');
        std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::replace(name.begin(), name.end(), '-', '_');
        flags[name] = eq == std::string::npos ? std::string("true") : a.substr(eq + 1);
    }
    {
        std::lock_guard lock(mutex_);
        env_ = std::move(env);
        flags_ = std::move(flags);
        // Clearing the old file layer here keeps an earlier config file's values from steering the
        // choice of the next config path.
        file_ = nlohmann::json::object();
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }
    // The config path may depend on the data dir, which itself reads the settings: no lock held.
    std::string path = getString("config");
    // An unset config key and an explicitly empty one both fall back to the data dir.
    if (path.empty()) path = (dataDir() / "config.json").string();
    bool ok = true;
    nlohmann::json file = nlohmann::json::object();
    // A missing file leaves the layer empty and ok true. Unparsable text (parse returns a
    // discarded value when exceptions are off) or valid JSON that is not an object gives an empty
    // layer and false.
    if (auto text = readFile(path)) {
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_object())
            file = std::move(parsed);
        else
            ok = false;
    }
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    // Recorded even when the file was missing or rejected.
    configPath_ = path;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return ok;
}

bool Settings::load(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Null argv entries become empty strings, which the flag loop skips. argv[0] stays in place
    // for load(args) to skip.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return load(args);
}

std::optional<nlohmann::json> Settings::lookupLocked(const std::string& key) const {
    // Highest layer first. A null counts as absent, so config {"log_level": null} falls through to
    // the default "warning".
    for (const nlohmann::json* layer : {&overrides_, &flags_, &env_, &file_, &defaults_}) {
        auto it = layer->find(key);
        if (it != layer->end() && !it->is_null()) return *it;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> Settings::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return lookupLocked(key);
}

std::string Settings::getString(const std::string& key, const std::string& def) const {
    auto v = value(key);
    if (!v) return def;
    if (v->is_string()) return v->get<std::string>();
    // Non-strings come back as JSON text: 2 -> "2", false -> "false".
    return v->dump();
}

long long Settings::getInt(const std::string& key, long long def) const {
    auto v = value(key);
    if (!v) return def;
    // Floating values are truncated toward zero (2.9 -> 2). Strings must parse whole in base 10:
    // "12" -> 12, while "12px" and "" give def.
    if (v->is_number_integer()) return v->get<long long>();
    if (v->is_number()) return static_cast<long long>(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        char* end = nullptr;
        long long n = std::strtoll(s.c_str(), &end, 10);
        if (!s.empty() && end && *end == '\0') return n;
    }
    return def;
}

double Settings::getDouble(const std::string& key, double def) const {
    auto v = value(key);
    if (!v) return def;
    // Strings must parse whole: "0.5" -> 0.5, "0.5s" -> def.
    if (v->is_number()) return v->get<double>();
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (!s.empty() && end && *end == '\0') return d;
    }
    return def;
}

bool Settings::getBool(const std::string& key, bool def) const {
    auto v = value(key);
    if (!v) return def;
    if (v->is_boolean()) return v->get<bool>();
    // Any non-zero number is true. Strings are matched case-insensitively, an empty string is
    // false, and any other text ("maybe"), object or array gives def.
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        std::string s = lower(v->get<std::string>());
        if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
        if (s == "0" || s == "false" || s == "no" || s == "off" || s.empty()) return false;
    }
    return def;
}

void Settings::set(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    // A null stored here is skipped by lookupLocked, so the lower layers show through.
    overrides_[key] = std::move(value);
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

void Settings::unset(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Erasing a key that is not there changes nothing, but generation still moves.
    overrides_.erase(key);
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

void Settings::reset() {
    std::lock_guard lock(mutex_);
    // defaults_ and known_ are left untouched, which is how defined keys survive.
    file_ = env_ = flags_ = overrides_ = nlohmann::json::object();
    configPath_.clear();
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

std::string Settings::configPath() const {
    std::lock_guard lock(mutex_);
    // Empty before the first load() and after reset().
    return configPath_;
}

}  // namespace sys

#pragma once
// Settings: named values a program reads, from layers of defaults, a config file, the
// environment and flags.
//
// Precedence, lowest first: built-in defaults < config file (JSON object) < environment variables
// TOBRIN_<UPPER_NAME> < command-line flags --name=value (dashes in a flag name read as "_", a bare
// --name means "true") < values set in code (tests). The config file is --config, else
// TOBRIN_CONFIG, else <data dir>/config.json (the data dir as flags, environment and defaults
// give it).
//
// The keys read are listed in known(), with what each is for and its default: the platform's own
// keys are known from the start, a program adds its own with define() before it loads.
//
// Values are never logged here; isSecret() tells which keys must not be shown.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sys {

class Settings {
public:
    static Settings& shared();

    // Reads the config file, the environment and the flags (argv[0] is skipped). Replaces what an
    // earlier load read; values set in code stay. Returns false when the config file exists but is
    // not a JSON object (the rest is still read).
    bool load(int argc, const char* const* argv);
    bool load(const std::vector<std::string>& args);

    std::optional<nlohmann::json> value(const std::string& key) const;
    bool has(const std::string& key) const { return value(key).has_value(); }
    std::string getString(const std::string& key, const std::string& def = "") const;
    long long getInt(const std::string& key, long long def = 0) const;
    double getDouble(const std::string& key, double def = 0) const;
    bool getBool(const std::string& key, bool def = false) const;

    // Highest precedence; for tests and for code that decides a value at run time.
    void set(const std::string& key, nlohmann::json value);
    void unset(const std::string& key);
    // Back to the built-in defaults only (no file, environment or flags): for tests.
    void reset();

    // Changes whenever a value may have changed (load, define, set, unset, reset), so a hot path can
    // keep what it read until it does instead of looking the key up on every call.
    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

    // The config file the last load() read or would have read.
    std::string configPath() const;

    // A key the program reads: its name, what it is for, and whether its value is a secret (never
    // shown, logged or given a default in the source).
    struct Known {
        std::string key;
        std::string about;
        bool secret = false;
    };
    // Makes `keys` known, listed just before the known key `before` (at the end when there is no
    // such key), and adds `defaults` (a JSON object) to the built-in layer. A key known already
    // keeps its place and its description. reset() keeps what was defined.
    void define(const std::vector<Known>& keys, const nlohmann::json& defaults, const std::string& before = "");
    static std::vector<Known> known();

    static bool isSecret(const std::string& key);
    static std::string envName(const std::string& key);  // "log_level" -> "TOBRIN_LOG_LEVEL"

private:
    Settings();
    std::optional<nlohmann::json> lookupLocked(const std::string& key) const;

    mutable std::mutex mutex_;
    std::vector<Known> known_;
    nlohmann::json defaults_, file_, env_, flags_, overrides_;
    std::string configPath_;
    std::atomic<std::uint64_t> generation_{1};
};

// What `read` makes of the shared settings, kept per thread and per call site (each lambda is a type
// of its own) and read again only once they have changed: for values a hot path asks on every call.
template <typename Read>
auto readSettingCached(Read read) {
    using Value = decltype(read(Settings::shared()));
    thread_local std::uint64_t seen = 0;
    thread_local Value value{};
    auto& settings = Settings::shared();
    if (const std::uint64_t generation = settings.generation(); generation != seen) {
        value = read(settings);
        seen = generation;
    }
    return value;
}

}  // namespace sys

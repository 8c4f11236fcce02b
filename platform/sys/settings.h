#pragma once
// Settings: the build settings of the application and of this platform, read at start.
//
// Precedence, lowest first: built-in defaults < config file (JSON object) < environment variables
// TOBRIN_<UPPER_NAME> < command-line flags --name=value (dashes in a flag name read as "_", a bare
// --name means "true") < values set in code (tests). The config file is --config, else
// TOBRIN_CONFIG, else <data dir>/config.json (the data dir as flags, environment and defaults
// give it).
//
// Known keys:
//   base_url              server base URL ending in "/", e.g. "http://127.0.0.1:8080/index.php/"
//   o2omobi_app_id        offer-wall channel 0 app id          (credential, no default)
//   o2omobi_app_secret    offer-wall channel 0 app secret      (secret, no default)
//   pay_sign_key          payout signing constant              (secret, no default)
//   offer_postback_secret key of the offer walls' postback      (secret, no default; stands in
//                         for the networks' servers, see services/offer_postback.h)
//   keychain_access_group access group of the device-identifier keychain items
//   bundle_version        overrides CFBundleVersion of Info.json
//   bundle_identifier     overrides CFBundleIdentifier of Info.json
//   data_dir              data folder (default $XDG_DATA_HOME/tobrin, else ~/.local/share/tobrin)
//   resources_dir         bundle resources folder (default next to the binary)
//   screen                "320x480" (default) or "320x568" (tall), in points
//   screen_scale          2
//   system_version        "7.0"
//   simulator             false
//   network               "auto" | "on" | "off" | "wifi" | "wwan"
//   request_timeout       60 (seconds, form-text posts)
//   form_post_timeout     10 (seconds, form posts)
//   phone_number          "" (the device's own number)
//   mac_interface         "" (interface that stands for en0; default the first with a MAC)
//   script_time_limit     1 (seconds one run of a page's script may take; the page then runs no more)
//   script_memory_limit   16 (megabytes a page's scripts may hold)
//   log_level             "debug" (every line to stderr) | "off" (nothing to stderr)
//   log_file              "" (also append log lines to this file)
//
// Values are never logged here; isSecret() tells which keys must not be shown.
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

    // The config file the last load() read or would have read.
    std::string configPath() const;

    static bool isSecret(const std::string& key);
    static std::string envName(const std::string& key);  // "base_url" -> "TOBRIN_BASE_URL"

private:
    Settings();
    std::optional<nlohmann::json> lookupLocked(const std::string& key) const;

    mutable std::mutex mutex_;
    nlohmann::json defaults_, file_, env_, flags_, overrides_;
    std::string configPath_;
};

}  // namespace sys

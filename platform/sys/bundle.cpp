/*
 * Finds the application's resource directory and its Info.json once, lazily and under a mutex, and
 * answers lookups from them. Settings can override the directory, and they overlay the version and
 * identifier on each infoDictionary call. reload only clears the loaded flag, so the next query
 * reads everything again.
 */
#include "sys/bundle.h"

#include "sys/log.h"
#include "sys/paths.h"
#include "sys/settings.h"

namespace sys {

namespace fs = std::filesystem;

Bundle& Bundle::main() {
    static Bundle instance;
    return instance;
}

void Bundle::loadLocked() const {
    if (loaded_) return;
    // The flag is set first, so a missing directory or a bad Info.json is not retried until
    // reload.
    loaded_ = true;
    std::string configured = Settings::shared().getString("resources_dir");
    if (!configured.empty()) {
        dir_ = configured;
    } else {
        fs::path exe = executableDir();
        std::error_code ec;
        // This is the default when neither candidate is a directory; the first candidate that
        // exists replaces it in resolved form.
        dir_ = exe / "resources";
        for (fs::path candidate : {exe / "resources", exe / ".." / "resources" / "bundle"}) {
            if (fs::is_directory(candidate, ec)) {
                dir_ = fs::weakly_canonical(candidate, ec);
                break;
            }
        }
    }
    info_ = nlohmann::ordered_json::object();
    if (auto text = readFile(dir_ / "Info.json")) {
        // Parsing with exceptions off yields a discarded value for bad text, which fails
        // is_object, so info_ stays an empty object.
        auto v = nlohmann::ordered_json::parse(*text, nullptr, false);
        if (v.is_object())
            info_ = std::move(v);
        else
            warningLog("bundle: Info.json is not a JSON object");
    }
}

fs::path Bundle::resourcesDir() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return dir_;
}

nlohmann::ordered_json Bundle::infoDictionary() const {
    nlohmann::ordered_json info;
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        info = info_;
    }
    // Settings are read outside the mutex and applied to a copy, so the stored dictionary stays as
    // read from the file and a changed setting shows on the next call.
    auto& s = Settings::shared();
    if (s.has("bundle_version")) info["CFBundleVersion"] = s.getString("bundle_version");
    if (s.has("bundle_identifier")) info["CFBundleIdentifier"] = s.getString("bundle_identifier");
    return info;
}

std::optional<nlohmann::ordered_json> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto info = infoDictionary();
    auto it = info.find(key);
    if (it == info.end()) return std::nullopt;
    return *it;
}

std::string Bundle::bundleVersion() const {
    auto v = objectForInfoDictionaryKey("CFBundleVersion");
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string Bundle::bundleIdentifier() const {
    auto v = objectForInfoDictionaryKey("CFBundleIdentifier");
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string Bundle::displayName() const {
    // Falls back to CFBundleName when CFBundleDisplayName is absent or not a string.
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"})
        if (auto v = objectForInfoDictionaryKey(key); v && v->is_string()) return v->get<std::string>();
    return {};
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& ext) const {
    if (name.empty()) return std::nullopt;
    std::string file = ext.empty() ? name : name + "." + ext;
    fs::path rel(file);
    // Absolute names and any ".." part return nothing, so lookups resolve only under resourcesDir.
    // A filesystem error counts as "not a regular file".
    if (rel.is_absolute()) return std::nullopt;
    for (auto& part : rel)
        if (part == "..") return std::nullopt;
    fs::path p = resourcesDir() / rel;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

void Bundle::reload() {
    std::lock_guard lock(mutex_);
    // dir_ and info_ keep their old values until the next query reloads them.
    loaded_ = false;
}

}  // namespace sys

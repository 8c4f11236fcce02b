#pragma once
// The main bundle: the resources folder (setting resources_dir; default "resources" next to the
// binary, else the build tree's resources/bundle) and its information dictionary, Info.json.
// The settings bundle_version and bundle_identifier override CFBundleVersion and
// CFBundleIdentifier.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sys {

class Bundle {
public:
    static Bundle& main();

    std::filesystem::path resourcesDir() const;
    // The information dictionary with the setting overrides applied.
    nlohmann::ordered_json infoDictionary() const;
    std::optional<nlohmann::ordered_json> objectForInfoDictionaryKey(const std::string& key) const;
    std::string bundleVersion() const;     // CFBundleVersion, "" when absent
    std::string bundleIdentifier() const;  // CFBundleIdentifier, "" when absent
    // The application's name as the user sees it: CFBundleDisplayName, else CFBundleName, else "".
    std::string displayName() const;
    // "name" + "." + ext inside the resources folder (ext may be empty, or be part of name), or
    // nothing when no such file exists. Names that would leave the folder give nothing.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& ext = "") const;

    // Forgets what was read, so the next call reads the folder named by the settings again.
    void reload();

private:
    Bundle() = default;
    void loadLocked() const;

    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable std::filesystem::path dir_;
    mutable nlohmann::ordered_json info_;
};

}  // namespace sys

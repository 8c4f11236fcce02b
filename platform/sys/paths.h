#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace sys {

// The installation's data folder: setting data_dir (--data-dir, TOBRIN_DATA_DIR), else
// $XDG_DATA_HOME/tobrin, else ~/.local/share/tobrin. Created on demand by ensureDataDir().
std::filesystem::path dataDir();
std::filesystem::path ensureDataDir();
// <data dir>/Documents, created on demand.
std::filesystem::path documentsDir();
// Folder of the running binary.
std::filesystem::path executableDir();

// Writes a file atomically: a temporary file with the given mode in the same folder, flushed,
// then renamed over the target; the target is never seen half written. False on failure.
// Appends bytes to a file only its owner may read or write (mode 0600, also when it was wider).
bool appendPrivateFile(const std::filesystem::path& path, const std::string& bytes);
bool writeFileAtomic(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0644);
// Whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace sys

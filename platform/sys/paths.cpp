/*
 * Finds the data folder from the settings or the environment, creates it with owner-only
 * permissions, and reads and writes files. writeFileAtomic() and appendPrivateFile() use POSIX
 * calls directly so the file mode can be forced with fchmod whatever the umask.
 */
#include "sys/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sys/settings.h"

namespace sys {

namespace fs = std::filesystem;

fs::path dataDir() {
    std::string configured = Settings::shared().getString("data_dir");
    if (!configured.empty()) return fs::path(configured);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tobrin";
    const char* home = std::getenv("HOME");
    // Without HOME, the folder falls under the current directory.
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "tobrin";
}

fs::path ensureDataDir() {
    fs::path d = dataDir();
    std::error_code ec;
    fs::create_directories(d, ec);
    // What the folder holds is the user's alone (the keychain, the user id and address).
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace, ec);
    return d;
}

fs::path documentsDir() {
    fs::path d = ensureDataDir() / "Documents";
    std::error_code ec;
    fs::create_directories(d, ec);
    return d;
}

fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the working directory is returned instead.
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

bool writeFileAtomic(const fs::path& path, const std::string& bytes, unsigned mode) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::path tmp = path;
    // The pid and a per-process counter make the name unique, and O_EXCL refuses a name that
    // already exists rather than writing into another writer's file.
    tmp += ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // The mode given to open() is filtered by the umask; a private file must be private anyway.
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The bytes are flushed to disk before the rename. close() is called even after a failure, and
    // a failed close fails the write.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    // Any failure leaves the target untouched and removes the temporary file.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool appendPrivateFile(const fs::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero counts as a failure and ends the loop.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    return (::close(fd) == 0) && ok;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

}  // namespace sys

/*
 * Builds the server Settings from server.conf in the data folder and from TOBRIN_* environment
 * variables. kEntries gives each string setting its file key, variable name and member pointer, so
 * reading, generating, writing back and overriding all walk one table; the two integers are
 * handled beside it. The file is read first. Missing secrets are generated and the file is
 * rewritten. Only then are environment values applied, so overrides never reach the file.
 * Validation runs last, over the merged result.
 */
#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "crypto.h"

namespace tobrin::server {
namespace fs = std::filesystem;
namespace {

struct Entry {
    const char* key;
    const char* env;
    std::string Settings::*field;
    std::size_t random_bytes;  // 0: not generated
};

// random_bytes goes to crypto::random_hex, which gives twice as many hex characters. 13 makes the
// 26 that is_pay_sign_key demands, and 16 makes 32, above postback_secret's minimum of 16.
const Entry kEntries[] = {
    {"pay_sign_key", "TOBRIN_PAY_SIGN_KEY", &Settings::pay_sign_key, 13},
    {"postback_secret", "TOBRIN_POSTBACK_SECRET", &Settings::postback_secret, 16},
    {"youmi_app_id", "TOBRIN_YOUMI_APP_ID", &Settings::youmi_app_id, 8},
    {"youmi_app_secret", "TOBRIN_YOUMI_APP_SECRET", &Settings::youmi_app_secret, 8},
    {"dianru_app_key", "TOBRIN_DIANRU_APP_KEY", &Settings::dianru_app_key, 12},
    {"adwo_publisher_id", "TOBRIN_ADWO_PUBLISHER_ID", &Settings::adwo_publisher_id, 16},
    {"waps_app_id", "TOBRIN_WAPS_APP_ID", &Settings::waps_app_id, 16},
    {"latest_version", "TOBRIN_LATEST_VERSION", &Settings::latest_version, 0},
    {"download_url", "TOBRIN_DOWNLOAD_URL", &Settings::download_url, 0},
};

std::string trim(std::string s) {
    auto b = s.find_first_not_of(" \t\r");
    auto e = s.find_last_not_of(" \t\r");
    // An all-blank line has no first non-blank character and becomes empty.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

int parse_int(const std::string& key, const std::string& v, int lo, int hi) {
    try {
        std::size_t used = 0;
        long n = std::stol(v, &used);
        // std::stol throws on text with no number or out of range. A leftover tail such as "12x"
        // fails the `used` check. Both cases, like a value outside [lo, hi], end in the same throw
        // below.
        if (used == v.size() && n >= lo && n <= hi) return static_cast<int>(n);
    } catch (const std::exception&) {
    }
    throw std::runtime_error("setting " + key + " must be an integer from " + std::to_string(lo) + " to " +
                             std::to_string(hi));
}

}  // namespace

void write_private_file(const fs::path& path, const std::string& text) {
    fs::path tmp = path;
    tmp += ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string());
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // The rename runs only after the write and the fsync both succeeded, and it replaces the file
    // in one step. Readers see the old text or the new, never part of either.
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
}

bool is_pay_sign_key(const std::string& s) {
    if (s.size() != 26) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Settings load_settings(const fs::path& data_dir) {
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (!fs::is_directory(data_dir)) throw std::runtime_error("cannot create data folder " + data_dir.string());
    // owner_all with replace leaves mode 0700. Errors are ignored here, as in create_directories.
    fs::permissions(data_dir, fs::perms::owner_all, fs::perm_options::replace, ec);

    const fs::path conf = data_dir / "server.conf";
    std::map<std::string, std::string> values;
    if (fs::exists(conf)) {
        struct stat st {};
        // Group or other bits on the file are cleared before any secret is read from it.
        if (::stat(conf.c_str(), &st) == 0 && (st.st_mode & 077)) ::chmod(conf.c_str(), 0600);
        std::ifstream in(conf);
        std::string line;
        while (std::getline(in, line)) {
            line = trim(line);
            if (line.empty() || line[0] == '#') continue;
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            // A key given twice keeps its last value. An empty value later counts as absent.
            values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
        }
    }

    Settings s;
    // An existing file is rewritten only when a secret had to be generated. The rewrite keeps just
    // the table's keys in table order plus the two integers, so comments and other lines are lost.
    bool changed = !fs::exists(conf);
    for (const auto& e : kEntries) {
        auto it = values.find(e.key);
        if (it != values.end() && !it->second.empty()) {
            s.*e.field = it->second;
        } else if (e.random_bytes) {
            s.*e.field = crypto::random_hex(e.random_bytes);
            changed = true;
        }
    }
    // Unlike the string entries, an empty integer value is an error, because parse_int rejects it.
    if (auto it = values.find("pbkdf2_iterations"); it != values.end())
        s.pbkdf2_iterations = parse_int("pbkdf2_iterations", it->second, 1, 10000000);
    if (auto it = values.find("tz_offset_minutes"); it != values.end())
        s.tz_offset_minutes = parse_int("tz_offset_minutes", it->second, -720, 840);

    if (changed) {
        std::ostringstream out;
        out << "# Tobrin reference server settings. Keep this file private (mode 0600).\n"
               "# Every entry can be overridden by the environment variable TOBRIN_<KEY in upper case>.\n";
        for (const auto& e : kEntries) out << e.key << " = " << s.*e.field << "\n";
        out << "pbkdf2_iterations = " << s.pbkdf2_iterations << "\n";
        out << "tz_offset_minutes = " << s.tz_offset_minutes << "\n";
        write_private_file(conf, out.str());
    }

    for (const auto& e : kEntries)
        if (const char* v = std::getenv(e.env); v && *v) s.*e.field = v;
    if (const char* v = std::getenv("TOBRIN_PBKDF2_ITERATIONS"); v && *v)
        s.pbkdf2_iterations = parse_int("TOBRIN_PBKDF2_ITERATIONS", v, 1, 10000000);
    if (const char* v = std::getenv("TOBRIN_TZ_OFFSET_MINUTES"); v && *v)
        s.tz_offset_minutes = parse_int("TOBRIN_TZ_OFFSET_MINUTES", v, -720, 840);

    // A pay_sign_key present in the file but malformed is not regenerated: it stays and is
    // rejected here, as is a bad override.
    if (!is_pay_sign_key(s.pay_sign_key))
        throw std::runtime_error("pay_sign_key must be 26 lower-case hexadecimal characters");
    if (s.postback_secret.size() < 16) throw std::runtime_error("postback_secret must be at least 16 characters");
    return s;
}

}  // namespace tobrin::server

#pragma once
#include <filesystem>
#include <string>

namespace tobrin::server {

// Secrets and tunables of one server installation. They live in <data dir>/server.conf
// (mode 0600, made with random values on first start); environment variables override
// single entries. None of them is ever written to a log.
//
// The application signs every payout request with the same constant: it reads the user
// setting `pay_sign_key`, which the run script copies from this file's `pay_sign_key`.
struct Settings {
    std::string pay_sign_key;     // 26 lower-case hex characters
    std::string postback_secret;  // HMAC key shared with the offer-wall networks' servers
    std::string youmi_app_id;     // channel 1 ("id&&secret")
    std::string youmi_app_secret;
    std::string dianru_app_key;     // channel 2
    std::string adwo_publisher_id;  // channel 3
    std::string waps_app_id;        // channel 4
    std::string latest_version = "1.0";
    std::string download_url = "http://127.0.0.1/tobrin/download";
    int pbkdf2_iterations = 100000;
    int tz_offset_minutes = 480;  // the users' day starts at local midnight (UTC+8)
};

// Reads <data_dir>/server.conf, creating it (and the folder) when absent and filling in
// any secret it lacks; then applies the TOBRIN_* environment overrides and validates.
// Throws std::runtime_error with a message that names no secret value.
Settings load_settings(const std::filesystem::path& data_dir);

bool is_pay_sign_key(const std::string& s);

// Writes a file only its owner may read (mode 0600), whole or not at all. Throws when it cannot.
void write_private_file(const std::filesystem::path& path, const std::string& text);

}  // namespace tobrin::server

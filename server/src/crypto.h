#pragma once
#include <string>
#include <string_view>

namespace tobrin::server::crypto {

std::string random_hex(std::size_t bytes);
// Easy to read and type on a phone: no 0/O, 1/l/I.
std::string random_password(std::size_t length);
// A uniform integer in [0, bound).
std::uint32_t random_below(std::uint32_t bound);

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string hash_password(std::string_view password, int iterations);
bool verify_password(std::string_view password, std::string_view stored);

std::string md5_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256_hex(std::string_view key, std::string_view data);

// Constant-time for equal lengths.
bool equal_secret(std::string_view a, std::string_view b);

}  // namespace tobrin::server::crypto

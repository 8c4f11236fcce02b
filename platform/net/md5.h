#pragma once
#include <string>
#include <string_view>

namespace net {

// 32 lower-case hex digits of the MD5 digest of the bytes.
std::string md5Hex(std::string_view bytes);

// Bytes written as lower-case hex digits, two per byte (digests, signatures).
std::string hexLower(const unsigned char* bytes, size_t n);

}  // namespace net

#pragma once
#include <string>
#include <string_view>

namespace net {

// 32 lower-case hex digits of the MD5 digest of the bytes.
std::string md5Hex(std::string_view bytes);

}  // namespace net

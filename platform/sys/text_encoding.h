#pragma once
// Text from one character encoding to another, through the C library's iconv.
#include <optional>
#include <string>
#include <string_view>

namespace sys {

// The bytes in `from` re-encoded in `to` (iconv's names: "UTF-8", "UTF-32LE", "ISO-8859-1", ...).
// Nothing when the pair is unknown, when a sequence is invalid or cut short in the source, or when
// a character cannot be written in the target; never part of a result.
std::optional<std::string> transcode(std::string_view bytes, const char* from, const char* to);

}  // namespace sys

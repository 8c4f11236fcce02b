#pragma once
// Reply bytes to a JSON value. Anything that is not valid JSON, not valid UTF-8, empty, a bare
// scalar at the top level (unless allowed) or nested deeper than maxDepth reads as no value;
// nothing is thrown.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace net {

std::optional<nlohmann::ordered_json> readJson(std::string_view bytes, bool allowFragments = false, int maxDepth = 256);

}  // namespace net

#include "net/json_reader.h"

namespace net {

namespace {
// Deepest nesting of arrays and objects outside strings; stops counting past limit.
int nestingDepth(std::string_view s, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : s) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<nlohmann::ordered_json> readJson(std::string_view bytes, bool allowFragments, int maxDepth) {
    if (bytes.empty()) return std::nullopt;
    if (nestingDepth(bytes, maxDepth) > maxDepth) return std::nullopt;
    // The parser checks UTF-8 inside strings; outside them any non-ASCII byte is an error anyway.
    auto v = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    if (!allowFragments && !v.is_object() && !v.is_array()) return std::nullopt;
    return v;
}

}  // namespace net

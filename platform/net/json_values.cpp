#include "net/json_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace net {

namespace {
const JsonValue& nullValue() {
    static const JsonValue kNull;
    return kNull;
}

// Leading white space, an optional sign, digits: the integer value of a text as the platform
// reads it ("12abc" is 12, "abc" is 0).
long long parseLeadingInt(const std::string& s) {
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 10);
    return end == s.c_str() ? 0 : n;  // strtoll saturates on overflow
}
}  // namespace

long long asInt(const JsonValue& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        return u > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<long long>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isnan(d)) return 0;
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return static_cast<long long>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return parseLeadingInt(v.get_ref<const std::string&>());
    return 0;
}

double asDouble(const JsonValue& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        return end == s.c_str() ? 0 : d;
    }
    return 0;
}

std::string plainNumber(double d) {
    if (!std::isfinite(d)) return {};
    if (d == 0) return "0";  // also -0
    // The fewest digits that read back as the same number (so the digits a reply was written with,
    // up to 17 of them), in scientific form (locale-free); then the point is moved by hand.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    if (ec != std::errc()) return {};
    std::string sci(buf, end);
    const bool negative = sci[0] == '-';
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(sci.c_str() + e + 1);
    // The point goes after digit number exponent + 1.
    const int point = exponent + 1;
    std::string out = negative ? "-" : "";
    if (point <= 0) {
        out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return out;
}

std::string asText(const JsonValue& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_float()) return plainNumber(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    return {};
}

const JsonValue& field(const JsonValue& object, const std::string& key) {
    if (!object.is_object()) return nullValue();
    auto it = object.find(key);
    return it == object.end() ? nullValue() : *it;
}

bool hasField(const JsonValue& object, const std::string& key) { return object.is_object() && object.contains(key); }

}  // namespace net

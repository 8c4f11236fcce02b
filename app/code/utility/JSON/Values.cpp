/*
 * Coerces any JSON value to an integer, a double or text, each kind by its own rule, with unusable
 * values falling back to 0 or empty text. Member lookups never throw.
 */
#include "code/utility/JSON/Values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace values {

namespace {
const Json& nullValue() {
    // One static null lets field return a reference even when nothing is found.
    static const Json kNull;
    return kNull;
}

// Leading white space, an optional sign, digits: the integer value of a text as the platform
// reads it ("12abc" is 12, "abc" is 0).
long long parseLeadingInt(const std::string& s) {
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 10);
    return end == s.c_str() ? 0 : n;  // strtoll saturates on overflow
}
}  // namespace

long long asInt(const Json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        // An unsigned value beyond the signed range, such as 2^64 - 1, clamps to INT64_MAX instead
        // of wrapping to a negative number.
        return u > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<long long>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isnan(d)) return 0;
        // The bounds stay just inside the long long range, so the cast below is defined. 3.9 gives
        // 3 and -3.9 gives -3.
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return static_cast<long long>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return parseLeadingInt(v.get_ref<const std::string&>());
    return 0;
}

double asDouble(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // As with integers, leading text is read: "2.5kg" is 2.5 and "kg" is 0.
        return end == s.c_str() ? 0 : d;
    }
    return 0;
}

std::string asText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_float()) {
        std::ostringstream out;
        // Fifteen significant digits, so 0.1 prints as "0.1" and 1e20 as "1e+20".
        out.precision(15);
        out << v.get<double>();
        return out.str();
    }
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    if (v.is_null()) return {};
    // Arrays and objects come out as compact JSON text.
    return v.dump();
}

const Json& field(const Json& object, const std::string& key) {
    if (!object.is_object()) return nullValue();
    auto it = object.find(key);
    // The reference points into object, so it lives only as long as object does.
    return it == object.end() ? nullValue() : *it;
}

bool hasField(const Json& object, const std::string& key) { return object.is_object() && object.contains(key); }

}  // namespace values

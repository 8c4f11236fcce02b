#pragma once
// Reading a reply's values the way the application does everywhere: a field read "as an integer"
// is a JSON number or a numeric text, anything else 0; a field read "as text" is a text as it
// stands or a number written out as a person writes it. One place, so every screen and every
// client of the platform reads alike; nothing here throws.
#include <string>

#include <nlohmann/json.hpp>

namespace net {

using JsonValue = nlohmann::ordered_json;

long long asInt(const JsonValue& v);
double asDouble(const JsonValue& v);
// A text as it stands; a number in plain digits, as a person writes it: no exponent, the fewest
// digits that read back as the same number (so the digits the reply was written with), 1e+308 as
// a 1 and 308 zeros, 1.5e-7 as 0.00000015; true and false as "1" and "0"; null, an object or an
// array as "" (a reply's structure is never shown to a person).
std::string asText(const JsonValue& v);
// A number in plain digits as asText writes it ("" for infinity and NaN).
std::string plainNumber(double d);

// The member `key` of an object, or null when v is not an object or lacks it.
const JsonValue& field(const JsonValue& object, const std::string& key);
bool hasField(const JsonValue& object, const std::string& key);

}  // namespace net

#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// Reading a reply's values the way every screen does: a field read "as an integer" is a JSON number
// or a numeric text, anything else 0; a field read "as text" is a text as it stands or a number
// written out. One place, so every screen reads alike.
namespace values {

using Json = nlohmann::ordered_json;

long long asInt(const Json& v);
double asDouble(const Json& v);
std::string asText(const Json& v);

// The member `key` of an object, or null when v is not an object or lacks it.
const Json& field(const Json& object, const std::string& key);
inline long long intField(const Json& object, const std::string& key) { return asInt(field(object, key)); }
inline std::string textField(const Json& object, const std::string& key) { return asText(field(object, key)); }
bool hasField(const Json& object, const std::string& key);

}  // namespace values

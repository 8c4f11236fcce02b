#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "net/json_values.h"

// Reading a reply's values the way every screen does: a field read "as an integer" is a JSON number
// or a numeric text, anything else 0; a field read "as text" is a text as it stands or a number
// written out as a person writes it. One place (the platform's, which its own clients read with
// too), so every screen reads alike.
namespace values {

using Json = nlohmann::ordered_json;

using net::asDouble;
using net::asInt;
using net::asText;

// The member `key` of an object, or null when v is not an object or lacks it.
using net::field;
inline long long intField(const Json& object, const std::string& key) { return asInt(field(object, key)); }
inline std::string textField(const Json& object, const std::string& key) { return asText(field(object, key)); }
using net::hasField;

}  // namespace values

#pragma once
// The reply envelope every server reply is read through: {"status": n, "info": text, "data": ...}.
#include <string>

#include <nlohmann/json.hpp>

#include "code/utility/JSON/Values.h"
#include "code/utility/app/Alert.h"

namespace reply {

using Json = nlohmann::ordered_json;

// The status a server sends when it holds no session for this client.
inline constexpr long long kNoSession = 700;

// `status` read as an integer: a number or a numeric text; absent (or no reply at all) reads as 0.
inline long long status(const Json& r) { return values::intField(r, "status"); }
// `info` read as text ("" when absent).
inline std::string info(const Json& r) { return values::textField(r, "info"); }
// `data` as it stands (null when absent).
inline const Json& data(const Json& r) { return values::field(r, "data"); }
// A dictionary whose status reads 1.
inline bool succeeded(const Json& r) { return r.is_object() && status(r) == 1; }
// Only a dictionary is tested for the ended session; an array or another value never is.
inline bool isNoSession(const Json& r) { return r.is_object() && status(r) == kNoSession; }

// Shows `info` in an alert with "确定" and no title. A reply without info (or with a null one)
// shows nothing, as a message sent to nothing does nothing; a number is written out, and an info
// that is an object or an array shows the alert with no message (its button still tells the person
// that the action did not go through; the reply's structure is no text for them).
inline void showInfo(const Json& r) {
    const Json& i = values::field(r, "info");
    if (!i.is_null()) showAlert(values::asText(i));
}

}  // namespace reply

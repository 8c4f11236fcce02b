#pragma once
// Showing a reply's message to the user. A reply without `info` (or with a null one) shows
// nothing, as a message sent to nothing does nothing.
#include <nlohmann/json.hpp>

#include "code/utility/JSON/Values.h"
#include "code/utility/app/Alert.h"

inline void showReplyInfo(const nlohmann::ordered_json& reply) {
    const auto& info = values::field(reply, "info");
    if (info.is_null()) return;
    showAlert(values::asText(info));
}

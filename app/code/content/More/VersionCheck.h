#pragma once
// The version check that the More tab and the older settings menu both run, and the way their
// update alert's "立即更新" opens the download address.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/alert_view.h"
#include "ui/view.h"

namespace versioncheck {

using Json = nlohmann::ordered_json;

inline constexpr int kUpdateAlertTag = 888;

// "version=" and the application's build version, escaped like every form value.
std::string versionField();

// Posts `body` to Version/check under the progress overlay over `view`. A reply that is not a
// dictionary ends the check quietly. Status 1 shows the update alert (title "更新通知", the message
// that `message` reads from the reply, "立即更新" at index 0 and "暂不更新" at 1, tag 888, the
// delegate) and answers the reply; any other status shows the reply's info and answers nothing.
std::optional<Json> check(const std::string& body, const std::function<std::string(const Json&)>& message,
                          const std::shared_ptr<ui::View>& view, std::weak_ptr<ui::AlertViewDelegate> delegate);

// The download address of an update reply: its `url` when that is a text, else "".
std::string downloadAddress(const Json& reply);

// Hands the address to the system to open outside the application, whatever its scheme, except
// an address without one and the javascript:, data: and file: schemes, which open nothing. True
// when the system took it. The update alerts' "立即更新" all open through here.
bool openDownload(const std::string& address);

}  // namespace versioncheck

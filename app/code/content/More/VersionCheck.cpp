#include "code/content/More/VersionCheck.h"

#include <algorithm>
#include <cctype>

#include "code/utility/JSON/Values.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "net/form.h"
#include "sys/bundle.h"
#include "ui/application.h"

namespace versioncheck {

std::string versionField() { return "version=" + net::formEscape(sys::Bundle::main().bundleVersion()); }

std::optional<Json> check(const std::string& body, const std::function<std::string(const Json&)>& message,
                          const std::shared_ptr<ui::View>& view, std::weak_ptr<ui::AlertViewDelegate> delegate) {
    Json reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "Version/check", body, view);
    if (!reply.is_object()) return std::nullopt;
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return std::nullopt;
    }
    auto alert = ui::AlertView::make("更新通知", message(reply), std::move(delegate), "立即更新", {"暂不更新"});
    alert->setTag(kUpdateAlertTag);
    alert->show();
    return reply;
}

std::string downloadAddress(const Json& reply) {
    const Json& url = values::field(reply, "url");
    return url.is_string() ? url.get<std::string>() : std::string();
}

bool openDownload(const std::string& address) {
    // Only a web address leaves the application: no other scheme, no local file.
    auto colon = address.find("://");
    if (colon == std::string::npos || colon + 3 >= address.size()) return false;
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") return false;
    return ui::Application::shared().openURL(address);
}

}  // namespace versioncheck

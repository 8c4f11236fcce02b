#include "code/content/More/VersionCheck.h"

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

namespace {

// The scheme of an absolute address, lower-cased, or nothing when the address has none (an empty
// or relative one) or nothing follows it.
std::optional<std::string> schemeOf(const std::string& address) {
    // scheme = letter *( letter / digit / "+" / "-" / "." ), then ":" and something after it.
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return std::nullopt;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

}  // namespace

bool openDownload(const std::string& address) {
    // Any address the system opens (the phone's own itms-services: and itms-apps: among them), but
    // never a script, inline content or a local file handed over by a server reply.
    const auto scheme = schemeOf(address);
    if (!scheme || *scheme == "javascript" || *scheme == "data" || *scheme == "file") return false;
    return ui::Application::shared().openURL(address);
}

}  // namespace versioncheck

#include "AppSettings.h"

#include "net/reachability.h"
#include "sys/settings.h"

namespace AppSettings {

void define() {
    auto& settings = sys::Settings::shared();
    // Listed in `--help` before the platform's own keys, the request time-outs beside the reply cap.
    settings.define(
        {
            {"base_url", "the server's base URL, ending in \"/\", e.g. http://127.0.0.1:8080/index.php/"},
            {"o2omobi_app_id", "offer-wall channel 0's app id (32 hexadecimal characters)", true},
            {"o2omobi_app_secret", "offer-wall channel 0's app secret (32 hexadecimal characters)", true},
            {"pay_sign_key", "the payout signing constant the server shares", true},
            {"offer_network_url", "where the offer walls tell their networks of completed offers (none: nothing is credited)"},
            {"keychain_access_group", "access group of the device-identifier keychain items"},
        },
        {{"base_url", "http://127.0.0.1:8080/index.php/"}, {"keychain_access_group", ""}}, "bundle_version");
    settings.define(
        {
            {"request_timeout", "seconds a request of the request helpers may take"},
            {"form_post_timeout", "seconds the registration post may take"},
        },
        {{"request_timeout", 60}, {"form_post_timeout", 10}}, "max_reply_bytes");
    // A server on this machine is reachable whatever the interfaces say.
    net::Reachability::setServerUrl([] { return sys::Settings::shared().getString("base_url"); });
}

}  // namespace AppSettings

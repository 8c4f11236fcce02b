/*
 * Sends a signed postback for each offer completion to the application's server.
 * installHttpPostback sets the postback hook on the six wall clients; the hook checks the
 * completion, draws a fresh transaction id, builds the HMAC-signed form with offerPostbackBody and
 * posts it on a spawned thread. The thread logs only whether the server accepted it, and nothing
 * is handed back to the wall.
 */
#include "services/offer_postback.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>
#include <memory>

#include <nlohmann/json.hpp>

#include "net/form.h"
#include "net/http.h"
#include "net/md5.h"
#include "sys/log.h"
#include "sys/runloop.h"

namespace services {

namespace {

std::string hmacSha256Hex(const std::string& key, const std::string& text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The MAC goes into a buffer of the largest digest size and len receives the actual length, 32
    // bytes for SHA-256, which become 64 hex characters.
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &len);
    return net::hexLower(mac, len);
}

// 128 random bits: a network never reuses a transaction id, and the server ignores a repeat.
std::string newTxid() {
    unsigned char bytes[16];
    // A failing random source yields an empty id, which the hook treats as a reason not to send.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    return net::hexLower(bytes, sizeof bytes);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<OfferWallClient*> allClients() {
    return {&O2OmobiClient::shared(), &YouMiClient::shared(), &DianRuClient::shared(), &AdwoClient::shared(),
            &WapsClient::shared(), &DianJoyClient::shared()};
}

}  // namespace

std::string offerPostbackBody(const OfferCompletion& c, const std::string& txid, const std::string& secret) {
    const std::string network = lower(c.network);
    const std::string points = std::to_string(c.points);
    // The signed text uses the same lower-cased network and decimal points as the body, with the
    // user id unchanged and the txid last, so the signature covers exactly these four values in
    // this order.
    const std::string sign =
        hmacSha256Hex(secret, "network=" + network + "&user=" + c.userId + "&points=" + points + "&txid=" + txid);
    return net::formBody({{"network", network}, {"user", c.userId}, {"points", points}, {"txid", txid}, {"sign", sign}});
}

void installHttpPostback(const std::string& baseUrl, const std::string& secret) {
    // An empty secret clears every client's postback instead of sending unsigned requests.
    if (secret.empty()) {
        for (auto* client : allClients()) client->postback = nullptr;
        return;
    }
    const std::string url = baseUrl + "Offer/postback";
    auto hook = [url, secret](const OfferCompletion& c) {
        // A completion without a user, or with zero or negative points, is dropped before any
        // request is built.
        if (c.userId.empty() || c.points <= 0) {
            sys::debugLogf("%s: offer completed without a user or points, nothing to report", c.network.c_str());
            return;
        }
        std::string txid = newTxid();
        if (txid.empty()) {
            sys::debugLogf("%s: no random transaction id, the postback is not sent", c.network.c_str());
            return;
        }
        net::HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = offerPostbackBody(c, txid, secret);
        request.timeoutSeconds = 30;
        const std::string network = c.network;
        const long long points = c.points;
        // The network's server, not the application: the wall does not wait for it.
        sys::spawnThread([request = std::move(request), network, points] {
            net::HttpResponse r = net::perform(request);
            if (!r.ok) {
                sys::debugLogf("%s: postback of %lld points failed: %s", network.c_str(), points, r.error.c_str());
                return;
            }
            // Only the outcome: the reply's text stays out of the log.
            auto reply = nlohmann::json::parse(r.body, nullptr, false);
            auto status = reply.is_object() ? reply.find("status") : reply.end();
            // Accepted only when the reply is an object whose status equals the number 1; a
            // missing status is logged as none next to the HTTP status.
            if (reply.is_object() && status != reply.end() && *status == 1)
                sys::debugLogf("%s: postback of %lld points accepted", network.c_str(), points);
            else
                sys::debugLogf("%s: postback of %lld points refused (HTTP %d, status %s)", network.c_str(), points,
                               r.status, reply.is_object() && status != reply.end() ? status->dump().c_str() : "none");
        });
    };
    for (auto* client : allClients()) client->postback = hook;
}

}  // namespace services

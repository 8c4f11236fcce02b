#include "services/offer_network.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "net/form.h"
#include "net/http.h"
#include "sys/log.h"
#include "sys/runloop.h"

namespace services {

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string offerCompletionBody(const OfferCompletion& c) {
    return net::formBody({{"network", lower(c.network)}, {"user", c.userId}, {"points", std::to_string(c.points)}});
}

void installOfferNetwork(const std::string& networkUrl) {
    if (networkUrl.empty()) {
        for (OfferWallClient* client : allWallClients()) client->reportCompletion = nullptr;
        return;
    }
    const std::string url = networkUrl + "complete";
    auto hook = [url](const OfferCompletion& c, OfferReportDone done) {
        net::HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = offerCompletionBody(c);
        request.timeoutSeconds = 30;
        const std::string network = c.network;
        const long long points = c.points;
        // The wall goes on while its network answers.
        sys::spawnThread([request = std::move(request), network, points, done = std::move(done)] {
            net::HttpResponse r = net::perform(request);
            OfferReport report{OfferReport::Unreachable, ""};
            if (r.ok) {
                auto reply = nlohmann::json::parse(r.body, nullptr, false);
                bool told = reply.is_object() && reply.value("status", 0) == 1;
                report.outcome = told ? OfferReport::Told : OfferReport::Refused;
                if (reply.is_object() && reply.contains("info") && reply["info"].is_string())
                    report.info = reply["info"].get<std::string>();
            }
            // A completion that earns nothing is worth a warning: the user did the offer.
            const char* how = report.outcome == OfferReport::Told      ? "confirmed by the network"
                              : report.outcome == OfferReport::Refused ? "refused by the network"
                                                                       : "not delivered to the network";
            if (report.outcome == OfferReport::Told)
                sys::debugLogf("%s: completion of %lld points %s", network.c_str(), points, how);
            else
                sys::warningLogf("%s: completion of %lld points %s", network.c_str(), points, how);
            if (done) sys::performOnMain([done, report] { done(report); });
        });
    };
    for (OfferWallClient* client : allWallClients()) client->reportCompletion = hook;
}

}  // namespace services

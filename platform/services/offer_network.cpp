/*
 * Connects the offer-wall clients to a network endpoint: installOfferNetwork sets every client's
 * reportCompletion hook to a lambda that posts the completion as a form. Each call of the hook
 * builds the request on the caller's thread, runs it on a spawned thread, turns the reply into
 * told, refused or unreachable, logs the outcome, and delivers the report to the done callback on
 * the main thread.
 */
#include "services/offer_network.h"

#include <cctype>

#include "net/form.h"
#include "net/http.h"
#include "net/json_reader.h"
#include "net/json_values.h"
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
    // The network name is lower-cased so any spelling of it gives one form value; points are
    // written as a decimal integer.
    return net::formBody({{"network", lower(c.network)}, {"user", c.userId}, {"points", std::to_string(c.points)}});
}

void installOfferNetwork(const std::string& networkUrl) {
    if (networkUrl.empty()) {
        // An empty address clears the hook on every client, so later completions report that there
        // is no network.
        for (OfferWallClient* client : allWallClients()) client->reportCompletion = nullptr;
        return;
    }
    // No separator is added, so networkUrl needs its trailing slash for the path to join
    // correctly.
    const std::string url = networkUrl + "complete";
    auto hook = [url](const OfferCompletion& c, OfferReportDone done) {
        net::HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = offerCompletionBody(c);
        request.timeoutSeconds = 30;
        // Only the name and points are copied for the log lines, so the completion itself need not
        // outlive the hook call.
        const std::string network = c.network;
        const long long points = c.points;
        // The wall goes on while its network answers.
        sys::spawnThread([request = std::move(request), network, points, done = std::move(done)] {
            net::HttpResponse r = net::perform(request);
            // Starts as unreachable, which a failed request leaves in place; only a response with
            // ok set is read as told or refused.
            OfferReport report{OfferReport::Unreachable, ""};
            if (r.ok) {
                // Read as every reply is: a status that is no number reads 0 (refused), never throws.
                const auto reply = net::readJson(r.body).value_or(nullptr);
                bool told = reply.is_object() && net::asInt(net::field(reply, "status")) == 1;
                report.outcome = told ? OfferReport::Told : OfferReport::Refused;
                report.info = net::asText(net::field(reply, "info"));
            }
            // A completion that earns nothing is worth a warning: the user did the offer.
            const char* how = report.outcome == OfferReport::Told      ? "confirmed by the network"
                              : report.outcome == OfferReport::Refused ? "refused by the network"
                                                                       : "not delivered to the network";
            if (report.outcome == OfferReport::Told)
                sys::debugLogf("%s: completion of %lld points %s", network.c_str(), points, how);
            else
                sys::warningLogf("%s: completion of %lld points %s", network.c_str(), points, how);
            // A null done skips the main-thread hop; the report is copied into the posted task.
            if (done) sys::performOnMain([done, report] { done(report); });
        });
    };
    for (OfferWallClient* client : allWallClients()) client->reportCompletion = hook;
}

}  // namespace services

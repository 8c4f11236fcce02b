#pragma once
// Stands in for the advertising networks' own servers: when an offer is completed in a wall, the
// network tells the application's server so, server to server, through its signed endpoint
// `Offer/postback`. The application itself never reports points.
#include <string>

#include "services/offer_walls.h"

namespace services {

// The signed form body the network sends for one completion: network, user, points, txid and
// sign = lower-case hex HMAC-SHA256 keyed with the shared secret over
// "network=..&user=..&points=..&txid=..". The network is named in lower case ("youmi").
std::string offerPostbackBody(const OfferCompletion& completion, const std::string& txid, const std::string& secret);

// Installs on every client a postback hook that posts the signed request to
// baseUrl + "Offer/postback" on a thread of its own, each completion with a fresh transaction id.
// A completion without a user (nobody logged in) or without points is not sent. An empty secret
// removes the hooks. The secret and the request body are never logged.
void installHttpPostback(const std::string& baseUrl, const std::string& secret);

}  // namespace services

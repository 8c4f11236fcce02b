#pragma once
// Stands in for what a real offer wall does when the user completes an offer: it tells its own
// network's server, which credits the user by reporting the completion to the application's
// server itself, server to server, signed with a secret the application never holds.
#include <string>

#include "services/offer_walls.h"

namespace services {

// The form body a wall sends its network for one completion: network (lower case), user, points.
std::string offerCompletionBody(const OfferCompletion& completion);

// Installs on every wall's client (the five and DianJoy) a hook that posts each completion to networkUrl + "complete" on a
// thread of its own and hands the network's answer to the main thread. An empty address removes
// the hooks. The request body is never logged.
void installOfferNetwork(const std::string& networkUrl);

}  // namespace services

#pragma once
// The application's own settings: the server it talks to, the offer-wall channel's credentials, the
// payout signing key, the offer network and the request time-outs.

namespace AppSettings {

// Makes the application's keys and defaults known to the settings (so `--help` lists them and a
// config file or flag may give them) and tells reachability which server the application talks to.
// Called once at start, before the settings are loaded; calling it again changes nothing.
void define();

}  // namespace AppSettings

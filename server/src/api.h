#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "form.h"
#include "store.h"

namespace tobrin::server {

constexpr const char* kSessionCookie = "TOBRINSID";
constexpr int kStatusNoSession = 700;

// What an endpoint sees of one request.
struct Call {
    Store& store;
    Db& db;
    const Form& form;
    std::optional<std::int64_t> user;  // from the session cookie
    std::string token;                 // the session cookie's value, checked or not
    std::string remote_addr;
    std::string set_cookie;  // filled by login and logout
};

using Endpoint = nlohmann::json (*)(Call&);

// What answering an endpoint costs, which decides where it runs.
enum class Cost {
    read,    // answered on the thread the request arrived on
    write,   // quick writes: shares a write transaction with the others waiting (Store::write)
    hash,    // hashes a password: waits its turn for a worker thread
};

struct EndpointInfo {
    bool needs_session;
    Endpoint run;
    Cost cost = Cost::read;
};

// Endpoints by path below "/index.php/", e.g. "Public/login".
const EndpointInfo* find_endpoint(std::string_view path);

// The reply envelope: {status, info, data}.
nlohmann::json envelope(int status, const std::string& info, nlohmann::json data = nlohmann::json::object());

// The static web pages by path below "/index.php/"; nullptr when there is none.
const char* find_page(std::string_view path);

// Compares dotted version numbers ("1.10" > "1.9"); non-digits end a part.
int compare_versions(std::string_view a, std::string_view b);

}  // namespace tobrin::server

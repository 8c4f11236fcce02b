#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Whether a user is logged in, and that user's account record, in memory only: every launch
// starts logged out. Read and written on the main thread.
class AccountController {
public:
    using Record = nlohmann::ordered_json;

    static bool isLogin();
    static signed char getAccountState();
    static void setAccountState(int state);
    // The record itself as the server sent it, or nullptr when there is none.
    static const Record* getAccountInfo();
    static void setAccountInfo(std::optional<Record> record);
    static bool autoLogin(const nlohmann::ordered_json& object);
    static void logout();

    // The current user id: the record's `id` as text when logged in, else "". When logged in
    // without a record it is absent (nullopt).
    static std::optional<std::string> currentUserId();
    // The same, with an absent id read as "" (analytics labels and wall user ids take a text).
    static std::string currentUserIdText();
};

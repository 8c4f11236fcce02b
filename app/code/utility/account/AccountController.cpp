/*
 * Keeps the login state and the account record in two file-scope variables, so every static method
 * reads and writes one shared state for the process. State 1 means logged in. logout resets the
 * state to 0 and drops the record. currentUserId reads the record's id only while the state is 1.
 */
#include "code/utility/account/AccountController.h"

#include "code/utility/JSON/Values.h"

namespace {
int accountState = 0;
std::optional<AccountController::Record> accountInfo;
}  // namespace

bool AccountController::isLogin() { return accountState == 1; }

signed char AccountController::getAccountState() { return static_cast<signed char>(accountState); }

void AccountController::setAccountState(int state) { accountState = state; }

const AccountController::Record* AccountController::getAccountInfo() {
    return accountInfo ? &*accountInfo : nullptr;
}

void AccountController::setAccountInfo(std::optional<Record> record) { accountInfo = std::move(record); }

bool AccountController::autoLogin(const nlohmann::ordered_json&) { return false; }

void AccountController::logout() {
    setAccountState(0);
    setAccountInfo(std::nullopt);
}

std::optional<std::string> AccountController::currentUserId() {
    if (!isLogin()) return std::string();
    const Record* record = getAccountInfo();
    // A logged-in state whose record is missing, is not an object, or lacks "id" yields nullopt
    // rather than "".
    if (!record || !record->is_object() || !record->contains("id")) return std::nullopt;
    return values::asText((*record)["id"]);
}

std::string AccountController::currentUserIdText() { return currentUserId().value_or(""); }

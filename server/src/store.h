#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "backoff.h"
#include "clock.h"
#include "config.h"
#include "db.h"

namespace tobrin::server {

struct Credential {
    std::int64_t account = 0;
    std::string mobile;
    std::string password;
    std::string pay_password;
};

// The server's state: users, sessions, the points ledger, payouts, invitations,
// sign-ins and the text-message outbox, in one SQLite file in the data folder.
class Store {
public:
    static constexpr std::int64_t kSessionLifetime = 30 * 86400;

    Store(std::filesystem::path data_dir, Settings settings, std::shared_ptr<const Clock> clock);

    // True when this start created the database.
    bool created() const { return created_; }
    DbPool::Lease db() { return pool_.acquire(); }
    // A write sharing its transaction with the others waiting: see DbPool::write.
    void write(DbPool::Work work, DbPool::Done done) { pool_.write(std::move(work), std::move(done)); }
    const Settings& settings() const { return settings_; }
    std::int64_t now() const { return clock_->now(); }
    // The users' calendar day of a time (days since 1970 in the configured time zone).
    std::int64_t day_of(std::int64_t t) const;
    const std::filesystem::path& sms_file() const { return sms_file_; }

    std::string hash_secret(const std::string& plain) const;
    // A hash to check against when an account is unknown, so the time taken tells nothing.
    const std::string& dummy_hash() const { return dummy_hash_; }

    // Sessions. The cookie value is 128 random bits; only its SHA-256 is stored.
    std::optional<std::int64_t> session_user(Db& db, const std::string& token);
    std::string create_session(Db& db, std::int64_t user);
    void drop_session(Db& db, const std::string& token);
    void drop_other_sessions(Db& db, std::int64_t user, const std::string& keep_token);

    // The account record as the application reads it: every value a text.
    nlohmann::json user_record(Db& db, std::int64_t user);
    std::optional<std::int64_t> find_login(Db& db, const std::string& username);
    std::optional<std::int64_t> find_mobile(Db& db, const std::string& mobile);
    std::int64_t balance(Db& db, std::int64_t user);

    // A new account's random passwords and their hashes; slow, so made before the transaction.
    struct NewUser {
        Credential credential;
        std::string pass_hash, paypass_hash;
    };
    NewUser prepare_user(const std::string& mobile) const;
    // Within a transaction: the account made; answers its credentials with the account number.
    Credential create_user(Db& db, const NewUser& user);
    // Within a transaction: adds a ledger line and moves the points.
    void credit(Db& db, std::int64_t user, std::int64_t delta, const std::string& content);

    // Text messages: one per phone a minute. send_sms writes the outbox file as part of
    // the caller's transaction (it throws when the file cannot be written).
    bool sms_allowed(Db& db, const std::string& mobile);
    void send_sms(Db& db, const std::string& mobile, const std::string& kind, const std::string& text);

    // Failed password attempts of accounts and client addresses.
    Backoff& backoff() { return backoff_; }
    // Registrations per client address: each costs two slow hashes.
    RateLimit& registrations() { return registrations_; }

    // First start only: the demo account, with some points to spend. Its passwords go to
    // demo_account_file() (mode 0600), never to a log.
    std::optional<Credential> demo_account() const { return demo_; }
    std::filesystem::path demo_account_file() const { return data_dir_ / "demo-account.txt"; }

private:
    void create_schema();

    std::filesystem::path data_dir_;
    std::filesystem::path sms_file_;
    Settings settings_;
    std::shared_ptr<const Clock> clock_;
    DbPool pool_;
    bool created_ = false;
    std::optional<Credential> demo_;
    std::mutex sms_mu_;
    std::string dummy_hash_;
    Backoff backoff_;
    RateLimit registrations_{10, 600};
};

}  // namespace tobrin::server

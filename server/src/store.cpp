/*
 * Keeps the server's state in one SQLite file in the data folder. The constructor creates that
 * file with owner-only access when it is missing, then create_schema applies the schema, counts
 * existing point records once, and on a first start seeds a demo account with points. The other
 * methods take the caller's Db, so several of them can run inside one transaction the caller opens
 * and commits. Sessions keep only a SHA-256 of each token, credit keeps the coin column and the
 * ledger in step, and send_sms logs to a table and appends the message text to a private outbox
 * file.
 */
#include "store.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "crypto.h"
#include "form.h"

namespace tobrin::server {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Every statement is IF NOT EXISTS, so the whole text runs at each start without touching existing
// data. The CHECK keeps coin - costcoin from going negative. The two triggers keep
// coinlog_counts.n equal to the user's number of coinlog rows.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY,
  mobile TEXT NOT NULL UNIQUE,
  pass_hash TEXT NOT NULL,
  paypass_hash TEXT NOT NULL,
  nickname TEXT NOT NULL DEFAULT '',
  fullname TEXT NOT NULL DEFAULT '',
  sex TEXT NOT NULL DEFAULT '男',
  birth TEXT NOT NULL DEFAULT '',
  pid INTEGER NOT NULL DEFAULT 0,
  pidtime INTEGER NOT NULL DEFAULT 0,
  coin INTEGER NOT NULL DEFAULT 0,
  costcoin INTEGER NOT NULL DEFAULT 0,
  userip TEXT NOT NULL DEFAULT '',
  addtime INTEGER NOT NULL,
  sign_day INTEGER NOT NULL DEFAULT -1,
  sign_streak INTEGER NOT NULL DEFAULT 0,
  CHECK (coin >= costcoin));
CREATE INDEX IF NOT EXISTS users_pid ON users(pid, pidtime);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
-- Every login clears the expired sessions.
CREATE INDEX IF NOT EXISTS sessions_expires ON sessions(expires);
CREATE TABLE IF NOT EXISTS coinlog(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  coin INTEGER NOT NULL,
  content TEXT NOT NULL,
  addtime INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS coinlog_user ON coinlog(user_id, id);
CREATE INDEX IF NOT EXISTS coinlog_time ON coinlog(addtime);
-- Each account's number of point records, kept as they come and go: counting them at every
-- account read took time in proportion to the account's history.
CREATE TABLE IF NOT EXISTS coinlog_counts(
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  n INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS coinlog_counted AFTER INSERT ON coinlog BEGIN
  INSERT INTO coinlog_counts(user_id, n) VALUES(NEW.user_id, 1) ON CONFLICT(user_id) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS coinlog_uncounted AFTER DELETE ON coinlog BEGIN
  UPDATE coinlog_counts SET n = n - 1 WHERE user_id = OLD.user_id;
END;
CREATE TABLE IF NOT EXISTS payouts(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  paytype TEXT NOT NULL,
  account TEXT NOT NULL,
  holder TEXT NOT NULL,
  amount INTEGER NOT NULL,
  coin INTEGER NOT NULL,
  sign TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL,
  addtime INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS payouts_user ON payouts(user_id, id);
CREATE TABLE IF NOT EXISTS payout_replies(
  sign TEXT PRIMARY KEY REFERENCES payouts(sign),
  user_id INTEGER NOT NULL REFERENCES users(id),
  reply TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sms(
  id INTEGER PRIMARY KEY,
  mobile TEXT NOT NULL,
  kind TEXT NOT NULL,
  addtime INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sms_mobile ON sms(mobile, addtime);
CREATE TABLE IF NOT EXISTS pending_passwords(
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  pass_hash TEXT NOT NULL,
  addtime INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS postbacks(
  network TEXT NOT NULL,
  txid TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  points INTEGER NOT NULL,
  addtime INTEGER NOT NULL,
  PRIMARY KEY(network, txid));
)sql";

// A first start makes the demo account only when no user already has this mobile number.
const char* kDemoMobile = "13800000000";
constexpr std::int64_t kDemoPoints = 5000;

}  // namespace

Store::Store(fs::path data_dir, Settings settings, std::shared_ptr<const Clock> clock)
    : data_dir_(std::move(data_dir)),
      sms_file_(data_dir_ / "sms-outbox.jsonl"),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      pool_(data_dir_ / "tobrin.db") {
    // O_EXCL makes the create fail, rather than open, if another process made the file in the
    // meantime.
    const fs::path file = data_dir_ / "tobrin.db";
    if (!fs::exists(file)) {
        // Made private before SQLite opens it; its journal files take the same mode.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot create " + file.string());
        ::close(fd);
    }
    // The input is random and matches no password, and it is hashed with the same iteration count
    // as real secrets, so a check against it costs as much as one against a real hash.
    dummy_hash_ = hash_secret(crypto::random_hex(8));
    create_schema();
}

void Store::create_schema() {
    // Schema, count backfill and demo seeding share one transaction and commit together.
    auto db = pool_.acquire();
    Transaction tx(*db);
    // A data folder from before the counts were kept has its records counted once.
    const bool counted = Stmt(*db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'coinlog_counts'").step();
    db->exec(kSchema);
    // The check above ran before kSchema created the table. Here, a user with three existing
    // coinlog rows gets n = 3, and the triggers keep it from then on.
    if (!counted) db->exec("INSERT INTO coinlog_counts(user_id, n) SELECT user_id, COUNT(*) FROM coinlog GROUP BY user_id");
    // The 'created' row is written on the first start only, so its absence is what marks a new
    // database.
    bool fresh = !Stmt(*db, "SELECT 1 FROM meta WHERE key='created'").step();
    if (fresh) {
        Stmt(*db, "INSERT INTO meta(key, value) VALUES('created', ?)").with(now()).run();
        if (!find_mobile(*db, kDemoMobile)) {
            Credential demo;
            demo.mobile = kDemoMobile;
            demo.password = crypto::random_password(8);
            demo.pay_password = crypto::random_password(6);
            // The new id is one above the highest, or 100001 for the first account. With 100004
            // the highest, the next is 100005.
            Stmt(*db,
                 "INSERT INTO users(id, mobile, pass_hash, paypass_hash, nickname, addtime) "
                 "VALUES((SELECT COALESCE(MAX(id), 100000) + 1 FROM users), ?, ?, ?, 'demo', ?)")
                .with(demo.mobile, hash_secret(demo.password), hash_secret(demo.pay_password), now())
                .run();
            demo.account = db->last_id();
            // Goes through credit, so the points also get a ledger line, which the trigger counts.
            credit(*db, demo.account, kDemoPoints, "新手体验积分");
            write_private_file(demo_account_file(), "demo account: " + std::to_string(demo.account) +
                                                        " password: " + demo.password +
                                                        " withdrawal password: " + demo.pay_password + "\n");
            demo_ = demo;
        }
    }
    tx.commit();
    // Set only after the commit has succeeded.
    created_ = fresh;
}

std::int64_t Store::day_of(std::int64_t t) const {
    std::int64_t local = t + std::int64_t{settings_.tz_offset_minutes} * 60;
    // Floors toward minus infinity for times before 1970 in local time. With local = -1, (-1 -
    // 86399) / 86400 = -1, the day before day 0, where plain division would give 0. With an offset
    // of 480 minutes, t = 57600 gives local 86400, which is day 1.
    return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

std::string Store::hash_secret(const std::string& plain) const {
    return crypto::hash_password(plain, settings_.pbkdf2_iterations);
}

std::optional<std::int64_t> Store::session_user(Db& db, const std::string& token) {
    // Any length other than 32 is refused without a query. A session whose expiry equals now
    // counts as ended.
    if (token.size() != 32) return std::nullopt;
    Stmt st(db, "SELECT user_id FROM sessions WHERE token_hash = ? AND expires > ?");
    st.with(crypto::sha256_hex(token), now());
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

std::string Store::create_session(Db& db, std::int64_t user) {
    // The plain token goes only to the caller; the table holds its hash, valid for
    // kSessionLifetime (30 days) from now.
    std::string token = crypto::random_hex(16);
    Stmt(db, "DELETE FROM sessions WHERE expires <= ?").with(now()).run();
    Stmt(db, "INSERT INTO sessions(token_hash, user_id, expires) VALUES(?, ?, ?)")
        .with(crypto::sha256_hex(token), user, now() + kSessionLifetime)
        .run();
    return token;
}

void Store::drop_session(Db& db, const std::string& token) {
    Stmt(db, "DELETE FROM sessions WHERE token_hash = ?").with(crypto::sha256_hex(token)).run();
}

void Store::drop_other_sessions(Db& db, std::int64_t user, const std::string& keep_token) {
    // Every session of the user is deleted except the one whose hash matches keep_token. If none
    // matches, all of them go.
    Stmt(db, "DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?")
        .with(user, crypto::sha256_hex(keep_token))
        .run();
}

json Store::user_record(Db& db, std::int64_t user) {
    // One query: the record count comes from coinlog_counts (0 when the user has no row there),
    // and the last two are the user's payouts and the users whose pid is this id.
    Stmt st(db,
            "SELECT id, mobile, nickname, fullname, sex, birth, pid, coin, costcoin, userip, addtime, "
            "COALESCE((SELECT n FROM coinlog_counts WHERE user_id = users.id), 0), "
            "(SELECT COUNT(*) FROM payouts WHERE user_id = users.id), "
            "(SELECT COUNT(*) FROM users AS u WHERE u.pid = users.id) "
            "FROM users WHERE id = ?");
    st.with(user);
    if (!st.step()) throw DbError("no such user");
    auto s = [](std::int64_t v) { return std::to_string(v); };
    json r = json::object();
    r["id"] = s(st.integer(0));
    r["mobile"] = st.text(1);
    r["nickname"] = st.text(2);
    r["fullname"] = st.text(3);
    r["sex"] = st.text(4);
    r["birth"] = st.text(5);
    r["pid"] = s(st.integer(6));
    r["coin"] = s(st.integer(7));
    r["costcoin"] = s(st.integer(8));
    // Derived, not stored: coin 5000 and costcoin 1200 give "3800".
    r["restcoin"] = s(st.integer(7) - st.integer(8));
    r["coinnum"] = s(st.integer(11));
    r["banknum"] = s(st.integer(12));
    r["tuiguangnum"] = s(st.integer(13));
    r["userip"] = st.text(9);
    r["addtime"] = s(st.integer(10));
    return r;
}

std::optional<std::int64_t> Store::find_mobile(Db& db, const std::string& mobile) {
    Stmt st(db, "SELECT id FROM users WHERE mobile = ?");
    st.with(mobile);
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

std::optional<std::int64_t> Store::find_login(Db& db, const std::string& username) {
    // A mobile match wins. Otherwise a name of 1 to 12 digits is tried as an account id: "100001"
    // is looked up, while "abc" or a 13-digit name gives nullopt. The 12-digit cap keeps stoll
    // well inside int64.
    if (auto id = find_mobile(db, username)) return id;
    if (username.empty() || username.size() > 12) return std::nullopt;
    for (char c : username)
        if (c < '0' || c > '9') return std::nullopt;
    Stmt st(db, "SELECT id FROM users WHERE id = ?");
    st.with(std::stoll(username));
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

std::int64_t Store::balance(Db& db, std::int64_t user) {
    // Throws for an unknown user, the same as user_record.
    Stmt st(db, "SELECT coin - costcoin FROM users WHERE id = ?");
    st.with(user);
    if (!st.step()) throw DbError("no such user");
    return st.integer(0);
}

// Touches no database, so the two slow hashes run outside any transaction.
Store::NewUser Store::prepare_user(const std::string& mobile) const {
    NewUser u;
    u.credential.mobile = mobile;
    u.credential.password = crypto::random_password(8);
    u.credential.pay_password = crypto::random_password(6);
    u.pass_hash = hash_secret(u.credential.password);
    u.paypass_hash = hash_secret(u.credential.pay_password);
    return u;
}

Credential Store::create_user(Db& db, const NewUser& user) {
    // Same id rule as the demo account. The UNIQUE constraint on mobile refuses a second account
    // with the same number.
    Stmt(db,
         "INSERT INTO users(id, mobile, pass_hash, paypass_hash, addtime) "
         "VALUES((SELECT COALESCE(MAX(id), 100000) + 1 FROM users), ?, ?, ?, ?)")
        .with(user.credential.mobile, user.pass_hash, user.paypass_hash, now())
        .run();
    Credential c = user.credential;
    c.account = db.last_id();
    return c;
}

void Store::credit(Db& db, std::int64_t user, std::int64_t delta, const std::string& content) {
    Stmt(db, "UPDATE users SET coin = coin + ? WHERE id = ?").with(delta, user).run();
    // An unknown user changes no row and throws before any ledger line is written. A negative
    // delta that would take coin below costcoin is refused by the CHECK.
    if (db.changes() != 1) throw DbError("no such user");
    Stmt(db, "INSERT INTO coinlog(user_id, coin, content, addtime) VALUES(?, ?, ?, ?)")
        .with(user, delta, content, now())
        .run();
}

bool Store::sms_allowed(Db& db, const std::string& mobile) {
    Stmt st(db, "SELECT 1 FROM sms WHERE mobile = ? AND addtime > ?");
    // Refused while a message to the number was sent in the last 60 seconds. One sent exactly 60
    // seconds ago no longer blocks.
    st.with(mobile, now() - 60);
    return !st.step();
}

void Store::send_sms(Db& db, const std::string& mobile, const std::string& kind, const std::string& text) {
    // The outbox table keeps who was texted and why; the text itself, which carries a
    // password, goes only to the private outbox file that stands in for the phone.
    Stmt(db, "INSERT INTO sms(mobile, kind, addtime) VALUES(?, ?, ?)").with(mobile, kind, now()).run();
    // The table row goes in first, inside the caller's transaction. The line is built before
    // locking, so the mutex covers only the file append.
    std::string line = json{{"time", now()}, {"mobile", mobile}, {"kind", kind}, {"text", text}}.dump() + "\n";
    // Serializes appends from worker threads, so each line is written whole. The file is reopened
    // on each call with O_APPEND.
    std::lock_guard lock(sms_mu_);
    int fd = ::open(sms_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw DbError("cannot open the text-message outbox");
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok) throw DbError("cannot write the text-message outbox");
}

}  // namespace tobrin::server

/*
 * Serves the client's HTTP API: each handler reads its form from the Call, works against the
 * database through Store and Stmt, and returns a status/info/data envelope, with 1 for success and
 * 0 for a refusal. The handlers cover version checks, the earning-channel list, accounts and
 * passwords, daily sign-in, the lottery, payouts, record lists, rankings and offer-wall postbacks;
 * kEndpoints maps each request path to its handler. Handlers that change data write inside one
 * Transaction and commit only after every refusal check has passed. Slow password hashes are
 * computed before that transaction where the code can do so. Password attempts pass through Guess,
 * which backs off repeated failures.
 */
#include "api.h"

#include <array>
#include <map>

#include "crypto.h"

namespace tobrin::server {
using nlohmann::json;

namespace {

// Points taken for each lottery draw, checked against the balance before the draw.
constexpr std::int64_t kLotteryCost = 20;
// Points credited once to a user who names an inviter for the first time.
constexpr std::int64_t kInviterReward = 10;
// Payout cost rate: a 30-yuan payout costs 30 * 100 = 3000 points.
constexpr std::int64_t kPointsPerYuan = 100;
// Allowed gap, in seconds, between a payout's timetamp and the server clock in either direction.
// rank() also treats now() as seconds.
constexpr std::int64_t kPayClockSkew = 600;
// Bounds for a new password's length, counted by utf8_length, so in characters rather than bytes.
constexpr std::size_t kPasswordMin = 6, kPasswordMax = 32;

json ok(const std::string& info, json data = json::object()) { return envelope(1, info, std::move(data)); }
json fail(const std::string& info) { return envelope(0, info); }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Eleven ASCII digits with a leading 1; "+8613800000000" fails because its length and first
// character don't match.
bool is_mobile(std::string_view s) { return s.size() == 11 && s[0] == '1' && all_digits(s); }

// Keeps the first three and last four digits, so "13812345678" becomes "138****5678". Any other
// length is returned unchanged.
std::string mask_mobile(const std::string& m) { return m.size() == 11 ? m.substr(0, 3) + "****" + m.substr(7) : m; }

std::int64_t page_number(const Form& f) { return f.integer("n", 1, 1000000); }
std::int64_t page_size(const Form& f) { return f.integer("perPage", 1, 100); }

// The page shape shared by every list reply: the rows plus a total, which may cover more rows than
// this page holds.
json page_data(json rows, std::int64_t total) { return json{{"data", std::move(rows)}, {"total", total}}; }

// ---- start-up, channel list, version ----

// One reply for both forms of the check: the start-up check and the More tab read `info`
// and `url`, the older settings menu reads `data`.`con`.
json version_check(Call& c) {
    // The version text is only compared, never stored. An empty value compares as 0 in every part,
    // so any latest version above 0 counts as newer.
    std::string version = c.form.text("version", 32);
    const Settings& s = c.store.settings();
    bool newer = compare_versions(s.latest_version, version) > 0;
    if (!newer) {
        // Status 0 here means "up to date", not an error. The URL is still copied to the top level
        // for readers of either form.
        json r = envelope(0, "当前已是最新版本", json{{"version", s.latest_version}, {"url", s.download_url}});
        r["url"] = s.download_url;
        return r;
    }
    std::string text = "发现新版本 " + s.latest_version + "，请立即更新";
    json r = envelope(1, text, json{{"version", s.latest_version}, {"url", s.download_url}, {"con", text}});
    r["url"] = s.download_url;
    return r;
}

json adlist(Call& c) {
    std::int64_t n = page_number(c.form), per = page_size(c.form);
    const Settings& s = c.store.settings();
    const std::array<json, 5> channels = {
        json{{"id", "1"}, {"adname", "O2Omobi"}, {"addate", ""}, {"adsource", "autosign"}},
        json{{"id", "2"},
             {"adname", "YouMi"},
             {"addate", s.youmi_app_id + "&&" + s.youmi_app_secret},
             {"adsource", "offerwall"}},
        json{{"id", "3"}, {"adname", "DianRu"}, {"addate", s.dianru_app_key}, {"adsource", "offerwall"}},
        json{{"id", "4"}, {"adname", "Adwo"}, {"addate", s.adwo_publisher_id}, {"adsource", "offerwall"}},
        json{{"id", "5"}, {"adname", "Waps"}, {"addate", s.waps_app_id}, {"adsource", "offerwall"}},
    };
    json list = json::array();
    // Page n of per rows takes indexes (n-1)*per up to n*per, clipped to the five channels. With
    // per=3, page 1 gets indexes 0-2 and page 2 gets 3-4; a page past the end is empty.
    for (std::int64_t i = (n - 1) * per; i < n * per && i < static_cast<std::int64_t>(channels.size()); ++i)
        list.push_back(channels[static_cast<std::size_t>(i)]);
    // The client drops the last entry of a first page; this one is there to be dropped.
    if (n == 1) list.push_back(json{{"id", "0"}, {"adname", ""}, {"addate", ""}, {"adsource", "none"}});
    // adtotal counts the five channels only, not the padding entry added to the first page.
    return ok("", json{{"adlist", list}, {"adtotal", static_cast<std::int64_t>(channels.size())}});
}

// ---- accounts ----

std::string cookie_for(const std::string& token) {
    // HttpOnly keeps the token out of page scripts. SameSite=Lax withholds the cookie on
    // cross-site sub-requests.
    return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax";
}

// Password guesses back off per account at each client address, and per client address over all
// accounts (many users may share one). Account numbers are easy to guess: a stranger's failures
// close an account only to the stranger's address, never to its owner elsewhere.
constexpr Backoff::Rule kPerAccount{5}, kPerAddress{20};

// Wraps the two backoff keys for one password check. The caller calls refused() first, then
// failed() or succeeded() depending on whether the secret matched.
class Guess {
public:
    // `account` names what is guessed ("login:<id>"); `anywhere` makes its failures count at
    // every address (a secret only the session's holder can try).
    Guess(Call& c, const std::string& account, const char* kind, bool anywhere = false)
        : c_(c),
          account_(anywhere ? account : account + "@" + c.remote_addr),
          address_(std::string(kind) + "@" + c.remote_addr) {}
    // The refusal while the account or the address has to wait.
    std::optional<json> refused() const {
        std::int64_t now = c_.store.now();
        auto wait = std::max(c_.store.backoff().closed(account_, now).value_or(0),
                             c_.store.backoff().closed(address_, now).value_or(0));
        // The longer of the two waits decides, so a closed address blocks every account tried from
        // it.
        if (wait <= 0) return std::nullopt;
        // Waits under a minute are shown in seconds; longer waits are shown in minutes, rounded
        // up, so 61 seconds reads as 2 minutes.
        std::string when = wait < 60 ? std::to_string(wait) + "秒" : std::to_string((wait + 59) / 60) + "分钟";
        return fail("密码错误次数过多，请" + when + "后再试");
    }
    void failed() const {
        // Failures count against both keys, the account key with the tighter per-account rule.
        c_.store.backoff().failed(account_, kPerAccount, c_.store.now());
        c_.store.backoff().failed(address_, kPerAddress, c_.store.now());
    }
    // Only the account key is cleared, so one success from an address doesn't reset that address's
    // count across all accounts.
    void succeeded() const { c_.store.backoff().succeeded(account_); }

private:
    Call& c_;
    std::string account_, address_;
};

std::string column_text(Db& db, const char* sql, std::int64_t id) {
    Stmt st(db, sql);
    st.with(id);
    // An empty string means no row. verify_password is then handed an empty hash.
    return st.step() ? st.text(0) : std::string();
}

json login(Call& c) {
    std::string username = c.form.text("username", 32);
    std::string password = c.form.text("password", 64);
    for (const char* key : {"pid", "os", "version", "hardware", "softver", "mac", "clientip", "imei", "nettype", "uuid",
                            "isjarbroken", "telephone", "screen"})
        c.form.optional_text(key, 128);
    if (username.empty()) return fail("帐号不能为空");
    if (password.empty()) return fail("密码不能为空");

    auto id = c.store.find_login(c.db, username);
    // An unknown username still gets a backoff key, derived from the name itself, so guessing it
    // is throttled too.
    Guess guess(c, id ? "login:" + std::to_string(*id) : "login?" + username, "login");
    std::string stored, pending;
    if (id) {
        stored = column_text(c.db, "SELECT pass_hash FROM users WHERE id = ?", *id);
        pending = column_text(c.db, "SELECT pass_hash FROM pending_passwords WHERE user_id = ?", *id);
    }
    bool good = false, recovered = false;
    // While the account is backed off, only the pending recovery password can get through. Any
    // other attempt gets the wait message without being counted again.
    if (auto refused = guess.refused()) {
        // The password texted by recovery still logs in: it is random, new, and good only once.
        if (pending.empty() || !crypto::verify_password(password, pending)) return *refused;
        recovered = true;
    } else {
        // The slow hash runs also for an unknown account, so timing tells nothing.
        good = crypto::verify_password(password, stored.empty() ? c.store.dummy_hash() : stored) && !stored.empty();
        // A password texted by recovery takes over at its first login.
        recovered = !good && !pending.empty() && crypto::verify_password(password, pending);
        if (!good && !recovered) {
            guess.failed();
            return fail("帐号或密码错误");
        }
    }
    // Reached only with id set: good needs a stored hash, and recovered needs a pending one, and
    // both are loaded only for a known id.
    guess.succeeded();

    Transaction tx(c.db);
    if (recovered) {
        // Promotes the pending hash to the real one and removes only that pending row, matched by
        // its hash.
        Stmt(c.db, "UPDATE users SET pass_hash = ? WHERE id = ?").with(pending, *id).run();
        Stmt(c.db, "DELETE FROM pending_passwords WHERE user_id = ? AND pass_hash = ?").with(*id, pending).run();
        // Whoever logged in with the old password is logged out.
        Stmt(c.db, "DELETE FROM sessions WHERE user_id = ?").with(*id).run();
    }
    // Any session the request already carried is dropped before a new one is created, so one
    // client holds a single token per login.
    if (!c.token.empty()) c.store.drop_session(c.db, c.token);
    // The client address is recorded on every successful login.
    Stmt(c.db, "UPDATE users SET userip = ? WHERE id = ?").with(c.remote_addr, *id).run();
    std::string token = c.store.create_session(c.db, *id);
    json record = c.store.user_record(c.db, *id);
    // The cookie is set only after commit, so a failed write leaves the client's session as it
    // was.
    tx.commit();
    c.set_cookie = cookie_for(token);
    return ok("登录成功", std::move(record));
}

json logout(Call& c) {
    if (!c.token.empty()) {
        Transaction tx(c.db);
        c.store.drop_session(c.db, c.token);
        tx.commit();
    }
    // An empty value with Max-Age=0 tells the browser to delete the cookie, even when no session
    // was stored.
    c.set_cookie = std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0";
    return ok("您已安全退出");
}

json reg(Call& c) {
    std::string mobile = c.form.text("mobile", 20);
    if (!is_mobile(mobile)) return fail("手机号格式不合法");
    // The cheap refusals first; they are checked again in the transaction.
    if (c.store.find_mobile(c.db, mobile)) return fail("该手机号已注册，请直接登录");
    if (!c.store.sms_allowed(c.db, mobile)) return fail("60秒内只能发送一次短信");
    // A per-address registration quota, taken before hashing so that refused callers don't cost a
    // slow hash.
    if (!c.store.registrations().take(c.remote_addr, c.store.now())) return fail("注册过于频繁，请稍后再试");
    // Hashed before the write transaction, which everyone's writes wait for.
    const Store::NewUser user = c.store.prepare_user(mobile);
    Transaction tx(c.db);
    // The same checks again under the transaction, because another request may have registered or
    // texted this number since the first check.
    if (c.store.find_mobile(c.db, mobile)) return fail("该手机号已注册，请直接登录");
    if (!c.store.sms_allowed(c.db, mobile)) return fail("60秒内只能发送一次短信");
    Credential cred = c.store.create_user(c.db, user);
    // The SMS is queued in the same transaction, so the texted credentials match the committed
    // account.
    c.store.send_sms(c.db, mobile, "register",
                     "【Tobrin】欢迎注册Tobrin！您的Tobrin帐号：" + std::to_string(cred.account) + "，登录密码：" +
                         cred.password + "，提现密码：" + cred.pay_password + "。请妥善保管。");
    tx.commit();
    return ok("注册成功，Tobrin帐号和密码已通过短信发送到您的手机，请注意查收");
}

json getpass(Call& c) {
    std::string mobile = c.form.text("mobile", 20);
    if (!is_mobile(mobile)) return fail("手机号格式不合法");
    // The new password and its hash are made before the transaction; the cost is wasted if the
    // number turns out to be unknown.
    std::string password = crypto::random_password(8);
    std::string hash = c.store.hash_secret(password);
    Transaction tx(c.db);
    auto id = c.store.find_mobile(c.db, mobile);
    if (!id) return fail("该手机号未注册");
    // The 60-second SMS limit per number applies here as it does for registration.
    if (!c.store.sms_allowed(c.db, mobile)) return fail("60秒内只能发送一次短信");
    // Pending until it is first used: whoever knows only the phone number locks nobody out.
    Stmt(c.db, "INSERT OR REPLACE INTO pending_passwords(user_id, pass_hash, addtime) VALUES(?, ?, ?)")
        .with(*id, hash, c.store.now())
        .run();
    c.store.send_sms(
        c.db, mobile, "getpass",
        "【Tobrin】您的Tobrin帐号：" + std::to_string(*id) + "，新的登录密码：" + password + "。请登录后及时修改。");
    tx.commit();
    return ok("新密码已通过短信发送到您的手机，请注意查收");
}

// Reads *c.user without checking it; the endpoint table marks this handler as one that needs a
// user.
json getuserinfo(Call& c) { return ok("", c.store.user_record(c.db, *c.user)); }

bool valid_date(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    if (!all_digits(s.substr(0, 4)) || !all_digits(s.substr(5, 2)) || !all_digits(s.substr(8, 2))) return false;
    // stoi is safe here because each piece was checked to be all digits and short.
    int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February gets 29 days only in leap years: 2000-02-29 passes, 1900-02-29 fails.
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

json setuserinfo(Call& c) {
    std::string nickname = c.form.text("nickname", 20);
    std::string fullname = c.form.text("fullname", 20);
    std::string sex = c.form.text("sex", 1);
    std::string birth = c.form.text("birth", 10);
    std::string pid_text = c.form.text("pid", 12);
    // Sex must be one of the two given values on every save, even when only the nickname changes.
    if (sex != "男" && sex != "女") return fail("性别只能是男或女");
    if (!birth.empty() && !valid_date(birth)) return fail("生日格式不正确");
    std::int64_t pid = 0;
    if (!pid_text.empty()) {
        std::string digits = pid_text[0] == '-' ? pid_text.substr(1) : pid_text;
        if (!all_digits(digits)) return fail("邀请人Tobrin号格式不正确");
        // Any text starting with '-' becomes -1, which the existence check below refuses. An empty
        // pid leaves the inviter untouched.
        pid = pid_text[0] == '-' ? -1 : std::stoll(digits);
    }

    Transaction tx(c.db);
    Stmt cur(c.db, "SELECT pid FROM users WHERE id = ?");
    cur.with(*c.user);
    if (!cur.step()) throw DbError("no such user");
    std::int64_t current = cur.integer(0);
    bool set_inviter = false;
    // Sending the inviter already stored counts as no change, so a form that resends its fields
    // still saves.
    if (pid != 0 && pid != current) {
        if (current != 0) return fail("邀请人一旦设定不得修改");
        if (pid == *c.user) return fail("不能填写自己为邀请人");
        Stmt exists(c.db, "SELECT 1 FROM users WHERE id = ?");
        exists.with(pid);
        // pid < 0 is checked first, so a negative id never needs a lookup to be refused.
        if (pid < 0 || !exists.step()) return fail("邀请人不存在，请仔细核对");
        set_inviter = true;
    }
    Stmt(c.db, "UPDATE users SET nickname = ?, fullname = ?, sex = ?, birth = ? WHERE id = ?")
        .with(nickname, fullname, sex, birth, *c.user)
        .run();
    if (set_inviter) {
        // The pid = 0 condition keeps the inviter write-once even if another request set one after
        // the check above.
        Stmt(c.db, "UPDATE users SET pid = ?, pidtime = ? WHERE id = ? AND pid = 0")
            .with(pid, c.store.now(), *c.user)
            .run();
        // The reward is credited in the same transaction as the inviter write.
        c.store.credit(c.db, *c.user, kInviterReward, "填写邀请人奖励");
    }
    json record = c.store.user_record(c.db, *c.user);
    tx.commit();
    return ok("保存成功", std::move(record));
}

// Shared by both password changes: column selects the login or the withdrawal secret, and the two
// messages are the replies for a wrong old password and for success.
json change_secret(Call& c, const char* column, const char* wrong_old, const char* done) {
    std::string oldpass = c.form.text("oldpass", 64);
    std::string newpass = c.form.text("newpass", 64);
    std::string newpass2 = c.form.text("newpass2", 64);
    if (oldpass.empty()) return fail("请输入旧密码");
    // The length is checked before the old password, so a bad new password costs no hash and no
    // backoff failure.
    if (utf8_length(newpass) < kPasswordMin || utf8_length(newpass) > kPasswordMax)
        return fail("新密码长度应为6到32位");
    if (newpass != newpass2) return fail("两次输入的新密码不一致");
    const bool login_password = std::string_view(column) == "pass_hash";
    // Login password failures count per account at this address, as in login. Withdrawal password
    // failures count at every address and share the key used by pay().
    Guess guess(c, (login_password ? "login:" : "paypass:") + std::to_string(*c.user),
                login_password ? "login" : "paypass", !login_password);
    if (auto refused = guess.refused()) return *refused;
    std::string stored = column_text(c.db,
                                     login_password ? "SELECT pass_hash FROM users WHERE id = ?"
                                                    : "SELECT paypass_hash FROM users WHERE id = ?",
                                     *c.user);
    // The old secret is verified outside any transaction; only the write below holds one.
    if (!crypto::verify_password(oldpass, stored)) {
        guess.failed();
        return fail(wrong_old);
    }
    guess.succeeded();
    std::string hash = c.store.hash_secret(newpass);
    Transaction tx(c.db);
    if (login_password) {
        Stmt(c.db, "UPDATE users SET pass_hash = ? WHERE id = ?").with(hash, *c.user).run();
        // Clears any pending recovery password, so an older texted password can no longer take
        // over.
        Stmt(c.db, "DELETE FROM pending_passwords WHERE user_id = ?").with(*c.user).run();
        // Other devices must log in again with the new password.
        c.store.drop_other_sessions(c.db, *c.user, c.token);
    } else {
        // Changing the withdrawal password leaves sessions in place.
        Stmt(c.db, "UPDATE users SET paypass_hash = ? WHERE id = ?").with(hash, *c.user).run();
    }
    tx.commit();
    return ok(done);
}

json changepass(Call& c) { return change_secret(c, "pass_hash", "旧密码错误", "登录密码修改成功"); }
json changepaypass(Call& c) { return change_secret(c, "paypass_hash", "旧提现密码错误", "提现密码修改成功"); }

// Replaces the withdrawal password with a random six-character one texted to the account's own
// mobile, without asking for the old one. The SMS limit is the only throttle here.
json getpaypass(Call& c) {
    std::string mobile;
    {
        Stmt st(c.db, "SELECT mobile FROM users WHERE id = ?");
        st.with(*c.user);
        if (!st.step()) throw DbError("no such user");
        mobile = st.text(0);
    }
    // The password is generated and hashed before the transaction; the cost is wasted if the SMS
    // limit then refuses.
    std::string password = crypto::random_password(6);
    std::string hash = c.store.hash_secret(password);
    Transaction tx(c.db);
    if (!c.store.sms_allowed(c.db, mobile)) return fail("60秒内只能发送一次短信");
    Stmt(c.db, "UPDATE users SET paypass_hash = ? WHERE id = ?").with(hash, *c.user).run();
    c.store.send_sms(c.db, mobile, "getpaypass", "【Tobrin】您的新提现密码：" + password + "。请妥善保管。");
    tx.commit();
    return ok("提现密码已通过短信发送到您的注册手机，请注意查收");
}

// ---- points ----

json sign(Call& c) {
    c.form.optional_text("username", 32);
    // Days come from Store::day_of. Comparing the stored sign_day with today and yesterday decides
    // repeat, streak or reset.
    const std::int64_t today = c.store.day_of(c.store.now());
    Transaction tx(c.db);
    Stmt st(c.db, "SELECT sign_day, sign_streak FROM users WHERE id = ?");
    st.with(*c.user);
    if (!st.step()) throw DbError("no such user");
    std::int64_t last = st.integer(0), streak = st.integer(1);
    if (last == today) return fail("您今天已签到，不要太贪心哦 ！");
    // Signing yesterday extends the streak; any gap, or a first sign-in, restarts it at 1.
    streak = last == today - 1 ? streak + 1 : 1;
    Stmt(c.db, "UPDATE users SET sign_day = ?, sign_streak = ? WHERE id = ?").with(today, streak, *c.user).run();
    std::int64_t points = 1;
    c.store.credit(c.db, *c.user, 1, "每日签到");
    // Bonuses fall on multiples of the streak: day 7 pays 1 + 10 = 11, and day 210 hits both
    // bonuses for 1 + 10 + 60 = 71.
    if (streak % 7 == 0) {
        c.store.credit(c.db, *c.user, 10, "连续签到7天奖励");
        points += 10;
    }
    if (streak % 30 == 0) {
        c.store.credit(c.db, *c.user, 60, "连续签到30天奖励");
        points += 60;
    }
    // restcoin is sent as a string, as in the other point replies.
    json data{{"points", points}, {"streak", streak}, {"restcoin", std::to_string(c.store.balance(c.db, *c.user))}};
    tx.commit();
    return ok("签到成功，获得" + std::to_string(points) + "积分", std::move(data));
}

json lottery(Call& c) {
    // Weights out of 10000; the expected prize stays just below the cost of a draw.
    static const std::array<std::pair<int, int>, 7> prizes = {
        {{10, 8000}, {20, 1200}, {50, 500}, {100, 250}, {500, 35}, {1000, 10}, {2000, 5}}};
    // Database errors get their own status 3 instead of propagating out. The Transaction is left
    // uncommitted when the exception unwinds it.
    try {
        Transaction tx(c.db);
        // Status 2 lets the client tell "not enough points" apart from the other failures.
        if (c.store.balance(c.db, *c.user) < kLotteryCost) return envelope(2, "积分不足");
        int roll = static_cast<int>(crypto::random_below(10000));
        int prize = prizes.back().first;
        for (auto [points, weight] : prizes) {
            // Walks the weights cumulatively: roll 8500 misses the 8000 bucket, becomes 500 and
            // lands in the 1200 bucket, so the prize is 20.
            if (roll < weight) {
                prize = points;
                break;
            }
            roll -= weight;
        }
        c.store.credit(c.db, *c.user, -kLotteryCost, "幸运抽奖消耗");
        c.store.credit(c.db, *c.user, prize, "幸运抽奖中奖");
        json data{{"lottery", prize}, {"restcoin", std::to_string(c.store.balance(c.db, *c.user))}};
        tx.commit();
        return ok("恭喜您抽中了" + std::to_string(prize) + "积分", std::move(data));
    } catch (const DbError&) {
        return envelope(3, "系统错误，请稍后再试");
    }
}

// One payout method: its paytype value, the form keys for the account, the holder and the amount,
// the label used in texts, and the only amounts allowed.
struct PayKind {
    const char* type;
    const char* number_key;
    const char* holder_key;  // nullptr: none
    const char* amount_key;
    const char* label;
    std::vector<std::int64_t> amounts;
};

const PayKind kPayKinds[] = {
    {"qq", "qqnum", nullptr, "qqamount", "Q币", {1, 2, 3, 4, 5}},
    {"mobile", "mobilenum", nullptr, "mobileamount", "话费", {10, 20}},
    {"alipay", "alipaynum", "alipayuser", "alipayamount", "支付宝", {10, 30, 50, 100, 200, 300, 500, 1000}},
    {"tenpay", "tenpaynum", "tenpayuser", "tenpayamount", "财付通", {10, 30, 50, 100, 200, 300, 500, 1000}},
};

std::string payout_text(const PayKind& k, const std::string& account, const std::string& holder, std::int64_t amount,
                        std::int64_t cost) {
    std::string a = std::to_string(amount);
    std::string what;
    // QQ and mobile payouts name only the account; the others also show the holder's name in
    // parentheses.
    if (std::string_view(k.type) == "qq")
        what = "兑换" + a + "个Q币到QQ " + account;
    else if (std::string_view(k.type) == "mobile")
        what = "充值" + a + "元话费到手机 " + account;
    else
        what = "兑换" + a + "元到" + k.label + " " + account + "（" + holder + "）";
    return what + "，消耗" + std::to_string(cost) + "积分";
}

// The reply a payout request of this account with this signature was answered with.
std::optional<json> first_reply(Call& c, const std::string& sign) {
    // Looked up by signature and user together, so one user's stored reply is never returned to
    // another user.
    Stmt st(c.db, "SELECT reply FROM payout_replies WHERE sign = ? AND user_id = ?");
    st.with(sign, *c.user);
    if (!st.step()) return std::nullopt;
    json reply = json::parse(st.text(0), nullptr, false);
    // A stored reply that can't be parsed is reported as a database error rather than answered.
    if (reply.is_discarded()) throw DbError("unreadable payout reply");
    return reply;
}

json pay(Call& c) {
    const Form& f = c.form;
    std::string paytype = f.text("paytype", 16);
    const PayKind* kind = nullptr;
    for (const auto& k : kPayKinds)
        if (paytype == k.type) kind = &k;
    if (!kind) return fail("不支持的兑换方式");
    std::string paypass = f.text("paypass", 64);
    std::string number = f.text(kind->number_key, 64);
    std::string holder = kind->holder_key ? f.text(kind->holder_key, 20) : std::string();
    std::string amount_text = f.text(kind->amount_key, 8);
    std::string os = f.text("os", 16);
    std::string version = f.text("version", 32);
    std::string timetamp = f.text("timetamp", 20);
    std::string sign = f.text("sign", 64);

    // The signed text, with the shared constant that never travels.
    std::string signed_text = "Paypass=" + paypass + "&Paytype=" + paytype + "&os=" + os + "&Version=" + version +
                              "&timetamp=" + timetamp + "&keypass=" + c.store.settings().pay_sign_key +
                              "&number=" + number + "&Amount=" + amount_text;
    // The signature is checked before anything else, including the stored-reply lookup, so an
    // unsigned request learns nothing.
    if (!crypto::equal_secret(crypto::md5_hex(signed_text), sign)) return fail("签名错误");
    // The same request again (its reply was lost on the way): the first reply, however late.
    if (auto first = first_reply(c, sign)) return *first;
    std::int64_t when = f.integer("timetamp", 0, 99999999999);
    // timetamp must be within 600 seconds of the server's now() in either direction.
    if (when < c.store.now() - kPayClockSkew || when > c.store.now() + kPayClockSkew)
        return fail("请求已过期，请检查手机时间后重试");

    std::int64_t amount = f.integer(kind->amount_key, 1, 100000);
    bool amount_ok = false;
    // The amount must be one of the fixed values for its kind; 25 fails for alipay, for example.
    for (auto a : kind->amounts) amount_ok = amount_ok || a == amount;
    if (!amount_ok) return fail("兑换金额不正确");
    if (paytype == "qq" && (number.size() < 5 || number.size() > 11 || !all_digits(number)))
        return fail("请输入正确的QQ号");
    if (paytype == "mobile" && !is_mobile(number)) return fail("请输入正确的手机号");
    if (kind->holder_key && number.empty()) return fail(std::string("请输入") + kind->label + "帐号");
    if (kind->holder_key && holder.empty()) return fail("请输入姓名");
    if (paypass.empty()) return fail("请输入提现密码");

    // Shares its key with changepaypass and counts failures at every address.
    Guess guess(c, "paypass:" + std::to_string(*c.user), "paypass", true);
    if (auto refused = guess.refused()) return *refused;
    if (!crypto::verify_password(paypass, column_text(c.db, "SELECT paypass_hash FROM users WHERE id = ?", *c.user))) {
        guess.failed();
        return fail("提现密码错误");
    }
    guess.succeeded();

    const std::int64_t cost = amount * kPointsPerYuan;
    Transaction tx(c.db);
    {
        // The same request may have been paid while this one waited.
        if (auto first = first_reply(c, sign)) return *first;
        Stmt seen(c.db, "SELECT 1 FROM payouts WHERE sign = ?");
        seen.with(sign);
        // A signature already used for any payout, by this user or another, is refused.
        if (seen.step()) return fail("请勿重复提交");
    }
    // The balance is checked under the same transaction that records the cost.
    if (c.store.balance(c.db, *c.user) < cost) return fail("积分不足，无法兑换");
    std::string text = payout_text(*kind, number, holder, amount, cost);
    Stmt(c.db,
         "INSERT INTO payouts(user_id, paytype, account, holder, amount, coin, sign, state, addtime) "
         "VALUES(?, ?, ?, ?, ?, ?, ?, 'pending', ?)")
        .with(*c.user, paytype, number, holder, amount, cost, sign, c.store.now())
        .run();
    std::int64_t id = c.db.last_id();
    // The cost is added to costcoin and logged directly in coinlog, rather than through
    // Store::credit.
    Stmt(c.db, "UPDATE users SET costcoin = costcoin + ? WHERE id = ?").with(cost, *c.user).run();
    Stmt(c.db, "INSERT INTO coinlog(user_id, coin, content, addtime) VALUES(?, ?, ?, ?)")
        .with(*c.user, -cost, text, c.store.now())
        .run();
    json data{{"id", std::to_string(id)}, {"restcoin", std::to_string(c.store.balance(c.db, *c.user))}};
    json reply = ok("兑换申请已提交，我们将在1到3个工作日内处理", std::move(data));
    // The exact reply is stored under the signature, in the same transaction, so every later copy
    // of this request gets it.
    Stmt(c.db, "INSERT INTO payout_replies(sign, user_id, reply) VALUES(?, ?, ?)")
        .with(sign, *c.user, reply.dump())
        .run();
    tx.commit();
    return reply;
}

std::int64_t count_of(Db& db, const char* sql, std::int64_t user) {
    Stmt st(db, sql);
    st.with(user);
    // A COUNT query always yields one row, so the step result isn't checked.
    st.step();
    return st.integer(0);
}

// One page of the caller's own rows, as every record list asks for it: page `n` of `perPage`
// rows from `select` (bound to the user, the page size and the offset, so it ends in
// "LIMIT ? OFFSET ?"), each row made by `row`, with the total that `count` finds for the user.
template <class Row>
json user_page(Call& c, const char* select, const char* count, Row row) {
    std::int64_t n = page_number(c.form), per = page_size(c.form);
    json rows = json::array();
    Stmt st(c.db, select);
    // The three parameters are bound in this order: user, limit and offset. Page 3 of 20 rows
    // skips 40.
    st.with(*c.user, per, (n - 1) * per);
    while (st.step()) rows.push_back(row(static_cast<const Stmt&>(st)));
    return ok("", page_data(std::move(rows), count_of(c.db, count, *c.user)));
}

json pay_log(Call& c) {
    return user_page(
        c,
        "SELECT id, paytype, account, holder, amount, coin, state, addtime FROM payouts "
        "WHERE user_id = ? ORDER BY id DESC LIMIT ? OFFSET ?",
        "SELECT COUNT(*) FROM payouts WHERE user_id = ?", [](const Stmt& st) {
            // A stored paytype that matches no kind is shown as the first kind.
            const PayKind* kind = &kPayKinds[0];
            for (const auto& k : kPayKinds)
                if (st.text(1) == k.type) kind = &k;
            std::string amount =
                std::to_string(st.integer(4)) + (std::string_view(kind->type) == "qq" ? "个Q币" : "元");
            // Only "pending" is translated; any other state is shown as stored.
            std::string state = st.text(6) == "pending" ? "处理中" : st.text(6);
            return json{{"id", std::to_string(st.integer(0))},
                        {"paytype", kind->type},
                        {"amount", amount},
                        {"addtime", st.integer(7)},
                        {"content22",
                         payout_text(*kind, st.text(2), st.text(3), st.integer(4), st.integer(5)) + "，" + state}};
        });
}

json coinlog(Call& c) {
    return user_page(
        c, "SELECT id, coin, content, addtime FROM coinlog WHERE user_id = ? ORDER BY id DESC LIMIT ? OFFSET ?",
        "SELECT COALESCE((SELECT n FROM coinlog_counts WHERE user_id = ?), 0)", [](const Stmt& st) {
            std::int64_t coin = st.integer(1);
            return json{{"id", std::to_string(st.integer(0))},
                        {"coin", (coin > 0 ? "+" : "") + std::to_string(coin)},
                        {"content", st.text(2)},
                        {"addtime", st.integer(3)}};
        });
}

json invite_user(Call& c) {
    return user_page(
        c,
        "SELECT id, nickname, mobile, coin, addtime FROM users WHERE pid = ? "
        "ORDER BY pidtime DESC, id DESC LIMIT ? OFFSET ?",
        "SELECT COUNT(*) FROM users WHERE pid = ?", [](const Stmt& st) {
            // Users without a nickname are listed by their masked mobile.
            std::string name = st.text(1).empty() ? mask_mobile(st.text(2)) : st.text(1);
            return json{{"id", std::to_string(st.integer(0))},
                        {"nickname", name},
                        {"coin", std::to_string(st.integer(3))},
                        {"addtime", st.integer(4)}};
        });
}

json rank(Call& c) {
    std::string type = c.form.text("type", 32);
    if (type != "lastweekmoney" && type != "lastweekhero") return fail("不支持的排行类型");
    // Last calendar week, Monday to Monday, in the users' time zone (1970-01-01 was a Thursday).
    const std::int64_t today = c.store.day_of(c.store.now());
    // Day 0 was a Thursday, so (day + 3) mod 7 counts the days since Monday; the extra + 7 keeps
    // the result non-negative for days before 1970. Day 4 gives 0, so it is itself a Monday.
    const std::int64_t monday = today - ((today + 3) % 7 + 7) % 7;
    const std::int64_t offset = std::int64_t{c.store.settings().tz_offset_minutes} * 60;
    // Local midnights are moved to UTC by subtracting the offset: with 480 minutes, each bound is
    // 28800 seconds earlier than the UTC-midnight day boundary.
    const std::int64_t from = (monday - 7) * 86400 - offset, to = monday * 86400 - offset;
    json rows = json::array();
    // The earning ranking sums only positive coinlog entries, so spending doesn't lower it. The
    // inviter ranking counts users whose inviter was set in that week. Both keep the top 20, with
    // ties broken by the lower id.
    Stmt st(c.db, type == "lastweekmoney"
                      ? "SELECT user_id, SUM(coin) AS s FROM coinlog WHERE coin > 0 AND addtime >= ? AND addtime < ? "
                        "GROUP BY user_id ORDER BY s DESC, user_id LIMIT 20"
                      : "SELECT pid, COUNT(*) AS s FROM users WHERE pid > 0 AND pidtime >= ? AND pidtime < ? "
                        "GROUP BY pid ORDER BY s DESC, pid LIMIT 20");
    st.with(from, to);
    int place = 0;
    while (st.step())
        rows.push_back(json{{"uid", std::to_string(st.integer(0))},
                            {"content", std::to_string(st.integer(1))},
                            {"rank", std::to_string(++place)}});
    // The total is the number of rows returned, never more than 20.
    std::int64_t total = static_cast<std::int64_t>(rows.size());
    return ok("", page_data(std::move(rows), total));
}

// ---- offer-wall postback ----

json postback(Call& c) {
    static const std::map<std::string, std::string, std::less<>> networks = {
        {"o2omobi", "O2Omobi"}, {"youmi", "有米"}, {"dianru", "点入"}, {"adwo", "安沃"}, {"waps", "万普"}, {"dianjoy", "点乐"}};
    std::string network = c.form.text("network", 16);
    std::string user = c.form.text("user", 12);
    std::string points_text = c.form.text("points", 8);
    std::string txid = c.form.text("txid", 64);
    std::string sign = c.form.text("sign", 64);
    std::string signed_text = "network=" + network + "&user=" + user + "&points=" + points_text + "&txid=" + txid;
    // The HMAC covers all four fields in this order; changing any of them invalidates the
    // signature.
    if (!crypto::equal_secret(crypto::hmac_sha256_hex(c.store.settings().postback_secret, signed_text), sign))
        return fail("签名错误");
    auto net = networks.find(network);
    if (net == networks.end()) return fail("未知的广告平台");
    if (txid.empty()) return fail("缺少交易号");
    // Points outside 1 to 100000 are handled by Form::integer's own range check.
    std::int64_t points = c.form.integer("points", 1, 100000);
    if (!all_digits(user)) return fail("用户不存在");
    // user is at most 12 digits long, so stoll can't overflow.
    std::int64_t uid = std::stoll(user);

    Transaction tx(c.db);
    Stmt exists(c.db, "SELECT 1 FROM users WHERE id = ?");
    exists.with(uid);
    if (!exists.step()) return fail("用户不存在");
    {
        Stmt seen(c.db, "SELECT 1 FROM postbacks WHERE network = ? AND txid = ?");
        seen.with(network, txid);
        // The same network and txid together count as a duplicate. The reply is still a success,
        // with credited set to false, and nothing is credited twice.
        if (seen.step()) return ok("重复的回调，已忽略", json{{"credited", false}});
    }
    // The postback is recorded before the credit, in the same transaction, so the credit and its
    // duplicate marker commit together.
    Stmt(c.db, "INSERT INTO postbacks(network, txid, user_id, points, addtime) VALUES(?, ?, ?, ?, ?)")
        .with(network, txid, uid, points, c.store.now())
        .run();
    c.store.credit(c.db, uid, points, "完成" + net->second + "任务奖励");
    tx.commit();
    return ok("ok", json{{"credited", true}});
}

// Every entry marked true reads *c.user; none of those marked false do. The entries that compute
// or verify password hashes carry Cost::hash.
const std::map<std::string, EndpointInfo, std::less<>> kEndpoints = {
    {"Public/enterapp", {false, version_check}},
    {"Public/adlist", {false, adlist}},
    {"Public/login", {false, login, Cost::hash}},
    {"Public/reg", {false, reg, Cost::hash}},
    {"Public/getpass", {false, getpass, Cost::hash}},
    {"Public/logout", {false, logout, Cost::write}},
    {"Version/check", {false, version_check}},
    {"Rank/index", {false, rank}},
    {"Offer/postback", {false, postback, Cost::write}},
    {"User/sign", {true, sign, Cost::write}},
    {"User/getuserinfo", {true, getuserinfo}},
    {"User/setuserinfo", {true, setuserinfo, Cost::write}},
    {"User/getpaypass", {true, getpaypass, Cost::hash}},
    {"User/changepass", {true, changepass, Cost::hash}},
    {"User/changepaypass", {true, changepaypass, Cost::hash}},
    {"User/lottery", {true, lottery, Cost::write}},
    {"Pay/index", {true, pay, Cost::hash}},
    {"Pay/log", {true, pay_log}},
    {"Coinlog/index", {true, coinlog}},
    {"Invite/user", {true, invite_user}},
};

}  // namespace

// Exact path match only; std::less<> lets the string_view be looked up without building a
// std::string.
const EndpointInfo* find_endpoint(std::string_view path) {
    auto it = kEndpoints.find(path);
    return it == kEndpoints.end() ? nullptr : &it->second;
}

json envelope(int status, const std::string& info, json data) {
    json r = json::object();
    r["status"] = status;
    r["info"] = info;
    r["data"] = std::move(data);
    return r;
}

// Compares dot-separated numeric parts from the left and returns -1, 0 or 1. For example, "1.10"
// beats "1.9" because 10 > 9.
int compare_versions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& s) -> long {
        long v = 0;
        std::size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000) v = v * 10 + (s[i++] - '0');
        auto dot = s.find('.');
        // The rest of the part, up to the next dot, is skipped. With no dot left the string
        // becomes empty, which guarantees the loop ends.
        s = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
        return v;
    };
    // A side that runs out reads as 0, so "1" and "1.0.0" compare equal.
    while (!a.empty() || !b.empty()) {
        long x = next(a), y = next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace tobrin::server

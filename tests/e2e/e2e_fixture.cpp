/*
 * Brings up the reference server in a fresh temporary folder with a manual clock, starts the app
 * harness against its port, and on teardown destroys both and deletes the folder. Tests drive the
 * application through the harness's taps and typing. The helpers then check what the server did by
 * scanning its settings file and text-message outbox, querying its database, or posting to it over
 * HTTP as another client would. Registration helpers return credentials parsed from the text
 * message, which openLoginFromCentre and logInOnTopScreen then type in. SetUp must run before any
 * helper, since serverDir_, port_ and h are only set there.
 */
#include "e2e/e2e_fixture.h"

#include <httplib.h>

#include <fstream>
#include <random>
#include <regex>

#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/utility/account/AccountController.h"
#include "crypto.h"
#include "db.h"
#include "services/offer_network.h"
#include "ui/label.h"
#include "ui/text_field.h"

namespace fs = std::filesystem;

namespace e2e {

void EndToEnd::SetUp() {
    std::random_device rd;
    // Two random_device draws form the folder name, so separate runs get separate server data
    // folders.
    serverDir_ = fs::temp_directory_path() / ("tobrin-e2e-server-" + std::to_string(rd()) + std::to_string(rd()));
    serverClock_ = std::make_shared<tobrin::server::ManualClock>(kStart);
    tobrin::server::ServerOptions o;
    o.data_dir = serverDir_;
    o.clock = serverClock_;
    o.pbkdf2_iterations = 2;
    o.threads = 4;
    o.demo_networks = true;
    server_ = std::make_unique<tobrin::server::Server>(o);
    // start returns the port actually bound; baseUrl and postElsewhere both build on port_.
    port_ = server_->start();

    test::HarnessOptions ho;
    ho.baseUrl = baseUrl();
    // Channel 0's wall needs credentials of some kind; the server's list brings the others'.
    ho.settings["o2omobi_app_id"] = std::string(32, 'a');
    ho.settings["o2omobi_app_secret"] = std::string(32, 'b');
    ho.settings["phone_number"] = "13900000000";
    // Payouts are signed with the constant the server shares.
    ho.settings["pay_sign_key"] = serverSetting("pay_sign_key");
    h = std::make_unique<test::AppHarness>(ho);
    // The server's version is the bundle's: the start-up check has nothing to say.
    ASSERT_FALSE(h->topAlert()) << alertMessage();
}

void EndToEnd::TearDown() {
    // The application is destroyed before the server stops. The folder is removed last, and the
    // error_code overload keeps a failed removal from throwing.
    h.reset();
    if (server_) server_->stop();
    server_.reset();
    std::error_code ec;
    fs::remove_all(serverDir_, ec);
}

std::string EndToEnd::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/index.php/"; }

std::string EndToEnd::networkUrl() const {
    return "http://127.0.0.1:" + std::to_string(server_->demo_networks_port()) + "/";
}

nlohmann::json EndToEnd::networkPostback(const std::string& network, const std::string& user, long long points,
                                         const std::string& txid) {
    // The signature is HMAC-SHA256 over exactly this field string, keyed with postback_secret. The
    // field order therefore matters, e.g. "network=waps&user=…&points=7&txid=late-1".
    const std::string fields =
        "network=" + network + "&user=" + user + "&points=" + std::to_string(points) + "&txid=" + txid;
    return postElsewhere("Offer/postback",
                         fields + "&sign=" + tobrin::server::crypto::hmac_sha256_hex(serverSetting("postback_secret"),
                                                                                     fields));
}

std::string EndToEnd::serverSetting(const std::string& key) const {
    std::ifstream in(serverDir_ / "server.conf");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

std::string EndToEnd::lastSms(const std::string& mobile) const {
    std::ifstream in(serverDir_ / "sms-outbox.jsonl");
    std::string line, text;
    // Every line is read and later matches overwrite earlier ones, so the newest message to that
    // phone wins. Lines that fail to parse come back non-objects and are skipped.
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("mobile", "") == mobile) text = j.value("text", "");
    }
    return text;
}

Credentials EndToEnd::credentialsFrom(const std::string& mobile) const {
    Credentials c{mobile, {}, {}};
    const std::string sms = lastSms(mobile);
    std::smatch m;
    if (std::regex_search(sms, m, std::regex("帐号：(\\d+)"))) c.account = m[1];
    if (std::regex_search(sms, m, std::regex("登录密码：(\\w+)"))) c.password = m[1];
    // A missing account or password stays empty and records a non-fatal failure instead of
    // stopping the test.
    EXPECT_FALSE(c.account.empty() || c.password.empty()) << "text message: " << sms;
    return c;
}

Credentials EndToEnd::registerOnPhone(const std::string& mobile) {
    // Early returns carry only the mobile, which callers detect by the empty account.
    if (!openLoginFromCentre()) return {mobile, {}, {}};
    h->tap("新用户注册");
    h->advance(1);
    auto reg = h->topScreenAs<RegisterViewController>();
    EXPECT_TRUE(reg) << h->screenText();
    if (!reg) return {mobile, {}, {}};
    fill(reg->numberField(), mobile);
    // The same label is tapped twice: first on the login screen to open registration, then on the
    // registration screen to send the number.
    h->tap("新用户注册");
    EXPECT_EQ(alertMessage(), "注册成功，Tobrin帐号和密码已通过短信发送到您的手机，请注意查收");
    dismissAlerts();
    return credentialsFrom(mobile);
}

std::string EndToEnd::payPassword(const std::string& mobile) const {
    std::smatch m;
    const std::string sms = lastSms(mobile);
    return std::regex_search(sms, m, std::regex("提现密码：(\\w+)")) ? std::string(m[1]) : std::string();
}

Credentials EndToEnd::registerOnServer(const std::string& mobile) {
    auto reply = postElsewhere("Public/reg", "mobile=" + mobile + "&ajax=1");
    // The server answers status 1 for a new registration; -1 stands for a missing field.
    EXPECT_EQ(reply.value("status", -1), 1) << reply.dump();
    return credentialsFrom(mobile);
}

std::int64_t EndToEnd::serverCoin(const std::string& account) {
    auto db = server_->store().db();
    tobrin::server::Stmt st(*db, "SELECT coin FROM users WHERE id = ?");
    // std::stoll requires a numeric account and throws otherwise; -1 means the users table has no
    // such row.
    st.with(std::stoll(account));
    return st.step() ? st.integer(0) : -1;
}

std::int64_t EndToEnd::postbackCount() {
    auto db = server_->store().db();
    tobrin::server::Stmt st(*db, "SELECT COUNT(*) FROM postbacks");
    return st.step() ? st.integer(0) : -1;
}

std::string EndToEnd::lastLedgerLine(const std::string& account) {
    auto db = server_->store().db();
    tobrin::server::Stmt st(*db, "SELECT content FROM coinlog WHERE user_id = ? ORDER BY id DESC LIMIT 1");
    st.with(std::stoll(account));
    return st.step() ? st.text(0) : std::string();
}

nlohmann::json EndToEnd::postElsewhere(const std::string& path, const std::string& body, const std::string& cookie) {
    // A separate client carrying none of the application's cookies. A failed connection gives a
    // null JSON value, and a non-JSON body gives a discarded one.
    httplib::Client cli("127.0.0.1", port_);
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    auto r = cli.Post(("/index.php/" + path).c_str(), headers, body, "application/x-www-form-urlencoded");
    if (!r) return nullptr;
    return nlohmann::json::parse(r->body, nullptr, false);
}

std::shared_ptr<AppMarketViewController> EndToEnd::hub() const {
    auto stack = h->stack(0);
    // The hub is the root of tab stack 0 and the centre the root of stack 1. Each is nullptr when
    // its stack is empty or the root is another class.
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<AppMarketViewController>(stack.front());
}

std::shared_ptr<PersonMsgViewController> EndToEnd::centre() const {
    auto stack = h->stack(1);
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<PersonMsgViewController>(stack.front());
}

void EndToEnd::fill(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    ASSERT_TRUE(field);
    // Clearing first makes the typed text replace the old value rather than append to it. Empty
    // text leaves the field focused and blank.
    field->setText("");
    h->tap(field);
    if (!text.empty()) h->type(text);
}

std::shared_ptr<LoginViewController> EndToEnd::openLoginFromCentre() {
    h->tapTab(1);
    h->advance(1);  // the push animation
    // When switching to tab 1 did not already show the login screen, the centre's visible login
    // button is used instead.
    if (!h->topScreenAs<LoginViewController>() && centre() && centre()->loginBtn() && !centre()->loginBtn()->isHidden()) {
        h->tap(centre()->loginBtn());
        h->advance(1);
    }
    auto login = h->topScreenAs<LoginViewController>();
    EXPECT_TRUE(login) << h->screenText();
    return login;
}

void EndToEnd::submitLogin(const Credentials& c) {
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login) << h->screenText();
    fill(login->numberField(), c.account);
    fill(login->passField(), c.password);
    h->tap("登录");
    h->advance(1);
}

Credentials EndToEnd::loggedInUser(const std::string& mobile) {
    Credentials c = registerOnServer(mobile);
    // If the login screen never appeared, the registered credentials are still returned, with the
    // failure recorded.
    if (!openLoginFromCentre()) return c;
    logInOnTopScreen(c);
    EXPECT_TRUE(AccountController::isLogin());
    EXPECT_EQ(h->topScreen(), centre()) << h->screenText();
    return c;
}

void EndToEnd::tapRow(int row) {
    // Channel rows are in section 0 of the hub's table.
    auto cell = hub() ? hub()->tableView()->cellForRowAtIndexPath({0, row}) : nullptr;
    ASSERT_TRUE(cell) << "no row " << row;
    h->tap(cell);
}

services::OfferWallClient& EndToEnd::wallClient(int row) { return services::offerWallClient(row); }

void EndToEnd::creditOffer(int row, long long points) {
    // The offer network is installed before the wall opens. The previously selected tab is
    // restored at the end, so callers stay where they were.
    services::installOfferNetwork(networkUrl());
    const int tabBefore = h->selectedTab();
    h->tapTab(0);
    tapRow(row);
    services::OfferWallClient& client = wallClient(row);
    ASSERT_TRUE(client.isShown()) << h->screenText();
    ASSERT_TRUE(client.completeOffer(points));
    h->runUntilIdle();  // the network's postback
    client.close();
    h->runUntilIdle();
    h->tapTab(tabBefore);
}

void EndToEnd::logInOnTopScreen(const Credentials& c) {
    submitLogin(c);
    ASSERT_FALSE(h->topAlert()) << alertMessage();
    // A new user without an inviter lands in the profile editor after login; backing out returns
    // to the centre.
    if (h->topScreenAs<BaseSettingViewController>()) {
        h->tap("返回");
        h->advance(1);
    }
}

std::string EndToEnd::summaryValue(int row) const {
    auto c = centre();
    if (!c || !c->tableView()) return "<no centre>";
    auto cell = c->tableView()->cellForRowAtIndexPath({1, row});
    if (!cell) return "<no cell>";
    // The value sits in the label tagged 105 of the section-1 row. The bracketed strings tell
    // apart a missing centre, cell or label.
    auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(105));
    return label ? label->text() : "<no label>";
}

std::string EndToEnd::alertMessage() const {
    auto a = h->topAlert();
    return a ? a->message : std::string("<no alert>");
}

// Tapping button 0 until no alert remains also clears alerts that a dismissal opens in turn.
void EndToEnd::dismissAlerts() {
    while (h->topAlert()) h->tapAlertButton(0);
}

}  // namespace e2e

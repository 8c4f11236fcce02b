// Envelope, sessions and refusal of bad input, over HTTP against the running server.
#include "api.h"
#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

// The endpoints that need a logged-in session. Each case in the first test is sent to every one of
// them, so an endpoint added here is checked against all five kinds of missing session.
const char* kSessionEndpoints[] = {"User/sign",       "User/getuserinfo",   "User/setuserinfo", "User/getpaypass",
                                   "User/changepass", "User/changepaypass", "User/lottery",     "Pay/index",
                                   "Pay/log",         "Coinlog/index",      "Invite/user"};

// Makes two dead cookies from one account. The first is logged out explicitly. The second comes
// from a fresh login and then dies when the manual clock moves one second past the session
// lifetime. Every endpoint must still answer HTTP 200 with a JSON envelope holding status 700 and
// a non-empty info, so the refusal is signalled inside the envelope and not by the HTTP status.
TEST_F(ServerTest, SessionEndpointsAnswer700WithoutALiveSession) {
    Account a = new_user("13900000001");
    std::string old_cookie = a.cookie;
    // Logout itself must succeed with status 1; otherwise the "logged out" case would only repeat
    // the "unknown token" case.
    ASSERT_EQ(post("Public/logout", "", a.cookie).status(), 1);
    const std::string stale_after_expiry = login(a).cookie;
    // Moving the clock after the second login is what expires that session. One second past the
    // lifetime is the smallest step that must count as expired.
    clock_->advance(Store::kSessionLifetime + 1);

    struct Case {
        const char* name;
        std::string cookie;
    } cases[] = {{"no cookie", ""},
                 {"unknown token", "TOBRINSID=0123456789abcdef0123456789abcdef"},
                 {"malformed token", "TOBRINSID=../../etc"},
                 {"logged out", old_cookie},
                 {"expired", stale_after_expiry}};
    // Five cases times eleven endpoints is 55 requests. The failure messages name both the case
    // and the endpoint, so a failure points at the exact pair.
    for (const auto& c : cases)
        for (const char* ep : kSessionEndpoints) {
            Reply r = post(ep, "", c.cookie);
            EXPECT_EQ(r.http, 200) << c.name << " " << ep;
            EXPECT_EQ(r.content_type, "application/json; charset=utf-8") << ep;
            EXPECT_EQ(r.status(), 700) << c.name << " " << ep << " " << r.body;
            EXPECT_FALSE(r.info().empty()) << ep;
        }
}

// The cookie must be HttpOnly with Path=/, and its value must be TOBRINSID= followed by exactly 32
// characters, which is 10 + 32 = 42 characters before the first semicolon.
TEST_F(ServerTest, LoginSetsAPrivateCookieThatCarriesTheSession) {
    Account a = register_user("13900000002");
    Reply r = post("Public/login", form({{"username", a.account}, {"password", a.password}}));
    ASSERT_EQ(r.status(), 1) << r.body;
    EXPECT_NE(r.set_cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(r.set_cookie.find("Path=/"), std::string::npos);
    // Keeps only name=value and drops the attributes, which is the form a Cookie request header
    // carries.
    std::string cookie = r.set_cookie.substr(0, r.set_cookie.find(';'));
    EXPECT_EQ(cookie.size(), std::string("TOBRINSID=").size() + 32);

    Reply info = post("User/getuserinfo", "", cookie);
    ASSERT_EQ(info.status(), 1);
    EXPECT_EQ(info.envelope["data"]["id"], a.account);
    // Two logins are two sessions; logging one out leaves the other.
    Account b = login(a);
    // A second login of the same account must yield a different cookie. Logging out only that one
    // must leave the first alive, so a session belongs to one login, not to the account.
    ASSERT_NE(b.cookie, cookie);
    post("Public/logout", "", b.cookie);
    EXPECT_EQ(post("User/getuserinfo", "", b.cookie).status(), 700);
    EXPECT_EQ(post("User/getuserinfo", "", cookie).status(), 1);
}

// The first request has neither Content-Length nor body. The server must treat it as empty instead
// of waiting for body bytes; otherwise the second request would be swallowed as its body. The
// second request asks for Connection: close, so raw() can read until the server hangs up.
TEST_F(ServerTest, RequestWithoutFieldsMayComeWithoutContentLength) {
    // Answered at once, and the connection goes on: a request with a body follows on it.
    const std::string body = "os=ios&n=1&perPage=15&ajax=1";
    std::string reply =
        raw("POST /index.php/User/getuserinfo HTTP/1.1\r\nHost: x\r\n\r\n"
            "POST /index.php/Public/adlist HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
    // The adlist reply is searched for only after the position of the 700 reply, so both replies
    // must arrive, and in request order.
    auto first = reply.find("\"status\":700");
    EXPECT_NE(first, std::string::npos) << reply;
    EXPECT_NE(reply.find("\"adtotal\":5", first), std::string::npos) << reply;
}

// Every case must be refused with status 0, a non-empty info and the JSON content type. The record
// dumped before the loop is compared after it, so a partial save by a refused setuserinfo or
// changepass would show up. The final record() call also proves that the server still answers.
TEST_F(ServerTest, BadInputGetsStatusZeroAndNeverHalfWrites) {
    Account a = new_user("13900000003");
    const std::string before = record(a).dump();
    // The cases cover a missing field, a non-numeric or zero page number, a page size of 100000,
    // escapes that are invalid (%G1) or cut short (%4), escapes that decode to non-UTF-8 bytes or
    // to a NUL, a 21-character nickname, a 2000-character value, a sex other than the values valid
    // requests use, 2023-02-29 (2023 has no leap day), a non-numeric pid and a 20000-byte body.
    struct Case {
        const char* name;
        const char* path;
        std::string body;
    } cases[] = {
        {"missing field", "User/setuserinfo", "nickname=x&ajax=1"},
        {"wrong type", "Coinlog/index", "n=abc&perPage=20&ajax=1"},
        {"out of range", "Coinlog/index", "n=0&perPage=20&ajax=1"},
        {"page too large", "Pay/log", "n=1&perPage=100000&ajax=1"},
        {"broken escape", "User/setuserinfo", "nickname=%G1&fullname=&sex=%E7%94%B7&birth=&pid=&ajax=1"},
        {"truncated escape", "User/changepass", "oldpass=%4"},
        {"not UTF-8", "User/setuserinfo", "nickname=%FF%FE&fullname=&sex=%E7%94%B7&birth=&pid=&ajax=1"},
        {"control character", "User/setuserinfo", "nickname=a%00b&fullname=&sex=%E7%94%B7&birth=&pid=&ajax=1"},
        {"over-long value", "User/setuserinfo",
         form({{"nickname", std::string(21, 'x')}, {"fullname", ""}, {"sex", "男"}, {"birth", ""}, {"pid", ""}})},
        {"value over the field limit", "User/changepass", "oldpass=" + std::string(2000, 'a')},
        {"bad sex", "User/setuserinfo",
         form({{"nickname", "n"}, {"fullname", ""}, {"sex", "x"}, {"birth", ""}, {"pid", ""}})},
        {"bad date", "User/setuserinfo",
         form({{"nickname", "n"}, {"fullname", ""}, {"sex", "女"}, {"birth", "2023-02-29"}, {"pid", ""}})},
        {"inviter not a number", "User/setuserinfo",
         form({{"nickname", "n"}, {"fullname", ""}, {"sex", "女"}, {"birth", ""}, {"pid", "abc"}})},
        {"body over the size limit", "User/changepass", std::string(20000, 'a')},
    };
    for (const auto& c : cases) {
        Reply r = post(c.path, c.body, a.cookie);
        EXPECT_EQ(r.status(), 0) << c.name << ": " << r.body;
        EXPECT_FALSE(r.info().empty()) << c.name;
        EXPECT_EQ(r.content_type, "application/json; charset=utf-8") << c.name;
    }
    // None of the refused saves changed the account, and the server still answers.
    EXPECT_EQ(record(a).dump(), before);
}

// An unknown path and a GET to an API endpoint still get the JSON envelope with status 0. A path
// with ../ segments must not be served with 200 and must not leak a passwd file, which is checked
// by the absence of "root:".
TEST_F(ServerTest, UnknownPathsAndGetRequestsAnswerTheEnvelope) {
    Reply unknown = post("Nope/nothing", "a=1");
    EXPECT_EQ(unknown.status(), 0);
    EXPECT_EQ(unknown.content_type, "application/json; charset=utf-8");
    Reply get_api = get("User/getuserinfo");
    EXPECT_EQ(get_api.status(), 0);
    Reply outside = get("../../etc/passwd");
    EXPECT_NE(outside.http, 200);
    EXPECT_EQ(outside.body.find("root:"), std::string::npos);
}

// Each page answers HTML to GET. A POST with ajax=1 must return the same body byte for byte, so
// pages ignore both the method and the ajax flag.
TEST_F(ServerTest, WebPagesAreHtmlForGetAndPost) {
    for (const char* page : {"Page/agreement", "Page/about", "Page/connect", "Content/lists/pid/1",
                             "Content/lists/pid/2", "Content/lists/pid/3"}) {
        Reply g = get(page);
        EXPECT_EQ(g.http, 200) << page;
        EXPECT_EQ(g.content_type, "text/html; charset=utf-8") << page;
        EXPECT_NE(g.body.find("<html"), std::string::npos) << page;
        EXPECT_EQ(post(page, "ajax=1").body, g.body) << page;
    }
}

// Page 1 with 15 per page returns 6 entries although adtotal is 5, because an uncounted "autosign"
// entry is added. Entries 1 to 4 carry keys read back from server.conf; the first of them joins an
// app id and its secret with "&&".
TEST_F(ServerTest, ChannelListPagesWithAnExtraEntryOnTheFirstPage) {
    Reply r = post("Public/adlist", form({{"os", "ios"}, {"n", "1"}, {"perPage", "15"}}));
    ASSERT_EQ(r.status(), 1) << r.body;
    const json& list = r.envelope["data"]["adlist"];
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(r.envelope["data"]["adtotal"], 5);
    EXPECT_EQ(list[0]["adsource"], "autosign");
    EXPECT_EQ(list[1]["addate"], setting("youmi_app_id") + "&&" + setting("youmi_app_secret"));
    EXPECT_EQ(list[2]["addate"], setting("dianru_app_key"));
    EXPECT_EQ(list[3]["addate"], setting("adwo_publisher_id"));
    EXPECT_EQ(list[4]["addate"], setting("waps_app_id"));

    // Small pages: the first one carries the extra entry, the later ones do not.
    struct Case {
        int n, per;
        std::vector<std::string> ids;
    } cases[] = {{1, 2, {"1", "2", "0"}}, {2, 2, {"3", "4"}}, {3, 2, {"5"}}, {4, 2, {}}};
    for (const auto& c : cases) {
        Reply p = post("Public/adlist",
                       form({{"os", "ios"}, {"n", std::to_string(c.n)}, {"perPage", std::to_string(c.per)}}));
        std::vector<std::string> ids;
        for (const auto& e : p.envelope["data"]["adlist"]) ids.push_back(e["id"]);
        EXPECT_EQ(ids, c.ids) << "page " << c.n;
    }
}

// Seven postbacks credit 1 to 7 points under distinct txids. Coinlog lists them newest first, and
// total stays 7 on every page. Page 3 at 3 per page holds only "+1", page 4 is empty, and perPage
// 20 returns all seven. addtime equals kStart because the manual clock is never moved.
TEST_F(ServerTest, RecordListsPageWithNAndPerPage) {
    Account a = new_user("13900000004");
    for (int i = 1; i <= 7; ++i) ASSERT_EQ(postback(a.account, i, "tx" + std::to_string(i)).status(), 1);
    struct Case {
        int n, per;
        std::vector<std::string> coins;
    } cases[] = {{1, 3, {"+7", "+6", "+5"}},
                 {2, 3, {"+4", "+3", "+2"}},
                 {3, 3, {"+1"}},
                 {4, 3, {}},
                 {1, 20, {"+7", "+6", "+5", "+4", "+3", "+2", "+1"}}};
    for (const auto& c : cases) {
        Reply r =
            post("Coinlog/index", form({{"n", std::to_string(c.n)}, {"perPage", std::to_string(c.per)}}), a.cookie);
        ASSERT_EQ(r.status(), 1) << r.body;
        EXPECT_EQ(r.envelope["data"]["total"], 7);
        std::vector<std::string> coins;
        for (const auto& row : r.envelope["data"]["data"]) {
            coins.push_back(row["coin"]);
            EXPECT_TRUE(row["id"].is_string());
            EXPECT_EQ(row["addtime"], kStart);
            EXPECT_FALSE(row["content"].get<std::string>().empty());
        }
        EXPECT_EQ(coins, c.coins) << "page " << c.n;
    }
    // coinnum reads "7", while the credited points add up to 28.
    EXPECT_EQ(record(a)["coinnum"], "7");
}

// compare_versions answers -1, 0 or 1. Parts compare as numbers, so "1.10" beats "1.9". A missing
// part counts as zero ("1.0" equals "1.0.0", and "" equals "0"). Letters after a part's digits are
// ignored, as in "1.2beta" against "1.2".
TEST(VersionCompare, NumericPartsCompareAsNumbers) {
    struct Case {
        const char *a, *b;
        int want;
    } cases[] = {{"1.0", "1.0", 0},    {"1.10", "1.9", 1}, {"2", "1.9.9", 1},    {"1.0", "1.0.0", 0},
                 {"1.0", "1.0.1", -1}, {"", "0", 0},       {"1.2beta", "1.2", 0}};
    for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace tobrin::server::testing

// What reaches the server: bodies byte for byte, the escaping rule, the session cookie, and the
// headers each transport sets.
#include <regex>
#include <set>

#include "code/utility/net/Reply.h"
#include "net/form.h"
#include "request_layer/layer_fixture.h"

namespace reqtest {
namespace {

using WireTest = LayerTest;

// One value for the form escape: the text as given and its expected escaped form.
struct EscapeCase {
    std::string value;
    std::string escaped;  // the rule, written out by hand
};

// Only ASCII letters, digits, '-', '.' and '_' pass through unescaped, and '~' is escaped too.
// Each UTF-8 byte becomes %XX, so the two characters of the Chinese text give six escapes. A '%'
// becomes %25, so "%41" arrives as itself and is not decoded on the way.
const EscapeCase kEscapes[] = {
    {"&", "%26"},
    {"=", "%3D"},
    {"+", "%2B"},
    {" ", "%20"},
    {"~", "%7E"},
    {"a-b.c_d", "a-b.c_d"},
    {"Az09", "Az09"},
    {"中文", "%E4%B8%AD%E6%96%87"},
    {"😀", "%F0%9F%98%80"},
    {"a&b=c+d e", "a%26b%3Dc%2Bd%20e"},
    {"%41/?#", "%2541%2F%3F%23"},
};

// The escaped text is sent through the user-action and load transports alike. Each must append
// "&ajax=1" and leave the caller's text byte for byte, and the server must decode both fields back
// to the original value.
TEST_F(WireTest, EscapedValuesArriveIntactThroughTheFormTextHelpers) {
    for (const auto& c : kEscapes) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(net::formEscape(c.value), c.escaped);
        server_.clearRequests();
        const std::string post = "k=" + net::formEscape(c.value) + "&second=" + net::formEscape(c.value);
        NetUtility::getDataWithURLStr_andPostStr_andView(url("Echo/action"), post, view_);
        NetUtility::getDataWithURLStr_andPostStr(url("Echo/load"), post);
        auto sent = server_.requests();
        ASSERT_EQ(sent.size(), 2u);
        for (const auto& r : sent) {
            EXPECT_EQ(r.body, "k=" + c.escaped + "&second=" + c.escaped + "&ajax=1");
            EXPECT_EQ(r.field("k"), c.value);
            EXPECT_EQ(r.field("second"), c.value);
            EXPECT_EQ(r.field("ajax"), "1");
        }
    }
}

// Values and keys are both escaped, fields follow insertion order, and a number such as 12 is
// written as digits. A caller's ajax entry is dropped and ajax=1 always comes last.
TEST_F(WireTest, DictionaryPostEscapesFieldsInKeyOrderWithAjaxLast) {
    for (const auto& c : kEscapes) {
        SCOPED_TRACE(c.value);
        server_.clearRequests();
        Json dict;
        dict["zeta"] = c.value;
        dict["ajax"] = "0";  // the caller's field of that name is replaced
        dict["alpha"] = 12;
        dict["name with space"] = "x";
        NetUtility::getDataWithURLStr_andPostDict_andView(url("Public/reg"), dict, view_);
        auto r = server_.lastRequestTo("Public/reg");
        EXPECT_EQ(r.body, "zeta=" + c.escaped + "&alpha=12&name%20with%20space=x&ajax=1");
        EXPECT_EQ(r.field("zeta"), c.value);
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    }
    // A dictionary without entries sends ajax alone.
    server_.clearRequests();
    // With no entries there is nothing to join, so the body starts directly with ajax=1 and has no
    // leading '&'.
    NetUtility::getDataWithURLStr_andPostDict_andView(url("Public/reg"), Json::object(), view_);
    EXPECT_EQ(server_.lastRequestTo("Public/reg").body, "ajax=1");
}

// std::nullopt sends a POST with an empty body and Content-Length 0 and adds no ajax field. An
// empty text, by contrast, still gets "&ajax=1" appended after it.
TEST_F(WireTest, RequestWithoutFieldsHasNoBodyAndNoAjax) {
    NetUtility::getDataWithURLStr_andPostStr_andView(url("Public/adlist"), std::nullopt, view_);
    NetUtility::getDataWithURLStr_andPostStr(url("Public/adlist"), std::nullopt);
    // An empty text is a field list, not the absence of one.
    NetUtility::getDataWithURLStr_andPostStr(url("Public/adlist"), std::string());
    auto sent = server_.requestsTo("Public/adlist");
    ASSERT_EQ(sent.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].method, "POST");
        EXPECT_EQ(sent[i].body, "");
        EXPECT_EQ(sent[i].header("Content-Length"), "0");
    }
    EXPECT_EQ(sent[2].body, "&ajax=1");
}

TEST_F(WireTest, FormTextTransportSetsNoHeaderOfItsOwn) {
    NetUtility::getDataWithURLStr_andPostStr(url("User/getuserinfo"), "a=1");
    auto r = server_.lastRequestTo("User/getuserinfo");
    // Every header name received must be in this set; any other name fails with the header named
    // in the message.
    for (const auto& [name, value] : r.headers) {
        // What libcurl itself sends with any POST; nothing the layer adds.
        static const std::set<std::string> allowed = {"Host",         "Accept",         "Accept-Encoding",
                                                      "Content-Length", "Content-Type", "REMOTE_ADDR",
                                                      "REMOTE_PORT",  "LOCAL_ADDR",     "LOCAL_PORT"};
        EXPECT_TRUE(allowed.count(name)) << "unexpected header " << name;
    }
}

// The login request itself carries no cookie. The cookie its reply sets goes back with the
// user-action, load and dictionary transports, and a cookie set by a dictionary post's reply joins
// the one already held rather than replacing it.
TEST_F(WireTest, CookieSetByOneReplyGoesBackWithBothTransports) {
    server_.script("Public/login", test::Reply::envelope(1, "登录成功", {{"id", "42"}})
                                       .withCookie("PHPSESSID=s3ss10n; path=/; HttpOnly"));
    auto login = NetUtility::getDataWithURLStr_andPostStr_andView(url("Public/login"), "username=a&password=b", view_);
    ASSERT_EQ(reply::status(login), 1);
    EXPECT_TRUE(server_.lastRequestTo("Public/login").cookies.empty());

    NetUtility::getDataWithURLStr_andPostStr_andView(url("User/sign"), std::nullopt, view_);
    NetUtility::getDataWithURLStr_andPostStr(url("User/getuserinfo"), std::nullopt);
    NetUtility::getDataWithURLStr_andPostDict_andView(url("Public/reg"), Json{{"mobile", "13800000000"}}, view_);
    for (const char* path : {"User/sign", "User/getuserinfo", "Public/reg"}) {
        auto r = server_.lastRequestTo(path);
        EXPECT_EQ(r.cookies["PHPSESSID"], "s3ss10n") << path;
    }

    // A cookie the dictionary post's reply sets comes back on the form-text posts too.
    server_.script("Public/reg", test::Reply::envelope(1).withCookie("reg=yes; path=/"));
    NetUtility::getDataWithURLStr_andPostDict_andView(url("Public/reg"), Json{{"mobile", "1"}}, view_);
    NetUtility::getDataWithURLStr_andPostStr(url("User/getuserinfo"), std::nullopt);
    auto r = server_.lastRequestTo("User/getuserinfo");
    EXPECT_EQ(r.cookies["reg"], "yes");
    EXPECT_EQ(r.cookies["PHPSESSID"], "s3ss10n");
}

// The request blocks its caller, but the caller's run loop keeps turning: tasks and timers run.
TEST_F(WireTest, RunLoopKeepsTurningWhileARequestWaits) {
    // A 300 ms reply delay keeps the call blocked long enough for the posted task and the timer to
    // run.
    server_.script("Slow/reply", test::Reply::envelope(1).withDelay(std::chrono::milliseconds(300)));
    bool posted = false, timerFired = false;
    sys::RunLoop::main().post([&] { posted = true; });
    sys::RunLoop::main().addTimer(sys::seconds(1), [&] { timerFired = true; });
    // The clock is moved on while the request waits, so the one-second timer can fire before the
    // reply arrives.
    auto advancer = advanceClockAfter(1, 1.0);
    auto got = NetUtility::getDataWithURLStr_andPostStr_andView(url("Slow/reply"), "a=1", view_);
    advancer.join();
    EXPECT_EQ(reply::status(got), 1);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(timerFired);
}

// The operations no screen calls still send what they say they send.
TEST_F(WireTest, OperationsNoScreenCalls) {
    server_.script("Up/load", test::Reply::envelope(1, "ok"));

    // The dictionary post without a view escapes the space in "x y" and appends ajax=1 like the
    // one with a view.
    EXPECT_EQ(reply::status(NetUtility::getDataWithURLStr_andPostDict(url("Up/load"), Json{{"a", "x y"}})), 1);
    EXPECT_EQ(server_.lastRequestTo("Up/load").body, "a=x%20y&ajax=1");

    // The explicit length 9 keeps the bytes after the embedded zero that a plain C string would
    // cut off.
    EXPECT_EQ(reply::status(NetUtility::getDataWithURLStr_andPostStr_andType_andData_andDataKey(
                  url("Up/load"), "hello", "image/png", std::string("\x89PNG\0data", 9), "pic")),
              1);
    auto multipart = server_.lastRequestTo("Up/load");
    EXPECT_EQ(multipart.header("Content-Type").rfind("multipart/form-data", 0), 0u);
    ASSERT_EQ(multipart.parts.size(), 2u);
    // The multipart body has a postData part holding the text with no file name, and a part named
    // by the data key holding the bytes. That part's file name is digits plus an extension derived
    // from the content type.
    for (const auto& part : multipart.parts) {
        if (part.name == "postData") {
            EXPECT_EQ(part.content, "hello");
            EXPECT_EQ(part.filename, "");
        } else {
            EXPECT_EQ(part.name, "pic");
            EXPECT_EQ(part.content, std::string("\x89PNG\0data", 9));
            EXPECT_EQ(part.contentType, "image/png");
            EXPECT_TRUE(std::regex_match(part.filename, std::regex("[0-9]+\\.png"))) << part.filename;
        }
    }
    // The extension follows the content type (jpeg becomes jpg); a type with no mapping gives an
    // empty name.
    EXPECT_EQ(NetUtility::fileNameForType("image/jpeg", 5), "5.jpg");
    EXPECT_EQ(NetUtility::fileNameForType("audio/amr", 5), "5.amr");
    EXPECT_EQ(NetUtility::fileNameForType("text/plain", 5), "");

    // The GET query escapes the Chinese text and the space but leaves '&' and '=' as separators.
    EXPECT_EQ(reply::status(NetUtility::getDataWithURLStr_andQueryStr_andGetStr(url("Up/load"), "q=中 文&x=1",
                                                                                 std::nullopt)),
              1);
    auto get = server_.lastRequestTo("Up/load");
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.query, "q=%E4%B8%AD%20%E6%96%87&x=1");

    EXPECT_EQ(reply::status(NetUtility::getDataWithURLStr_andQueryStr_andGetStr_andView(url("Up/load"), "p=2",
                                                                                         std::nullopt, view_)),
              1);
    EXPECT_EQ(server_.lastRequestTo("Up/load").query, "p=2");
    // The GET with a view leaves no overlay behind and switches off the activity indicator once it
    // returns.
    EXPECT_TRUE(overlays().empty());
    EXPECT_FALSE(indicatorOn());
}

}  // namespace
}  // namespace reqtest

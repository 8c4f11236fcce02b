// The three request helpers against the fake server, row by row: what was sent, which alert, what
// the caller got, and that overlay and indicator are gone afterwards. (The login screen that an
// ended session opens is checked with the whole application in session_test.cpp.)
#include <zlib.h>

#include <chrono>

#include "request_layer/layer_fixture.h"

namespace reqtest {
namespace {

using namespace std::chrono_literals;

// Helper names the three NetUtility entry points a row is run through; Action and Dict are handed
// the covered view and Load is not, which is why only those two are expected to show the overlay.
enum class Helper { Action, Load, Dict };

// Used only for the SCOPED_TRACE label, so a failing expectation names the helper as well as the
// row.
const char* helperName(Helper h) {
    switch (h) {
        case Helper::Action: return "user action";
        case Helper::Load: return "load";
        case Helper::Dict: return "dictionary post";
    }
    return "";
}

// Capped: the setting max_reply_bytes is kCap for the row.
enum class Setup { Script, NetworkOff, ServerDown, TimeOut, Capped };

// 64 * 1024 is 65536 bytes; Capped rows store it as max_reply_bytes, and the bodies built at kCap
// and kCap + 1 bytes sit on either side of it.
constexpr long long kCap = 64 * 1024;

// A success envelope of exactly `size` bytes, its data a long text.
Json envelopeOfSize(size_t size) {
    // Parsed with an empty text first, so the serialized size without padding can be measured.
    Json j = Json::parse(R"({"status":1,"info":"成功","data":{"text":""}})");
    // Padding the text with size - bare 'A' characters, which need no escaping, makes dump()
    // exactly size bytes; callers pass sizes well above bare.
    const size_t bare = j.dump().size();
    j["data"]["text"] = std::string(size - bare, 'A');
    return j;
}

// The same body gzip-compressed, with the header that says so: the cap counts the bytes after
// decompression, not the few that travel.
test::Reply gzipped(const Json& value) {
    const std::string plain = value.dump();
    z_stream z{};
    // windowBits 15 + 16 makes zlib write a gzip wrapper rather than a raw zlib stream, matching
    // the Content-Encoding header set below.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound bounds the output for the whole input, so one deflate call with Z_FINISH
    // completes in a single pass.
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out counts the bytes actually written; the rest of the bound-sized buffer is trimmed.
    out.resize(z.total_out);
    deflateEnd(&z);
    test::Reply r = test::Reply::text(out, "application/json; charset=utf-8");
    r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
}

// What one helper should do for one row: sent is whether the server sees exactly one request,
// alerts are those up afterwards in order.
struct Outcome {
    bool sent;
    std::vector<SeenAlert> alerts;
    Json result;  // null: the caller gets nothing
};

// Each row carries an outcome per helper because the helpers answer the same reply differently; a
// numeric status 700 alerts for Action, yields null for Load and comes back whole for Dict.
struct Row {
    const char* name;
    Setup setup;
    test::Reply reply;  // for Setup::Script and TimeOut
    Outcome action, load, dict;
};

// kPost is the URL-encoded form of kDict, so the Dict helper's body can be checked against the
// same text as the other two.
const std::string kPost = "name=%E5%BC%A0%E4%B8%89&n=1";
const Json kDict = Json::parse(R"({"name":"张三","n":1})");

class FailureTable : public LayerTest {
protected:
    // Same endpoint and payload for all three helpers; Load is the only call without the view.
    Json call(Helper h, const std::string& endpoint) {
        switch (h) {
            case Helper::Action: return NetUtility::getDataWithURLStr_andPostStr_andView(url(endpoint), kPost, view_);
            case Helper::Load: return NetUtility::getDataWithURLStr_andPostStr(url(endpoint), kPost);
            case Helper::Dict: return NetUtility::getDataWithURLStr_andPostDict_andView(url(endpoint), kDict, view_);
        }
        return nullptr;
    }

    void runRow(const Row& row, Helper h, const Outcome& expect) {
        SCOPED_TRACE(std::string(row.name) + " / " + helperName(h));
        // runRow runs three times per row in one test, so the request log and any alerts are
        // cleared first to keep runs apart.
        server_.clearRequests();
        ui::AlertView::dismissAll();
        const std::string endpoint = "Test/row";
        // Scripted for every setup, so the NetworkOff and ServerDown rows carry a reply that must
        // never be fetched.
        server_.script(endpoint, row.reply);
        std::thread advancer;
        switch (row.setup) {
            case Setup::Script: break;
            case Setup::NetworkOff: net::Reachability::force(net::NetworkStatus::NotReachable); break;
            case Setup::ServerDown: sys::Settings::shared().set("base_url", deadBaseUrl()); break;
            // The clock moves only once the server holds the request; the test relies on 10 s for
            // Dict and 60 s for the others passing each helper's time-out while the reply's 30 s
            // delay holds it back.
            case Setup::TimeOut: advancer = advanceClockAfter(1, h == Helper::Dict ? 10.0 : 60.0); break;
            case Setup::Capped: sys::Settings::shared().set("max_reply_bytes", kCap); break;
        }

        // While the request waits, the overlay covers the view with its label and the indicator is on.
        bool sawOverlay = false, sawIndicator = false;
        std::string overlayText;
        // Posted before the call, so it can only run while the helper turns the main loop during
        // its wait; it records what was up at that moment.
        sys::RunLoop::main().post([&] {
            for (auto& v : view_->subviews())
                if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(v)) {
                    sawOverlay = true;
                    overlayText = hud->labelText();
                    EXPECT_EQ(hud->frame(), view_->bounds());
                    EXPECT_EQ(hud->backgroundColor(), ui::Color::rgb255(233, 233, 233, 0.3));
                    EXPECT_EQ(view_->subviews().back(), hud) << "the overlay is the top subview";
                }
            sawIndicator = ui::Application::shared().isNetworkActivityIndicatorVisible();
        });

        // Blocks the test thread until the helper returns; the advancer is joined afterwards, as
        // destroying a joinable std::thread would terminate the program.
        Json got = call(h, endpoint);
        if (advancer.joinable()) advancer.join();

        // Compared whole, printed short: a row's reply may be a mebibyte.
        auto brief = [](const Json& j) {
            std::string d = j.dump();
            // A 1 MiB reply prints as its first 120 characters followed by "... (N bytes)".
            return d.size() > 120 ? d.substr(0, 120) + "... (" + std::to_string(d.size()) + " bytes)" : d;
        };
        // EXPECT_TRUE on == keeps gtest from printing whole values on failure; brief supplies the
        // short form instead.
        EXPECT_TRUE(got == expect.result) << "got " << brief(got) << "\nexpected " << brief(expect.result);
        EXPECT_EQ(takeAlerts(), expect.alerts);
        EXPECT_TRUE(overlays().empty()) << "overlay left on the view";
        EXPECT_FALSE(indicatorOn()) << "indicator left on";

        auto sent = server_.requests();
        // Rows that fail before any transfer, network off and server down, expect no request at
        // all.
        if (!expect.sent) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].method, "POST");
            EXPECT_EQ(sent[0].endpoint, endpoint);
            // Dict's body is built from kDict by the helper, so its encoding and Content-Type are
            // both checked; the other helpers send kPost plus the ajax flag.
            if (h == Helper::Dict) {
                EXPECT_EQ(sent[0].body, "name=%E5%BC%A0%E4%B8%89&n=1&ajax=1");
                EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
            } else {
                EXPECT_EQ(sent[0].body, kPost + "&ajax=1");
            }
            // Only requests that got as far as waiting show the overlay (the load never does).
            EXPECT_EQ(sawOverlay, h != Helper::Load);
            if (sawOverlay) {
                EXPECT_EQ(overlayText, "  请稍候...  ");
            }
            EXPECT_TRUE(sawIndicator);
        }

        // Back to the fixture's state for the next helper.
        sys::RunLoop::main().drain();
        // Each setup change is undone here rather than in TearDown, because all three helpers run
        // within a single test.
        net::Reachability::force(net::NetworkStatus::ReachableViaWiFi);
        sys::Settings::shared().set("base_url", server_.baseUrl());
        sys::Settings::shared().unset("max_reply_bytes");
    }
};

// 16 rows times three helpers gives 48 runs against one fixture.
TEST_F(FailureTable, EveryRowForEveryHelper) {
    const Json http500 = Json::parse(R"({"status":0,"info":"服务器忙"})");
    const Json array = Json::parse(R"([{"id":1},{"id":2}])");
    const Json ok = Json::parse(R"({"status":1,"info":"成功","data":{"coin":5}})");
    const Json no700 = Json::parse(R"({"status":700,"info":"请先登录"})");
    const Json text700 = Json::parse(R"({"status":"700","info":"请先登录"})");
    const Json bare700 = Json::parse(R"({"status":700})");
    const Json other = Json::parse(R"({"status":0,"info":"参数错误"})");
    // 1 << 20 is 1048576 bytes with no cap set; atCap and overCap straddle the 65536-byte cap by
    // one byte.
    const Json mebibyte = envelopeOfSize(1 << 20);
    const Json atCap = envelopeOfSize(kCap);
    const Json overCap = envelopeOfSize(kCap + 1);

    const Row rows[] = {
        {"success", Setup::Script, test::Reply::json(ok), {true, {}, ok}, {true, {}, ok}, {true, {}, ok}},
        {"status 0 is handed back; the screen shows info", Setup::Script, test::Reply::json(other),
         {true, {}, other}, {true, {}, other}, {true, {}, other}},
        {"network forced off", Setup::NetworkOff, test::Reply::json(ok),
         {false, {kNetworkAlert}, nullptr}, {false, {}, nullptr}, {false, {kNetworkAlert}, nullptr}},
        {"server down", Setup::ServerDown, test::Reply::json(ok),
         {false, {kNetworkAlert}, nullptr}, {false, {kNetworkAlert}, nullptr}, {false, {}, nullptr}},
        {"time-out", Setup::TimeOut, test::Reply::json(ok).withDelay(30s),
         {true, {kNetworkAlert}, nullptr}, {true, {kNetworkAlert}, nullptr}, {true, {}, nullptr}},
        {"connection dropped", Setup::Script, test::Reply::dropped(),
         {true, {kNetworkAlert}, nullptr}, {true, {kNetworkAlert}, nullptr}, {true, {}, nullptr}},
        {"empty body", Setup::Script, test::Reply::text("", "application/json"),
         {true, {}, nullptr}, {true, {}, nullptr}, {true, {}, nullptr}},
        {"html body", Setup::Script, test::Reply::text("<html><body>502 Bad Gateway</body></html>", "text/html", 502),
         {true, {}, nullptr}, {true, {}, nullptr}, {true, {}, nullptr}},
        {"http 500 with a JSON body", Setup::Script, test::Reply::json(http500, 500),
         {true, {}, http500}, {true, {}, http500}, {true, {}, http500}},
        {"top-level array", Setup::Script, test::Reply::json(array),
         {true, {}, array}, {true, {}, array}, {true, {}, array}},
        {"status 700 as a number", Setup::Script, test::Reply::json(no700),
         {true, {{"", "请先登录", {"确定"}}}, nullptr}, {true, {}, nullptr}, {true, {}, no700}},
        {"status 700 as text", Setup::Script, test::Reply::json(text700),
         {true, {{"", "请先登录", {"确定"}}}, nullptr}, {true, {}, nullptr}, {true, {}, text700}},
        {"status 700 without info", Setup::Script, test::Reply::json(bare700),
         {true, {}, nullptr}, {true, {}, nullptr}, {true, {}, bare700}},
        {"a 1 MiB reply", Setup::Script, test::Reply::json(mebibyte),
         {true, {}, mebibyte}, {true, {}, mebibyte}, {true, {}, mebibyte}},
        {"exactly max_reply_bytes once decompressed", Setup::Capped, gzipped(atCap),
         {true, {}, atCap}, {true, {}, atCap}, {true, {}, atCap}},
        {"a byte over max_reply_bytes once decompressed", Setup::Capped, gzipped(overCap),
         {true, {kNetworkAlert}, nullptr}, {true, {kNetworkAlert}, nullptr}, {true, {}, nullptr}},
    };
    for (const auto& row : rows) {
        runRow(row, Helper::Action, row.action);
        runRow(row, Helper::Load, row.load);
        runRow(row, Helper::Dict, row.dict);
    }
}

// The time-outs are settings, read for each request.
TEST_F(FailureTable, TimeOutsComeFromTheSettings) {
    // Two different values show each helper reading its own setting: the load uses
    // request_timeout, the dictionary post form_post_timeout.
    sys::Settings::shared().set("request_timeout", 2);
    sys::Settings::shared().set("form_post_timeout", 1);
    server_.script("Slow/one", test::Reply::envelope(1).withDelay(30s));

    // After the load's request arrives the clock gains 2 s, reaching request_timeout; the load
    // returns null with the network alert.
    auto advancer = advanceClockAfter(1, 2.0);
    EXPECT_TRUE(NetUtility::getDataWithURLStr_andPostStr(url("Slow/one"), kPost).is_null());
    advancer.join();
    EXPECT_EQ(takeAlerts(), std::vector<SeenAlert>{kNetworkAlert});

    // The server has now seen two requests, so this waits for the dictionary post's; 1 s reaches
    // form_post_timeout, and as in the time-out row it ends with no alert and no overlay left.
    advancer = advanceClockAfter(2, 1.0);
    EXPECT_TRUE(NetUtility::getDataWithURLStr_andPostDict_andView(url("Slow/one"), kDict, view_).is_null());
    advancer.join();
    EXPECT_TRUE(takeAlerts().empty());
    EXPECT_TRUE(overlays().empty());
}

// A URL the transport cannot even start a transfer for fails at once, like a failed connection.
TEST_F(FailureTable, TransferThatCannotBeMadeFailsAtOnce) {
    // An unknown scheme gives the transport nothing to start, so nothing reaches the server, yet
    // the action helper still shows the network alert and clears overlay and indicator.
    EXPECT_TRUE(NetUtility::getDataWithURLStr_andPostStr_andView("notascheme://x/y", kPost, view_).is_null());
    EXPECT_EQ(takeAlerts(), std::vector<SeenAlert>{kNetworkAlert});
    EXPECT_TRUE(overlays().empty());
    EXPECT_FALSE(indicatorOn());
    EXPECT_EQ(server_.requestCount(), 0u);
}

}  // namespace
}  // namespace reqtest

/*
 * Checks that tapping each of the earning hub's five rows drives exactly one fake offer-wall
 * client, and what the hub shows around it. Each case compares the client's calls against a
 * per-row script that depends on whether user 42 is logged in, then checks the doTask timed
 * events, the bottom bar, the alert chosen by the adlist's adsource, and when the row is
 * deselected. Other cases cover walls that fail to open, the Waps close path and the daily sign-in
 * outcomes. The clients, Analytics and NotificationCenter are process-wide singletons, so every
 * check counts from an index taken before the tap rather than assuming empty history.
 */
#include <gtest/gtest.h>

#include "code/utility/account/AccountController.h"
#include "hub_support.h"
#include "services/analytics.h"
#include "support/logged_in_app.h"
#include "sys/log.h"
#include "sys/notification_center.h"
#include "sys/settings.h"

namespace {

using hubtest::adlistData;
using hubtest::entries;
using hubtest::Json;
using services::OfferWallClient;

// Row r of the hub is served by client r, so row 4 is the Waps wall.
OfferWallClient& clientOf(int row) { return services::offerWallClient(row); }

// Calls a client received from index `from` on, as [name, args] pairs.
Json callsSince(const OfferWallClient& c, size_t from) {
    // The [name, args] pairs let the whole sequence be compared with one Json equality against
    // expectedCalls, so order and arguments both matter.
    Json out = Json::array();
    for (size_t i = from; i < c.calls().size(); ++i) out.push_back(Json::array({c.calls()[i].name, c.calls()[i].args}));
    return out;
}

// A call with no arguments still carries an empty object, so it only matches a recorded call whose
// args are also {}.
Json call(const std::string& name, Json args = Json::object()) { return Json::array({name, std::move(args)}); }

// What row r's wall client must receive, for the user id the hub tells it.
Json expectedCalls(int row, bool loggedIn) {
    // Rows 1–4 receive the user id as text, "" when logged out. Row 0 instead gets a numeric
    // user_id inside its extra data, or an empty object when logged out.
    std::string uid = loggedIn ? "42" : "";
    // Row 4 falls through to the default script. That script sets the user id twice, first empty
    // before connect and then the real one, and the array comparison requires both calls in that
    // order.
    switch (row) {
        case 0:
            return Json::array({call("setLogging", {{"on", true}}),
                                call("setExtraData", {{"extra", loggedIn ? Json{{"user_id", 42}} : Json::object()}}),
                                call("showPointsWall")});
        case 1:
            return Json::array({call("setUseInAppStore", {{"on", false}}),
                                call("start", {{"appId", "ym-id"}, {"appSecret", "ym-secret"}}), call("enableWall"),
                                call("setFullScreenWindow", {{"given", true}}), call("setUserId", {{"userId", uid}}),
                                call("showWall", {{"flag", true}})});
        case 2:
            return Json::array({call("initAdWall", {{"delegate", true}}), call("showAdWall"),
                                call("askedDelegate", {{"applicationKey", "dr-key"}, {"userId", uid}})});
        case 3:
            return Json::array({call("registerResponseEvent", {{"event", 1}}),
                                call("registerResponseEvent", {{"event", 2}}),
                                call("setKeywords", {{"keywords", Json::array({"userId=" + uid})}}),
                                call("presentWall", {{"publisherId", "adwo-pid"}})});
        default:
            return Json::array({call("setUserId", {{"userId", ""}}),
                                call("connect", {{"appId", "waps-id"}, {"pid", "appstore"}}),
                                call("setUserId", {{"userId", uid}}),
                                call("showOffers", {{"showNavBar", true}, {"autoJudge", true}})});
    }
}

// Only rows 0–4 are covered. Row 0 has no label because its wall starts no doTask event, and
// callers only ask for rows above 0.
const char* labelOf(int row) {
    static const char* labels[] = {nullptr, "youmi_iOS", "dianru_iOS", "anwo_iOS", "waps_iOS"};
    return labels[row];
}

// The id 42 here is the one expectedCalls and shownUserId expect when logged in.
void logIn(bool in) {
    if (in) {
        test::logIn(Json{{"id", 42}, {"username", "u42"}});
    } else {
        AccountController::logout();
    }
}

std::vector<std::string> timedEvents(const std::vector<services::AnalyticsEvent>& all, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < all.size(); ++i)
        out.push_back(std::string(services::AnalyticsEvent::kindName(all[i].kind)) + " " + all[i].id + " " +
                      all[i].label.value_or("<none>"));
    return out;
}

// The tap as one table over row x logged in or out x adsource.
TEST(HubChannels, TapOpensTheRowsWallForTheCurrentUser) {
    // A fresh hub per adsource, but the same hub is reused across all ten row/login combinations.
    // That is why every check below measures from a count taken just before the tap.
    for (std::string adsource : {"autosign", "prize", "other"}) {
        hubtest::Hub t;
        t.start([adsource](test::FakeServer& s) {
            s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6, adsource), 6)));
        });
        for (int row = 0; row < 5; ++row) {
            for (bool loggedIn : {false, true}) {
                SCOPED_TRACE(adsource + " row " + std::to_string(row) + (loggedIn ? " logged in" : " logged out"));
                logIn(loggedIn);
                auto& client = clientOf(row);
                size_t before = client.calls().size();
                // Sums the calls to the four other clients so a tap that reached a second network
                // is caught.
                size_t otherBefore = 0;
                for (int r = 0; r < 5; ++r)
                    if (r != row) otherBefore += clientOf(r).calls().size();
                size_t eventsBefore = services::Analytics::shared().events().size();

                t.tapRow(row);

                EXPECT_EQ(callsSince(client, before), expectedCalls(row, loggedIn));
                EXPECT_TRUE(client.isShown());
                EXPECT_EQ(client.shownUserId(), loggedIn ? "42" : "");
                size_t otherAfter = 0;
                for (int r = 0; r < 5; ++r)
                    if (r != row) otherAfter += clientOf(r).calls().size();
                EXPECT_EQ(otherAfter, otherBefore) << "another network was called";
                // The wall is a screen of ours over the application.
                EXPECT_TRUE(t.h->shows(client.network() + " 积分墙"));
                auto events = services::Analytics::shared().events();
                // Row 0 starts no timed event; every other row begins exactly one doTask with its
                // network's label.
                if (row == 0) {
                    EXPECT_EQ(timedEvents(events, eventsBefore), std::vector<std::string>{});
                } else {
                    EXPECT_EQ(timedEvents(events, eventsBefore),
                              std::vector<std::string>{std::string("begin doTask ") + labelOf(row)});
                }
                // Rows 2–4 hide the bottom bar while their wall is up, and row 1 leaves it
                // visible. Row 0 is not checked either way.
                if (row >= 2) {
                    EXPECT_FALSE(t.h->bottomBarVisible());
                }
                if (row == 1) {
                    EXPECT_TRUE(t.h->bottomBarVisible());
                }

                // The adsource decides the alert. "autosign" brings the sign-in prompt, "prize" a
                // one-button notice, and anything else no alert. The alerts are dismissed
                // afterwards so the next iteration starts with none.
                auto alerts = t.h->alerts();
                if (adsource == "autosign") {
                    ASSERT_EQ(alerts.size(), 1u);
                    EXPECT_EQ(alerts[0].title, "签到提示");
                    EXPECT_EQ(alerts[0].message,
                              "签到一次可获得1积分，连续7天额外赠送10分，连续30天额外赠送60分 ！");
                    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"立即签到"});
                } else if (adsource == "prize") {
                    ASSERT_EQ(alerts.size(), 1u);
                    EXPECT_EQ(alerts[0].title, "");
                    EXPECT_EQ(alerts[0].message, "正在支持中，请稍候");
                    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确定"});
                } else {
                    EXPECT_TRUE(alerts.empty());
                }
                ui::AlertView::dismissAll();

                // The row is deselected 0.1 seconds after the tap.
                EXPECT_TRUE(t.cell(row)->isSelected());
                t.h->advance(0.09);
                EXPECT_TRUE(t.cell(row)->isSelected());
                t.h->advance(0.01);
                EXPECT_FALSE(t.cell(row)->isSelected());

                // Closing the wall ends the task and gives the bar back.
                size_t beforeClose = services::Analytics::shared().events().size();
                // Closing through the client, then running until idle, must remove the wall and
                // restore the bar. For rows 1–4 it must also end the doTask begun by the tap,
                // leaving no timed event open.
                client.close();
                t.h->runUntilIdle();
                EXPECT_FALSE(t.h->shows(client.network() + " 积分墙"));
                EXPECT_TRUE(t.h->bottomBarVisible());
                if (row > 0) {
                    EXPECT_EQ(timedEvents(services::Analytics::shared().events(), beforeClose),
                              std::vector<std::string>{std::string("end doTask ") + labelOf(row)});
                }
                EXPECT_TRUE(services::Analytics::shared().openTimedEvents().empty());
            }
        }
    }
}

// The wall screen's own "关闭" button must close through the Waps client. After that the hub's row
// title is visible again.
TEST(HubChannels, TheWallsCloseButtonClosesThroughTheClient) {
    hubtest::Hub t;
    t.start([](test::FakeServer& s) { s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6), 6))); });
    t.tapRow(4);
    ASSERT_TRUE(t.h->shows("Waps 积分墙"));
    t.h->tap("关闭");
    EXPECT_FALSE(services::WapsClient::shared().isShown());
    EXPECT_TRUE(t.h->bottomBarVisible());
    EXPECT_FALSE(t.h->shows("Waps 积分墙"));
    EXPECT_TRUE(t.h->shows("zaz－渠道4"));
}

// Three open/close rounds must give three ends, not 1+2+3. The observer count of 1 shows that
// reopening does not add another WAPS_OFFER_CLOSED observer, which would end the task more than
// once per close.
TEST(HubChannels, WapsCloseEndsTheTaskOncePerOpening) {
    hubtest::Hub t;
    t.start([](test::FakeServer& s) { s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6), 6))); });
    auto& waps = services::WapsClient::shared();
    for (int i = 0; i < 3; ++i) {
        t.tapRow(4);
        waps.close();
        t.h->runUntilIdle();
    }
    auto ends = services::Analytics::shared().eventsWithId("doTask");
    int endCount = 0;
    for (auto& e : ends) endCount += e.kind == services::AnalyticsEvent::Kind::End;
    EXPECT_EQ(endCount, 3);
    EXPECT_EQ(sys::NotificationCenter::defaultCenter().observerCount("WAPS_OFFER_CLOSED"), 1u);
}

// What the hub does when a client does not open its wall.
TEST(HubChannels, WallsThatDoNotOpen) {
    // addate null means the entry's addate key is removed, otherwise it is replaced. arrange runs
    // after start and before the tap. clientCalled says whether the client received any call at
    // all; in the first case the hub stops before calling it.
    struct Case {
        const char* name;
        int row;
        Json addate;  // null: the entry has no addate
        std::function<void()> arrange;
        const char* logLine;
        bool clientCalled;
    };
    const Case cases[] = {
        {"YouMi without &&", 1, "ym-id-only", [] {}, "lack \"&&\"", false},
        {"YouMi without credentials", 1, nullptr, [] {}, "YouMi: not started", true},
        {"DianRu without a key", 2, nullptr, [] {}, "the DianRu wall did not open", true},
        {"Adwo refused", 3, "adwo-pid", [] { services::AdwoClient::shared().refuseNextShow(); }, "Adwo wall was refused", true},
        {"Adwo error code", 3, "adwo-pid", [] { services::AdwoClient::shared().failNextPresentWith(5); },
         "did not present (error 5)", true},
        {"Waps without an app id", 4, nullptr, [] {}, "the Waps wall did not open", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hubtest::Hub t;
        Json list = entries(6);
        if (c.addate.is_null())
            list[c.row].erase("addate");
        else
            list[c.row]["addate"] = c.addate;
        // Debug logging is turned on so the failure lines the cases look for are written and can
        // be captured.
        t.start([list](test::FakeServer& s) { s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(list, 6))); },
                test::HarnessOptions{.settings = {{"log_level", "debug"}}});
        c.arrange();
        auto& client = clientOf(c.row);
        size_t before = client.calls().size();
        // The capture starts after start(), so only lines caused by the tap are searched.
        sys::LogCapture log;
        t.tapRow(c.row);
        EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        EXPECT_EQ(client.calls().size() > before, c.clientCalled);
        // A wall that does not open must leave no wall shown, the bar visible, no doTask event of
        // any kind and no alert.
        EXPECT_FALSE(client.isShown());
        EXPECT_TRUE(t.h->bottomBarVisible());
        EXPECT_TRUE(services::Analytics::shared().eventsWithId("doTask").empty());
        EXPECT_TRUE(t.h->alerts().empty());
    }
}

// The daily sign-in: the prompt's button posts User/sign; the outcome decides the alert.
TEST(HubSignIn, Outcomes) {
    // reply empty means the network is switched off, so no request is made. signUpLabel is the
    // expected label of the single signUp event, and is empty when none is expected.
    struct Case {
        const char* name;
        bool loggedIn;
        std::optional<test::Reply> reply;  // nothing: the network is off
        std::string title, message;
        std::optional<std::string> signUpLabel;
    };
    const Case cases[] = {
        {"granted", true, test::Reply::envelope(1, "ok"), "签到提示", "获得一个积分", "42"},
        {"granted, logged out", false, test::Reply::envelope(1, "ok"), "签到提示", "获得一个积分", ""},
        {"already signed", true, test::Reply::envelope(0, "今日已签"), "签到提示", "您今天已签到，不要太贪心哦 ！", std::nullopt},
        {"other status", true, test::Reply::envelope(3, "x"), "签到提示", "您今天已签到，不要太贪心哦 ！", std::nullopt},
        {"no reply", true, test::Reply::dropped(), "网络错误", "请检查您的网络或稍后重试", std::nullopt},
        {"no network", true, std::nullopt, "网络错误", "请检查您的网络或稍后重试", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hubtest::Hub t;
        auto reply = c.reply;
        // reply is captured by value because the script lambda is run inside start().
        t.start([reply](test::FakeServer& s) {
            s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6, "autosign"), 6)));
            if (reply) s.script("User/sign", *reply);
        });
        logIn(c.loggedIn);
        // Row 0 opens the O2Omobi wall together with the sign-in prompt. Closing the wall first
        // leaves exactly that prompt.
        t.tapRow(0);
        services::O2OmobiClient::shared().close();
        ASSERT_EQ(t.h->alerts().size(), 1u);
        // The network goes off only after the adlist has loaded and the prompt is up, so only the
        // sign request is affected.
        if (!c.reply) sys::Settings::shared().set("network", "off");
        t.h->tapAlertButton("立即签到");
        auto reqs = t.h->server().requestsTo("User/sign");
        ASSERT_EQ(reqs.size(), c.reply ? 1u : 0u);
        if (c.reply) {
            // The body is the same whether or not a user is logged in, as the logged-out "granted"
            // case shows.
            EXPECT_EQ(reqs[0].body, "username=1&ajax=1");
        }
        // Only status 1 grants a point. Statuses 0 and 3 both give the "already signed" message,
        // and a dropped reply or no network gives the network error.
        auto alerts = t.h->alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确定"});
        auto signUps = services::Analytics::shared().eventsWithId("signUp");
        if (c.signUpLabel) {
            ASSERT_EQ(signUps.size(), 1u);
            EXPECT_EQ(signUps[0].label, c.signUpLabel);
        } else {
            EXPECT_TRUE(signUps.empty());
        }
    }
}

}  // namespace

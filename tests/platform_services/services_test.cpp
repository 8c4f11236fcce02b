/*
 * Tests the analytics recorder and the offer-wall clients, each reached through its shared
 * singleton. SetUp points the settings' data_dir at a fresh temporary folder and installs a manual
 * clock at 1,700,000,000 seconds. Setup and teardown also clear analytics, wall state and
 * notification observers, so each test starts from empty shared state. The analytics tests read
 * back the JSON-lines file and its single rotated sibling. The wall tests drive show, complete and
 * close through presenter logs, callbacks and notifications. The last test serves replies from a
 * local HTTP server to check how an offer network's answer becomes a report outcome.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform_net/local_server.h"
#include "services/analytics.h"
#include "services/offer_network.h"
#include "services/offer_walls.h"
#include "sys/clock.h"
#include "sys/log.h"
#include "sys/notification_center.h"
#include "sys/runloop.h"
#include "sys/settings.h"

namespace {

namespace fs = std::filesystem;
using services::AnalyticsEvent;

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the folder name keep separate runs and tests from sharing a data
        // folder.
        dir = fs::temp_directory_path() / ("tobrin-services-" + std::to_string(rd()) + std::to_string(rd()));
        sys::Settings::shared().reset();
        sys::Settings::shared().set("data_dir", dir.string());
        sys::Settings::shared().set("log_level", "off");
        // The fixed start time is the "time" that the first event in the file is expected to
        // carry.
        clock = std::make_shared<sys::ManualClock>(1'700'000'000.0);
        sys::Clock::install(clock);
        sys::RunLoop::makeCurrentMain();
        services::Analytics::shared().clear();
        services::resetOfferWallsForTests();
        sys::NotificationCenter::defaultCenter().removeAll();
    }
    void TearDown() override {
        services::resetOfferWallsForTests();
        sys::NotificationCenter::defaultCenter().removeAll();
        sys::RunLoop::current().clearForTests();
        sys::Clock::install(nullptr);
        sys::Settings::shared().reset();
        // The error_code overload keeps teardown from throwing when the folder was never created.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::shared_ptr<sys::ManualClock> clock;
};

// ---- analytics ----

TEST_F(ServicesTest, AnalyticsKeepsEveryKindInOrderAndAppendsJsonLines) {
    auto& a = services::Analytics::shared();
    // An empty label is kept as a label. The next call passes none, and the file keeps that
    // difference: the first line has "label" set to "" while the second has no "label" key.
    a.event("startApp", "");
    a.event("quitApp");
    a.event("share", nlohmann::ordered_json{{"to", "qq"}});
    a.beginEvent("doTask", "youmi_iOS");
    // The 12.5 seconds on the manual clock become the duration recorded by the matching endEvent.
    clock->advanceSeconds(12.5);
    a.endEvent("doTask", "youmi_iOS");
    // There is no matching begin for this end, so no duration is recorded.
    a.endEvent("doTask", "waps_iOS");  // never begun: recorded, without a duration

    auto ev = a.events();
    ASSERT_EQ(ev.size(), 6u);
    struct Want {
        AnalyticsEvent::Kind kind;
        const char* id;
        std::optional<std::string> label;
    } want[] = {
        {AnalyticsEvent::Kind::Event, "startApp", ""},
        {AnalyticsEvent::Kind::Event, "quitApp", std::nullopt},
        {AnalyticsEvent::Kind::Event, "share", std::nullopt},
        {AnalyticsEvent::Kind::Begin, "doTask", "youmi_iOS"},
        {AnalyticsEvent::Kind::End, "doTask", "youmi_iOS"},
        {AnalyticsEvent::Kind::End, "doTask", "waps_iOS"},
    };
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].kind, want[i].kind) << i;
        EXPECT_EQ(ev[i].id, want[i].id) << i;
        EXPECT_EQ(ev[i].label, want[i].label) << i;
    }
    EXPECT_EQ(ev[2].attributes, (nlohmann::ordered_json{{"to", "qq"}}));
    EXPECT_DOUBLE_EQ(ev[4].duration.value_or(-1), 12.5);
    EXPECT_FALSE(ev[5].duration.has_value());
    // The begin was closed by its end, so no timed event is left open.
    EXPECT_TRUE(a.openTimedEvents().empty());
    // Three events share this id: one begin and two ends.
    EXPECT_EQ(a.eventsWithId("doTask").size(), 3u);

    std::ifstream in(dir / "analytics.jsonl");
    std::vector<nlohmann::json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["label"], "");
    EXPECT_FALSE(lines[1].contains("label"));
    EXPECT_EQ(lines[3]["kind"], "begin");
    EXPECT_EQ(lines[4]["duration"], 12.5);
    EXPECT_EQ(lines[0]["time"], 1'700'000'000.0);
}

// However many events come (a page asking for the same navigation thousands of times a second),
// the file stays bounded: a full file becomes the one older file, and no line is cut or lost at
// the switch.
TEST_F(ServicesTest, AnalyticsFileIsRotatedPastItsLimitKeepingOneOlderFile) {
    auto& a = services::Analytics::shared();
    // Each label is 1000 characters and ends with its sequence number, so the order of surviving
    // lines can be checked exactly.
    const std::string label(1000, 'x');
    auto readLines = [](const fs::path& file) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
        return lines;
    };
    const fs::path current = dir / "analytics.jsonl", older = dir / "analytics.jsonl.1";
    int recorded = 0;
    // Three times the limit: the file is full twice over.
    while (recorded * label.size() < 3 * services::Analytics::kFileLimit)
        a.event("createPackage", label + std::to_string(recorded++));
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(current), services::Analytics::kFileLimit);
    EXPECT_LE(fs::file_size(older), services::Analytics::kFileLimit);
    // The older file must hold more than the limit minus two lines, so a file is switched out only
    // when it is nearly full, not early.
    EXPECT_GT(fs::file_size(older), services::Analytics::kFileLimit - 2 * label.size());
    EXPECT_EQ(fs::status(older).permissions() & fs::perms::all, fs::perms(0600));
    size_t files = 0;
    // Counts names that start with "analytics": exactly the current file and one older file.
    for (auto& entry : fs::directory_iterator(dir)) files += entry.path().filename().string().rfind("analytics", 0) == 0;
    EXPECT_EQ(files, 2u);
    // The two files hold the latest events in order, the newest last.
    std::vector<nlohmann::json> lines = readLines(older);
    for (auto& l : readLines(current)) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]["label"], label + std::to_string(recorded - static_cast<int>(lines.size() - i))) << i;
    // Rotation bounds only the files: the in-memory list still holds every event recorded.
    EXPECT_EQ(a.eventsWithId("createPackage").size(), static_cast<size_t>(recorded));
}

// The events name the user and the address: neither the file nor its folder is for other users,
// also when they were made wider by something else.
TEST_F(ServicesTest, AnalyticsFileAndItsFolderArePrivate) {
    fs::create_directories(dir);
    // The folder and file are widened first, to 0755 and 0644, so a single event must narrow them
    // to 0700 and 0600.
    fs::permissions(dir, fs::perms(0755), fs::perm_options::replace);
    { std::ofstream(dir / "analytics.jsonl") << ""; }
    fs::permissions(dir / "analytics.jsonl", fs::perms(0644), fs::perm_options::replace);
    services::Analytics::shared().event("startApp", "");
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(fs::status(dir / "analytics.jsonl").permissions() & fs::perms::all, fs::perms(0600));
    // The event is still appended to the file that was already there.
    EXPECT_GT(fs::file_size(dir / "analytics.jsonl"), 0u);
}

// ---- offer walls ----

struct PresenterLog {
    std::vector<services::WallPresentation> presented;
    std::vector<std::string> dismissed;
    // Records every presentation and the name of every dismissed wall. The lambdas capture this,
    // so the log must stay alive while this presenter is installed.
    void install() {
        services::setWallPresenter({[this](const services::WallPresentation& p) { presented.push_back(p); },
                                    [this](const std::string& n) { dismissed.push_back(n); }});
    }
};

TEST_F(ServicesTest, O2OmobiShowsForTheExtraDataUserAndReportsPoints) {
    auto& c = services::O2OmobiClient::shared();
    PresenterLog ui;
    ui.install();
    std::vector<unsigned long> points;
    std::vector<services::OfferCompletion> told;
    std::vector<services::OfferReport::Outcome> outcomes;
    auto note = [&](const services::OfferReport& r) { outcomes.push_back(r.outcome); };
    sys::LogCapture log;
    c.setup("0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210");
    c.setPointsCallback([&](unsigned long p) { points.push_back(p); });
    // Stands in for the network: it records the completion and answers Told at once.
    c.reportCompletion = [&](const services::OfferCompletion& o, services::OfferReportDone done) {
        told.push_back(o);
        done({services::OfferReport::Told, ""});
    };
    // Logging is on so the log has lines for the credential check at the end of the test.
    c.setLogging(true);
    c.setExtraData({{"user_id", 42}});
    auto hub = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    ASSERT_TRUE(c.showPointsWall(hub));
    EXPECT_TRUE(c.isShown());
    ASSERT_EQ(ui.presented.size(), 1u);
    // The numeric user_id from the extra data reaches the presenter as the text "42".
    EXPECT_EQ(ui.presented[0].userId, "42");
    EXPECT_EQ(ui.presented[0].host.lock(), hub);

    EXPECT_TRUE(c.completeOffer(5, note));
    EXPECT_EQ(points, (std::vector<unsigned long>{5}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].network, "O2Omobi");
    EXPECT_EQ(told[0].userId, "42");
    EXPECT_EQ(told[0].points, 5);
    EXPECT_EQ(outcomes, (std::vector{services::OfferReport::Told}));

    // Closing through the presentation's own close hook hides the wall and reports the dismissal
    // by the network's name. After that, completeOffer fails.
    ui.presented[0].close();  // the wall view's close button
    EXPECT_FALSE(c.isShown());
    EXPECT_EQ(ui.dismissed, (std::vector<std::string>{"O2Omobi"}));
    EXPECT_FALSE(c.completeOffer(1));

    c.setExtraData(nlohmann::ordered_json::object());  // logged out
    ASSERT_TRUE(c.showPointsWall({}));
    EXPECT_EQ(c.shownUserId(), "");
    EXPECT_EQ(c.lastCall("setExtraData")->args["extra"], nlohmann::ordered_json::object());
    // A wall open for nobody tells its network nothing; without a network nothing is told either.
    EXPECT_TRUE(c.completeOffer(5, note));
    EXPECT_EQ(told.size(), 1u);
    c.reportCompletion = nullptr;
    c.setExtraData({{"user_id", 42}});
    ASSERT_TRUE(c.showPointsWall({}));
    EXPECT_TRUE(c.completeOffer(5, note));
    EXPECT_EQ(outcomes, (std::vector{services::OfferReport::Told, services::OfferReport::NoUser,
                                     services::OfferReport::NoNetwork}));
    // No log line may hold either the key or the secret passed to setup.
    for (auto& line : log.lines()) {
        EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
        EXPECT_EQ(line.find("fedcba9876543210"), std::string::npos) << line;
    }
}

TEST_F(ServicesTest, O2OmobiWithoutCredentialsShowsNothing) {
    auto& c = services::O2OmobiClient::shared();
    c.setup("", "");
    EXPECT_FALSE(c.showPointsWall({}));
    EXPECT_FALSE(c.isShown());
}

TEST_F(ServicesTest, YouMiReportsShownAndDismissed) {
    auto& c = services::YouMiClient::shared();
    std::vector<std::string> events;
    c.setUseInAppStore(false);
    c.start("appid", "secret");
    c.enableWall();
    auto window = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    c.setFullScreenWindow(window);
    c.setUserId("42");
    // The shown callback runs when the wall opens and the dismissed callback on the first close;
    // the second close adds nothing.
    ASSERT_TRUE(c.showWall(true, [&] { events.push_back("shown"); }, [&] { events.push_back("dismissed"); }));
    EXPECT_EQ(c.shownUserId(), "42");
    EXPECT_EQ(c.lastCall("start")->args, (nlohmann::ordered_json{{"appId", "appid"}, {"appSecret", "secret"}}));
    c.close();
    c.close();  // already closed: nothing more
    EXPECT_EQ(events, (std::vector<std::string>{"shown", "dismissed"}));

    events.clear();
    // The refused show returns false and runs neither callback.
    c.refuseNextShow();
    EXPECT_FALSE(c.showWall(true, [&] { events.push_back("shown"); }, [&] { events.push_back("dismissed"); }));
    EXPECT_TRUE(events.empty());
}

TEST_F(ServicesTest, YouMiWithoutBothCredentialsShowsNothing) {
    auto& c = services::YouMiClient::shared();
    bool shown = false;
    // An id without a secret is not enough to show the wall, and the shown callback is never run.
    c.start("onlyid", "");
    c.enableWall();
    EXPECT_FALSE(c.showWall(true, [&] { shown = true; }, nullptr));
    EXPECT_FALSE(shown);
}

// Counts each question the client asks and each close it reports, so the test can see that key and
// user are asked on every show.
struct Hub : services::DianRuDelegate {
    std::string key = "dr-key";
    std::string user;
    int keyAsked = 0, userAsked = 0, closed = 0;
    std::string dianruApplicationKey() override { ++keyAsked; return key; }
    std::string dianruUserId() override { ++userAsked; return user; }
    void dianruWallClosed() override { ++closed; }
};

TEST_F(ServicesTest, DianRuAsksItsDelegateEachTimeAndReportsTheClose) {
    auto& c = services::DianRuClient::shared();
    auto hub = std::make_shared<Hub>();
    c.initAdWall(hub);
    hub->user = "";
    ASSERT_TRUE(c.showAdWall({}));
    EXPECT_EQ(c.shownUserId(), "");
    c.close();
    hub->user = "42";
    ASSERT_TRUE(c.showAdWall({}));
    EXPECT_EQ(c.shownUserId(), "42");
    c.close();
    // Two shows and two closes: key and user are each asked twice, and each close is reported
    // once.
    EXPECT_EQ(hub->keyAsked, 2);
    EXPECT_EQ(hub->userAsked, 2);
    EXPECT_EQ(hub->closed, 2);

    hub->key = "";
    EXPECT_FALSE(c.showAdWall({}));
    // After the only owning pointer is reset, the show fails, so the client must not be keeping
    // the hub alive.
    hub.reset();  // the hub is gone: the client must not reach it
    EXPECT_FALSE(c.showAdWall({}));
}

TEST_F(ServicesTest, AdwoReportsPresentWithItsErrorCodeAndDismiss) {
    auto& c = services::AdwoClient::shared();
    std::vector<std::string> events;
    c.registerResponseEvent(services::AdwoClient::kEventPresent, [&] { events.push_back("old"); });
    // A second registration for the present event replaces the first: "old" never appears in the
    // events.
    c.registerResponseEvent(services::AdwoClient::kEventPresent,
                            [&] { events.push_back("present:" + std::to_string(c.latestErrorCode())); });
    c.registerResponseEvent(services::AdwoClient::kEventDismiss, [&] { events.push_back("dismiss"); });
    c.setKeywords({"userId=42"});

    ASSERT_TRUE(c.presentWall("pub-id", {}));
    EXPECT_TRUE(c.isShown());
    // The user id is taken from the "userId=42" keyword.
    EXPECT_EQ(c.shownUserId(), "42");
    c.close();
    EXPECT_EQ(events, (std::vector<std::string>{"present:0", "dismiss"}));

    events.clear();
    c.failNextPresentWith(-3);
    // A failed present still returns true, but the wall is not shown and the present event reports
    // the error code -3. No dismiss follows.
    ASSERT_TRUE(c.presentWall("pub-id", {}));
    EXPECT_FALSE(c.isShown());
    EXPECT_EQ(events, (std::vector<std::string>{"present:-3"}));

    events.clear();
    c.refuseNextShow();
    EXPECT_FALSE(c.presentWall("pub-id", {}));
    // Neither a refused show nor an empty publisher id fires any event. The keywords survive all
    // of it.
    EXPECT_FALSE(c.presentWall("", {}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(c.keywords(), (std::vector<std::string>{"userId=42"}));
}

TEST_F(ServicesTest, WapsClosePostsTheNotificationToEveryRegistration) {
    auto& c = services::WapsClient::shared();
    auto& nc = sys::NotificationCenter::defaultCenter();
    int hub = 0, closes = 0;
    const void* sender = nullptr;
    c.setUserId("");
    c.connect("waps-app", "appstore");
    // The same observer is registered twice, and the close notification reaches both
    // registrations.
    for (int tap = 0; tap < 2; ++tap)
        nc.addObserver(services::WapsClient::kOfferClosedNotification, &hub,
                       [&](const sys::Notification& n) { ++closes; sender = n.sender; });
    // The user id set after connect, before the show, is the one the wall shows.
    c.setUserId("42");
    ASSERT_TRUE(c.showOffers(std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480}), true, true));
    EXPECT_EQ(c.shownUserId(), "42");
    EXPECT_EQ(c.lastCall("connect")->args["pid"], "appstore");
    c.close();
    EXPECT_EQ(closes, 2);
    // The notification's sender is the client itself.
    EXPECT_EQ(sender, &c);
}

TEST_F(ServicesTest, WapsWithoutConnectShowsNothing) {
    auto& c = services::WapsClient::shared();
    // An empty app id leaves the client unconnected, so showOffers fails.
    c.connect("", "appstore");
    EXPECT_FALSE(c.showOffers({}, true, true));
}

// ---- the networks behind the walls ----

// A network's answer is read as every reply is: a status that is a numeric text counts, one that is
// no number at all (a text, an array, an object) reads as a refusal, and none of it ends the app
// (it is read on a thread of its own). Info that is no text shows as no text.
TEST_F(ServicesTest, ANetworksAnswerIsReadAsEveryReplyIs) {
    struct Case {
        const char* body;
        services::OfferReport::Outcome outcome;
        std::string info;
    };
    using R = services::OfferReport;
    // A numeric status, or a text that holds a number, gives Told; any other status, or a body
    // that is not an object, gives Refused. Info that is text is kept, a number is written out as
    // digits, and an array or object gives "".
    const Case cases[] = {
        {R"({"status":1,"info":"ok"})", R::Told, "ok"},
        {R"({"status":"1"})", R::Told, ""},
        {R"({"status":"abc","info":"bad"})", R::Refused, "bad"},
        {R"({"status":[1],"info":{"a":[1,2]}})", R::Refused, ""},
        {R"({"status":{"n":1},"info":1e+308})", R::Refused, "1" + std::string(308, '0')},
        {R"({"status":null,"info":12})", R::Refused, "12"},
        {R"(["status",1])", R::Refused, ""},
        {"not json", R::Refused, ""},
    };
    nettest::LocalServer network;
    std::string answer;
    std::mutex answerMutex;
    network.server.Post("/complete", [&](const httplib::Request&, httplib::Response& res) {
        // The handler runs on the server's thread, so it reads answer under the same mutex the
        // loop uses to write it.
        std::lock_guard lock(answerMutex);
        res.set_content(answer, "application/json");
    });
    network.start();
    // Installing the network is what fills in reportCompletion for the wall below, as the next
    // assertion checks.
    services::installOfferNetwork(network.url("/"));
    auto& wall = services::YouMiClient::shared();
    ASSERT_TRUE(wall.reportCompletion);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        {
            std::lock_guard lock(answerMutex);
            answer = c.body;
        }
        std::optional<services::OfferReport> report;
        wall.reportCompletion({"YouMi", 1, "42", 10}, [&](const services::OfferReport& r) { report = r; });
        // The reply arrives on the main run loop, which is run for up to 20 seconds. If it never
        // comes, the failed expectation is recorded and the case is skipped.
        EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return report.has_value(); }, std::chrono::seconds(20)));
        if (!report) continue;
        EXPECT_EQ(report->outcome, c.outcome);
        EXPECT_EQ(report->info, c.info);
    }
    // Waits for the request threads, so none outlives the server, answer or the mutex they use;
    // then the network is uninstalled.
    sys::joinSpawnedThreads();
    services::installOfferNetwork("");
}

}  // namespace

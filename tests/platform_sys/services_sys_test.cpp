/*
 * Tests the default notification center, device facts taken from settings, the main bundle's
 * Info.json and resource lookup, and debug logging into a capture and a log file. Notifications go
 * to each matching registration in the order they were added; an empty name catches every post,
 * and an optional sender limits which posts arrive. TearDown removes all observers and reloads the
 * main bundle, so registrations and a changed resources folder do not reach later tests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sys/bundle.h"
#include "sys/device.h"
#include "sys/log.h"
#include "sys/notification_center.h"
#include "test_env.h"

namespace {

class SysServicesTest : public testenv::SysTest {
protected:
    void TearDown() override {
        sys::NotificationCenter::defaultCenter().removeAll();
        sys::Bundle::main().reload();
        SysTest::TearDown();
    }
};

TEST_F(SysServicesTest, NotificationsReachEachRegistrationInOrderOnThePostingThread) {
    auto& nc = sys::NotificationCenter::defaultCenter();
    std::vector<std::string> calls;
    int ownerA = 0, ownerB = 0;
    // ownerA registers twice for the name and ownerB once with an empty name, which receives every
    // post. The "other" observer must stay silent.
    nc.addObserver("WAPS_OFFER_CLOSED", &ownerA, [&](const sys::Notification& n) { calls.push_back("A1:" + n.name); });
    nc.addObserver("WAPS_OFFER_CLOSED", &ownerA, [&](const sys::Notification&) { calls.push_back("A2"); });
    nc.addObserver("", &ownerB, [&](const sys::Notification& n) { calls.push_back("any:" + (n.userInfo.is_object() ? n.userInfo.value("k", "") : std::string())); });
    nc.addObserver("other", &ownerB, [&](const sys::Notification&) { calls.push_back("other"); });

    nc.post("WAPS_OFFER_CLOSED", {{"k", "v"}});
    EXPECT_EQ(calls, (std::vector<std::string>{"A1:WAPS_OFFER_CLOSED", "A2", "any:v"}));

    calls.clear();
    // Removes only ownerA's registrations for this name. observerCount("other") below counts 2:
    // the observer for that name plus the catch-all.
    nc.removeObserver(&ownerA, "WAPS_OFFER_CLOSED");
    nc.post("WAPS_OFFER_CLOSED");
    // With no userInfo, the catch-all records an empty value.
    EXPECT_EQ(calls, (std::vector<std::string>{"any:"}));
    EXPECT_EQ(nc.observerCount("other"), 2u);
}

TEST_F(SysServicesTest, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    auto& nc = sys::NotificationCenter::defaultCenter();
    int first = 0, second = 0;
    std::vector<std::string> calls;
    // first removes second's registration in the middle of the post; the post must not go on to
    // call it.
    nc.addObserver("n", &first, [&](const sys::Notification&) { calls.push_back("first"); nc.removeObserver(&second); });
    nc.addObserver("n", &second, [&](const sys::Notification&) { calls.push_back("second"); });
    nc.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(SysServicesTest, SenderFilter) {
    auto& nc = sys::NotificationCenter::defaultCenter();
    int owner = 0, senderA = 0, senderB = 0, calls = 0;
    // The trailing argument limits this observer to posts from senderA, so only the second post
    // counts.
    nc.addObserver("n", &owner, [&](const sys::Notification&) { ++calls; }, &senderA);
    nc.post("n", nullptr, &senderB);
    nc.post("n", nullptr, &senderA);
    EXPECT_EQ(calls, 1);
}

TEST_F(SysServicesTest, DeviceFollowsTheSettings) {
    auto& s = sys::Settings::shared();
    s.set("system_version", "6.1.3");
    // "6.1.3" reads as the number 6.1.
    EXPECT_DOUBLE_EQ(sys::Device::systemVersionNumber(), 6.1);
    EXPECT_FALSE(sys::Device::isSimulator());
}

TEST_F(SysServicesTest, BundleReadsInfoAndFindsResourcesInsideItsFolderOnly) {
    std::filesystem::create_directories(dir / "res");
    std::ofstream(dir / "res" / "Info.json") << R"({"CFBundleVersion": "2.3", "CFBundleIdentifier": "com.x"})";
    std::ofstream(dir / "res" / "nav_bg.png") << "png";
    // Placed one level above res, so that it can only be reached with "..".
    std::ofstream(dir / "secret.txt") << "no";
    sys::Settings::shared().set("resources_dir", (dir / "res").string());
    auto& b = sys::Bundle::main();
    b.reload();
    EXPECT_EQ(b.bundleVersion(), "2.3");
    EXPECT_EQ(b.bundleIdentifier(), "com.x");
    // Lookup accepts a name plus extension, or a name that already carries its extension. A name
    // climbing out of res with ".." is refused even though the file exists.
    EXPECT_EQ(b.pathForResource("nav_bg", "png"), dir / "res" / "nav_bg.png");
    EXPECT_EQ(b.pathForResource("nav_bg.png"), dir / "res" / "nav_bg.png");
    EXPECT_FALSE(b.pathForResource("missing", "png"));
    EXPECT_FALSE(b.pathForResource("../secret", "txt"));
    // A bundle_version setting overrides the version read from Info.json, with no reload needed.
    sys::Settings::shared().set("bundle_version", "9.9");
    EXPECT_EQ(b.bundleVersion(), "9.9");
}

TEST_F(SysServicesTest, ProjectBundleHasTheFactsTheAppReads) {
    sys::Settings::shared().set("resources_dir", TOBRIN_RESOURCES_DIR);
    auto& b = sys::Bundle::main();
    b.reload();
    // Checked after reload, so the test skips only when the resources folder has no Info.json.
    if (!std::filesystem::exists(std::filesystem::path(TOBRIN_RESOURCES_DIR) / "Info.json"))
        GTEST_SKIP() << "artwork target not built";
    EXPECT_FALSE(b.bundleVersion().empty());
    EXPECT_FALSE(b.bundleIdentifier().empty());
}

TEST_F(SysServicesTest, LogLinesAreCapturedAndAppendedToTheLogFile) {
    sys::Settings::shared().set("log_file", (dir / "log.txt").string());
    sys::LogCapture capture;
    sys::debugLog("plain line");
    sys::debugLogf("points = %lu", 15UL);
    // Captured lines hold the formatted text without newlines; the log file gets one newline after
    // each line.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"plain line", "points = 15"}));
    EXPECT_TRUE(capture.contains("= 15"));
    std::ifstream in(dir / "log.txt");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "plain line\npoints = 15\n");
}

}  // namespace

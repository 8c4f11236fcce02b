/*
 * Checks how NetUtility derives device facts (hardware name, MAC text, per-app identifier, local
 * address, network type, resolution, persistent identifier, jailbreak check and phone number). Its
 * inputs are replaced through DeviceFacts::setSources, forced reachability, the main screen, user
 * defaults and the keychain. Each test gets its own data folder and bundle identifier in SetUp.
 * TearDown restores the sources, settings and stores, and must reload them after unsetting so the
 * next test sees defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "code/utility/device-model/UIDeviceHardware.h"
#include "code/utility/net/IPAddress.h"
#include "code/utility/net/NetUtility.h"
#include "net/device_facts.h"
#include "net/reachability.h"
#include "sys/bundle.h"
#include "sys/keychain.h"
#include "sys/settings.h"
#include "sys/user_defaults.h"
#include "ui/screen.h"

namespace {

namespace fs = std::filesystem;

// A data folder of its own, settings and sources back to their defaults afterwards.
struct DeviceFactsTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The pid and test name keep folders from colliding between tests and runs; removing first
        // clears any leftover folder.
        dir = fs::temp_directory_path() / ("device_facts_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto& s = sys::Settings::shared();
        s.set("data_dir", dir.string());
        s.set("bundle_identifier", "com.example.tobrin");
        s.set("keychain_access_group", "group.example");
        // The reloads come after the settings so the bundle, defaults and keychain read the new
        // folder, identifier and access group.
        sys::Bundle::main().reload();
        sys::UserDefaults::standard().reload();
        sys::Keychain::shared().reload();
    }
    void TearDown() override {
        net::DeviceFacts::resetSources();
        net::Reachability::force(std::nullopt);
        NetUtility::setJailbreakRoot("");
        ui::Screen::main().reset();
        auto& s = sys::Settings::shared();
        // system_version is unset too because PersistentIdentifierByVersion sets it.
        for (auto k : {"data_dir", "bundle_identifier", "keychain_access_group", "system_version"}) s.unset(k);
        sys::Bundle::main().reload();
        sys::UserDefaults::standard().reload();
        sys::Keychain::shared().reload();
        fs::remove_all(dir);
    }
    // Installs sources whose only set member is the MAC address.
    static void withMac(std::optional<net::MacAddress> mac) {
        net::DeviceFactSources src;
        src.macAddress = [mac] { return mac; };
        net::DeviceFacts::setSources(src);
    }
};

TEST_F(DeviceFactsTest, HardwareNamesTheSimulatorAndPassesOtherModels) {
    // i386 and x86_64 report as "Simulator", while every other model, the empty one included,
    // passes through unchanged. platform() always returns the raw model.
    const std::pair<const char*, const char*> cases[] = {
        {"i386", "Simulator"}, {"x86_64", "Simulator"}, {"iPhone5,2", "iPhone5,2"}, {"aarch64", "aarch64"}, {"", ""}};
    for (auto [model, expected] : cases) {
        SCOPED_TRACE(model);
        net::DeviceFactSources src;
        std::string m = model;
        src.hardwareModel = [m] { return m; };
        net::DeviceFacts::setSources(src);
        EXPECT_EQ(UIDeviceHardware().platform(), model);
        EXPECT_EQ(NetUtility::gethardware(), expected);
    }
}

TEST_F(DeviceFactsTest, MacAddressAndPerApplicationIdentifier) {
    struct Case {
        std::optional<net::MacAddress> mac;
        std::optional<std::string> text;
        std::string imei;
    };
    // The identifier is derived from the MAC text and the bundle identifier set in SetUp, so
    // changing either changes the expected hash. With no MAC, macAddress() prints an error line
    // and gives nothing, and getIMEI() gives a single space.
    const Case cases[] = {
        {net::MacAddress{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}, "0A:1B:2C:3D:4E:5F",
         "9807211a2f132ff7bc6a4d8d3e8e996b"},  // md5("0A:1B:2C:3D:4E:5F" "com.example.tobrin")
        {std::nullopt, std::nullopt, " "},
    };
    for (const auto& c : cases) {
        withMac(c.mac);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(NetUtility::macAddress(), c.text);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.mac ? "" : "Error: if_nametoindex error\n");
        EXPECT_EQ(NetUtility::getIMEI(), c.imei);
    }
    // The machine's own answer has the same shape.
    net::DeviceFacts::resetSources();
    std::string imei = NetUtility::getIMEI();
    // On the real machine, either a MAC was found and the result is 32 lowercase hex digits, or it
    // is the single space.
    EXPECT_TRUE(imei == " " || std::regex_match(imei, std::regex("[0-9a-f]{32}"))) << imei;
}

TEST_F(DeviceFactsTest, LocalAddressComesFromTheInterfaceList) {
    // An empty source result passes through as an empty address.
    for (std::string ip : {"192.168.1.5", ""}) {  // "" is what a machine with only loopback gives
        net::DeviceFactSources src;
        src.localIPv4 = [ip] { return ip; };
        net::DeviceFacts::setSources(src);
        EXPECT_EQ(NetUtility::localIPAddress(), ip);
    }
    net::DeviceFacts::resetSources();
    std::string real = NetUtility::localIPAddress();
    EXPECT_TRUE(real.empty() || std::regex_match(real, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << real;
    // The real answer may be empty, but it must never be a 127.x address.
    EXPECT_NE(real.rfind("127.", 0), 0u) << "a loopback address is never the local address";
}

TEST_F(DeviceFactsTest, NetworkTypeFollowsTheProbe) {
    // Each forced reachability state maps to its own fixed text.
    const std::pair<net::NetworkStatus, const char*> cases[] = {
        {net::NetworkStatus::NotReachable, "没有网络连接"},
        {net::NetworkStatus::ReachableViaWWAN, "使用3G网络"},
        {net::NetworkStatus::ReachableViaWiFi, "使用WiFi网络"},
    };
    for (auto [status, text] : cases) {
        net::Reachability::force(status);
        EXPECT_EQ(NetUtility::getNetType(), std::optional<std::string>(text));
    }
}

TEST_F(DeviceFactsTest, ResolutionIsPointsTimesTruncatedScale) {
    struct Case {
        ui::Size points;
        double scale;
        const char* text;
    };
    // The last case shows that the scale and the point size both lose their fractions. 320.7×480.2
    // at 2.5 becomes 320×480 at 2, giving 640x960 rather than 641x960.
    const Case cases[] = {{{320, 480}, 2, "640x960"},
                          {{320, 480}, 1, "320x480"},
                          {{320, 568}, 2, "640x1136"},
                          {{320.7, 480.2}, 2.5, "640x960"}};
    for (const auto& c : cases) {
        ui::Screen::main().setSize(c.points);
        ui::Screen::main().setScale(c.scale);
        EXPECT_EQ(NetUtility::getFenBianLv(), c.text);
    }
}

// At 7.0 the identifier is an uppercase UUID, repeated on the second call. It is kept in the
// keychain under the bundle identifier, account "UUID" and the access group, with label "UUID".
TEST_F(DeviceFactsTest, PersistentIdentifierByVersion) {
    withMac(net::MacAddress{0, 0x11, 0x22, 0x33, 0x44, 0x55});
    sys::Settings::shared().set("system_version", "7.0");
    auto first = NetUtility::getUUID();
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << *first;
    EXPECT_EQ(NetUtility::getUUID(), first);
    auto& kc = sys::Keychain::shared();
    std::string service = sys::Bundle::main().bundleIdentifier();
    EXPECT_EQ(kc.get(service, "UUID", "group.example"), first);
    EXPECT_EQ(kc.label(service, "UUID", "group.example"), "UUID");
    // A restart reads the kept item back, even if the vendor identifier would now differ.
    kc.set(service, "UUID", "11111111-2222-3333-4444-555555555555", "group.example", "UUID");
    // Reloading stands in for a restart, and the stored value wins over a freshly made one.
    kc.reload();
    EXPECT_EQ(NetUtility::getUUID(), "11111111-2222-3333-4444-555555555555");

    // At 6.1.3 the MAC text is returned instead, and at 1.2 there is no identifier at all.
    sys::Settings::shared().set("system_version", "6.1.3");
    EXPECT_EQ(NetUtility::getUUID(), "00:11:22:33:44:55");
    sys::Settings::shared().set("system_version", "1.2");
    EXPECT_EQ(NetUtility::getUUID(), std::nullopt);
}

TEST_F(DeviceFactsTest, JailbreakLooksForTheTwoPaths) {
    // Both paths are looked up under this root, and either one alone is enough to report a
    // jailbreak.
    NetUtility::setJailbreakRoot(dir.string());
    EXPECT_FALSE(NetUtility::isJailBroken());
    fs::create_directories(dir / "private/var/lib/apt");
    EXPECT_TRUE(NetUtility::isJailBroken());
    fs::remove_all(dir / "private");
    fs::create_directories(dir / "Applications/Cydia.app");
    EXPECT_TRUE(NetUtility::isJailBroken());
}

TEST_F(DeviceFactsTest, PhoneNumberFallsBackToTheFormattedNumber) {
    struct Case {
        std::string own;
        std::optional<std::string> formatted;
        std::string expected;
    };
    // A non-empty own number wins. Otherwise the SBFormattedPhoneNumber default is used, and a
    // missing or empty default gives "".
    const Case cases[] = {{"13800000000", "+86 139", "13800000000"},
                          {"", "+86 139", "+86 139"},
                          {"", std::nullopt, ""},
                          {"", "", ""}};
    for (const auto& c : cases) {
        net::DeviceFactSources src;
        src.phoneNumber = [own = c.own] { return own; };
        net::DeviceFacts::setSources(src);
        if (c.formatted)
            sys::UserDefaults::standard().setString("SBFormattedPhoneNumber", *c.formatted);
        else
            sys::UserDefaults::standard().removeObjectForKey("SBFormattedPhoneNumber");
        EXPECT_EQ(NetUtility::getPhoneNumber(), c.expected);
        EXPECT_EQ(NetUtility::myNumber(), c.own);  // no fallback
    }
}

TEST_F(DeviceFactsTest, AddressTablesHoldTheUpInterfaces) {
    // deviceIPAdress() fills the shared tables (nextAddr entries of names, IPv4 addresses and
    // hardware addresses) and returns the second address, or "" when fewer than two interfaces are
    // up.
    std::string second = NetUtility::deviceIPAdress();
    ASSERT_LE(nextAddr, kMaxAddrs);
    EXPECT_EQ(second, nextAddr > 1 ? ip_names[1] : "");
    for (int i = 0; i < nextAddr; ++i) {
        EXPECT_FALSE(if_names[i].empty());
        // No name contains a colon, and every address is a dotted quad. A hardware address, when
        // present, is six uppercase hex pairs.
        EXPECT_EQ(if_names[i].find(':'), std::string::npos);
        EXPECT_TRUE(std::regex_match(ip_names[i], std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
        if (!hw_addrs[i].empty()) {
            EXPECT_TRUE(std::regex_match(hw_addrs[i], std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}")));
        }
    }
    // InitAddresses() empties the tables, so the count returns to 0 and the first entries are
    // blank.
    InitAddresses();
    EXPECT_EQ(nextAddr, 0);
    EXPECT_TRUE(if_names[0].empty() && ip_names[0].empty() && hw_addrs[0].empty());
}

}  // namespace

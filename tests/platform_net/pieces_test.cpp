/*
 * Checks the small networking helpers against fixed inputs: escaping, charset decoding,
 * percent-decoding, JSON reading, MD5, reachability and device facts. Reachability and device
 * facts read process-wide state (the shared settings, a forced status, a server URL provider and
 * replaceable fact sources). Their tests therefore share a fixture that resets the settings before
 * each test and restores all of that state after it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "net/device_facts.h"
#include "net/form.h"
#include "net/json_reader.h"
#include "net/md5.h"
#include "net/reachability.h"
#include "sys/settings.h"

namespace {

// Only ASCII letters, digits and - . _ pass through. Every other byte, ~ and each byte of a
// multi-byte character included, becomes % plus two upper-case hex digits, so 中 (E4 B8 AD) gives
// %E4%B8%AD.
TEST(FormEscape, EveryByteButLettersDigitsAndThreeMarksIsEscaped) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcXYZ019-._", "abcXYZ019-._"},
        {"a&b", "a%26b"},
        {"k=v", "k%3Dv"},
        {"1+1", "1%2B1"},
        {"a b", "a%20b"},
        {"~", "%7E"},
        {"*'()!/?:@", "%2A%27%28%29%21%2F%3F%3A%40"},
        {"中文", "%E4%B8%AD%E6%96%87"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},  // emoji, four bytes
        {"%", "%25"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(net::formEscape(c.in), c.out) << c.in;
    // Given an explicit length of 2, since a plain C string would end at the NUL byte.
    EXPECT_EQ(net::formEscape(std::string("\0\x7f", 2)), "%00%7F");
}

// Keys and values are escaped alike and the pairs keep the given order: pass word becomes
// pass%20word and a&b=c becomes a%26b%3Dc.
TEST(FormEscape, BodyJoinsFieldsInOrder) {
    EXPECT_EQ(net::formBody({{"username", "张三"}, {"pass word", "a&b=c"}, {"ajax", "1"}}),
              "username=%E5%BC%A0%E4%B8%89&pass%20word=a%26b%3Dc&ajax=1");
    EXPECT_EQ(net::formBody({}), "");
}

// A charset named in the content type wins, even in quotes. JSON without one is read as UTF-8 and
// other types as ISO-8859-1, so byte E9 becomes C3 A9. An unknown charset, or bytes invalid in it,
// give no value.
TEST(DecodeBodyText, DeclaredCharsetElseUtf8ForJsonElseLatin1) {
    const std::string utf8 = "\xE4\xB8\xAD";  // 中
    EXPECT_EQ(net::decodeBodyText(utf8, "application/json; charset=utf-8"), utf8);
    EXPECT_EQ(net::decodeBodyText(utf8, "application/json"), utf8);
    EXPECT_EQ(net::decodeBodyText("\xD6\xD0", "text/plain; charset=\"GBK\""), utf8);
    EXPECT_EQ(net::decodeBodyText("\xE9", "text/html"), "\xC3\xA9");  // ISO-8859-1 é
    EXPECT_FALSE(net::decodeBodyText("x", "text/plain; charset=no-such-set"));
    EXPECT_FALSE(net::decodeBodyText("\xFF", "text/plain; charset=utf-8"));
}

// + stays as it is and hex digits may be lower case; a broken escape, or decoded bytes that are
// not well-formed UTF-8, give no value.
TEST(PercentDecode, EscapesUndoneAsUtf8AndMalformedGivesNothing) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"a%20b%2Fc", "a b/c"},
        {"%E4%BD%A0%e5%a5%bd", "你好"},
        {"a+b", "a+b"},
        {"", ""},
        {"plain", "plain"},
        {"%", std::nullopt},
        {"ab%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},        // not UTF-8
        {"%E4%BD", std::nullopt},     // a character cut short
        {"%ED%A0%80", std::nullopt},  // a lone surrogate
        {"%C0%AF", std::nullopt},     // an over-long form
    };
    for (auto& c : cases) EXPECT_EQ(net::percentDecode(c.in), c.out) << c.in;
}

// Only an object or array at the top level reads, with whitespace around it allowed and anything
// after it refused. Strings must be well-formed UTF-8, and nesting 100 deep passes while 10000
// deep fails; brackets inside a string do not count.
TEST(JsonReader, OnlyValidJsonObjectsAndArraysReadAsValues) {
    struct Case {
        std::string in;
        bool value;
    } cases[] = {
        {R"({"status":1,"info":"ok","data":null})", true},
        {R"([1,2,{"a":"中"}])", true},
        {"  {\"a\":1}\n", true},
        {"", false},
        {"   ", false},
        {"<html>500</html>", false},
        {R"({"a":1)", false},
        {R"({"a":1} trailing)", false},
        {"5", false},
        {R"("text")", false},
        {std::string("{\"a\":\"\xFF\"}"), false},           // invalid UTF-8 byte
        {std::string("{\"a\":\"\xC0\xAF\"}"), false},       // overlong encoding
        {std::string("{\"a\":\"\xED\xA0\x80\"}"), false},   // encoded surrogate
        {std::string(10000, '[') + std::string(10000, ']'), false},
        {std::string(100, '[') + std::string(100, ']'), true},
        {R"({"s":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", true},  // brackets in text
    };
    for (auto& c : cases) EXPECT_EQ(net::readJson(c.in).has_value(), c.value) << c.in.substr(0, 60);
    // The second argument lifts the object-or-array rule, so a bare number reads.
    EXPECT_TRUE(net::readJson("5", true).has_value());
}

TEST(JsonReader, KeepsKeyOrderAndTypes) {
    auto v = net::readJson(R"({"z":1,"a":"x","m":[true]})");
    ASSERT_TRUE(v);
    // dump gives the keys back in input order z, a, m, so the reader keeps insertion order rather
    // than sorting.
    EXPECT_EQ(v->dump(), R"({"z":1,"a":"x","m":[true]})");
    auto arr = net::readJson("[1]");
    ASSERT_TRUE(arr);
    EXPECT_TRUE(arr->is_array());
}

TEST(Md5, KnownDigests) {
    EXPECT_EQ(net::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(net::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(net::md5Hex("中"), net::md5Hex("\xE4\xB8\xAD"));
}

class SettingsScope : public ::testing::Test {
protected:
    void SetUp() override { sys::Settings::shared().reset(); }
    // The forced status, the server URL provider and the fact sources outlive a test, so each is
    // put back here.
    void TearDown() override {
        sys::Settings::shared().reset();
        net::Reachability::force(std::nullopt);
        net::Reachability::setServerUrl(nullptr);
        net::DeviceFacts::resetSources();
    }
};

using ReachabilityTest = SettingsScope;

// A forced status overrides the network setting, which maps off, on, wifi and wwan to fixed
// statuses. Clearing the force lets the setting of off apply again.
TEST_F(ReachabilityTest, ForceOverSettingOverMachine) {
    auto& s = sys::Settings::shared();
    struct Case {
        const char* network;
        net::NetworkStatus expected;
    } cases[] = {
        {"off", net::NetworkStatus::NotReachable},
        {"on", net::NetworkStatus::ReachableViaWiFi},
        {"wifi", net::NetworkStatus::ReachableViaWiFi},
        {"wwan", net::NetworkStatus::ReachableViaWWAN},
    };
    for (auto& c : cases) {
        s.set("network", c.network);
        EXPECT_EQ(net::Reachability::status(), c.expected) << c.network;
    }
    net::Reachability::force(net::NetworkStatus::ReachableViaWWAN);
    s.set("network", "off");
    EXPECT_EQ(net::Reachability::status(), net::NetworkStatus::ReachableViaWWAN);
    net::Reachability::force(std::nullopt);
    EXPECT_FALSE(net::Reachability::isReachable());

    // Auto with a loopback server is reachable whatever the interfaces are.
    s.set("network", "auto");
    std::string server = "http://127.0.0.1:8080/index.php/";
    net::Reachability::setServerUrl([&server] { return server; });
    EXPECT_TRUE(net::Reachability::isReachable());
}

TEST(ReachabilityUrl, LoopbackHosts) {
    EXPECT_TRUE(net::Reachability::isLoopbackUrl("http://127.0.0.1:8080/index.php/"));
    EXPECT_TRUE(net::Reachability::isLoopbackUrl("http://localhost/"));
    EXPECT_TRUE(net::Reachability::isLoopbackUrl("http://[::1]:80/"));
    EXPECT_FALSE(net::Reachability::isLoopbackUrl("http://example.com/"));
    EXPECT_FALSE(net::Reachability::isLoopbackUrl("http://127.0.0.1.example.com/"));
    EXPECT_FALSE(net::Reachability::isLoopbackUrl("garbage"));
}

using DeviceFactsTest = SettingsScope;

TEST_F(DeviceFactsTest, SourcesCanBeReplacedAndFormatted) {
    net::DeviceFacts::setSources({
        .machineIdentifier = [] { return std::string("0123456789abcdef"); },
        .hardwareModel = [] { return std::string("iPhone5,2"); },
        .localIPv4 = [] { return std::string("192.168.1.7"); },
        .macAddress = [] { return std::optional<net::MacAddress>(net::MacAddress{0x0a, 0x1b, 0xc2, 0, 0xff, 0x09}); },
        .phoneNumber = {},
    });
    sys::Settings::shared().set("phone_number", "13800138000");
    EXPECT_EQ(net::DeviceFacts::hardwareModel(), "iPhone5,2");
    EXPECT_EQ(net::DeviceFacts::localIPv4(), "192.168.1.7");
    // Each byte prints as two upper-case hex digits joined by colons, so 0 becomes 00 and 0x09
    // becomes 09.
    EXPECT_EQ(net::DeviceFacts::macAddressText(), "0A:1B:C2:00:FF:09");
    EXPECT_EQ(net::DeviceFacts::phoneNumber(), "13800138000");  // empty source: the setting

    // The identifier has the upper-case UUID layout, is the same on each call for one bundle id,
    // and differs between bundle ids.
    auto idfv = net::DeviceFacts::identifierForVendor("com.tobrin.app");
    EXPECT_TRUE(std::regex_match(idfv, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << idfv;
    EXPECT_EQ(idfv, net::DeviceFacts::identifierForVendor("com.tobrin.app"));
    EXPECT_NE(idfv, net::DeviceFacts::identifierForVendor("com.other.app"));

    net::DeviceFactSources noMac;
    // A MAC reader that answers with no address makes macAddressText give no value.
    noMac.macAddress = [] { return std::optional<net::MacAddress>(); };
    net::DeviceFacts::setSources(noMac);
    EXPECT_FALSE(net::DeviceFacts::macAddressText().has_value());
}

TEST_F(DeviceFactsTest, MachineReadersAnswerWithoutFailing) {
    // These read the real machine: the model is never empty, and the IPv4 is either empty or
    // dotted and does not start with 127.
    EXPECT_FALSE(net::DeviceFacts::readHardwareModel().empty());
    auto ip = net::DeviceFacts::readLocalIPv4();
    EXPECT_TRUE(ip.empty() || std::regex_match(ip, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << ip;
    EXPECT_NE(ip.rfind("127.", 0), 0u);
    EXPECT_FALSE(net::DeviceFacts::readMacAddress("no-such-interface0").has_value());
    // The mac_interface setting picks which interface macAddress reads, so naming a missing one
    // gives no value.
    sys::Settings::shared().set("mac_interface", "no-such-interface0");
    EXPECT_FALSE(net::DeviceFacts::macAddress().has_value());
}

}  // namespace

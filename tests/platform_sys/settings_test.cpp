/*
 * Tests sys::Settings, whose value for a key comes from the highest layer that gives it. The
 * layers run from defined defaults, through the config file, environment variables and
 * command-line flags, up to set() calls in code. Further tests cover the typed getters with their
 * fallbacks, where defined keys sit in the known list, and how the data directory is chosen. The
 * fixture defines the program's keys before the base SetUp runs. TearDown unsets the environment
 * variables a test may set, because the environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "sys/paths.h"
#include "sys/settings.h"
#include "test_env.h"

namespace {

// The keys a program defines beside the platform's, as the application does at start.
void defineProgramKeys() {
    // Two of the four keys are flagged secret by the trailing true. Only base_url and
    // request_timeout get defaults.
    sys::Settings::shared().define({{"base_url", "the server"},
                                    {"o2omobi_app_secret", "a channel's secret", true},
                                    {"pay_sign_key", "the signing key", true},
                                    {"request_timeout", "seconds a request may take"}},
                                   {{"base_url", "http://127.0.0.1:8080/index.php/"}, {"request_timeout", 60}});
}

std::vector<std::string> knownNames() {
    std::vector<std::string> names;
    for (const auto& k : sys::Settings::known()) names.push_back(k.key);
    return names;
}

class SettingsTest : public testenv::SysTest {
protected:
    void SetUp() override {
        defineProgramKeys();
        SysTest::SetUp();
    }
    void TearDown() override {
        // Environment variables outlive the test, so each one a test may set is removed here.
        for (auto* name : {"TOBRIN_BASE_URL", "TOBRIN_NETWORK", "TOBRIN_CONFIG", "TOBRIN_SCREEN_SCALE"}) unsetenv(name);
        SysTest::TearDown();
    }
    void writeConfig(const std::string& text) {
        std::ofstream(dir / "config.json") << text;
    }
};

TEST_F(SettingsTest, EachLayerOverridesTheOneBelow) {
    auto& s = sys::Settings::shared();
    // Each key is given by the layers up to one, so the highest layer giving it must win.
    writeConfig(R"({"base_url": "http://file/", "network": "off", "screen": "320x568", "phone_number": "file"})");
    setenv("TOBRIN_BASE_URL", "http://env/", 1);
    setenv("TOBRIN_NETWORK", "wifi", 1);
    // --data-dir decides where config.json is looked for, which configPath() confirms below.
    s.load({"tobrin", "--base-url=http://flag/", "--simulator", "--data-dir=" + dir.string()});
    s.set("phone_number", "code");

    EXPECT_EQ(s.configPath(), (dir / "config.json").string());
    EXPECT_EQ(s.getString("base_url"), "http://flag/");  // flag over env over file
    EXPECT_EQ(s.getString("network"), "wifi");           // env over file
    EXPECT_EQ(s.getString("screen"), "320x568");         // file over default
    EXPECT_EQ(s.getString("phone_number"), "code");      // set() over file
    EXPECT_TRUE(s.getBool("simulator"));                 // bare flag
    EXPECT_EQ(s.getInt("request_timeout"), 60);          // default
    EXPECT_FALSE(s.has("o2omobi_app_secret"));           // secrets have no built-in value
}

TEST_F(SettingsTest, ConfigPathComesFromFlagOrEnvironment) {
    auto& s = sys::Settings::shared();
    auto other = dir / "other.json";
    std::ofstream(other) << R"({"pay_sign_key": "k1"})";
    setenv("TOBRIN_CONFIG", other.c_str(), 1);
    s.load({"tobrin"});
    EXPECT_EQ(s.getString("pay_sign_key"), "k1");
    auto third = dir / "third.json";
    std::ofstream(third) << R"({"pay_sign_key": "k2"})";
    // The environment variable is still set, so this shows that a --config flag takes precedence
    // over it.
    s.load({"tobrin", "--config=" + third.string()});
    EXPECT_EQ(s.getString("pay_sign_key"), "k2");
}

TEST_F(SettingsTest, MalformedConfigFileIsReportedAndIgnored) {
    writeConfig("{not json");
    // load() returns false for a file that does not parse, and network keeps its default "auto".
    EXPECT_FALSE(sys::Settings::shared().load({"tobrin"}));
    EXPECT_EQ(sys::Settings::shared().getString("network"), "auto");
}

TEST_F(SettingsTest, TypedGettersConvertTextAndFallBackOnGarbage) {
    auto& s = sys::Settings::shared();
    struct Case {
        nlohmann::json value;
        long long asInt;
        double asDouble;
        bool asBool;
    } cases[] = {
        {"42", 42, 42, true},       {42, 42, 42, true},   {"2.5", -1, 2.5, true},
        {"yes", -1, -1, true},      {"off", -1, -1, false}, {false, 0, 0, false},
        {"garbage", -1, -1, true},  // bool default is true below
    };
    // Each row sets k and checks all three getters against their fallbacks. Digit text converts,
    // "2.5" is no integer so getInt falls back to -1, and "yes" and "off" read as booleans.
    // Unparseable text yields every fallback.
    for (auto& c : cases) {
        s.set("k", c.value);
        EXPECT_EQ(s.getInt("k", -1), c.asInt) << c.value;
        EXPECT_EQ(s.getDouble("k", -1), c.asDouble) << c.value;
        EXPECT_EQ(s.getBool("k", true), c.asBool) << c.value;
    }
    EXPECT_EQ(s.getString("absent", "def"), "def");
}

TEST_F(SettingsTest, DataDirFollowsTheSettingThenXdg) {
    // The first check expects dir, which comes from the data_dir setting. Once that is unset,
    // XDG_DATA_HOME plus the program's folder is used.
    EXPECT_EQ(sys::dataDir(), dir);
    sys::Settings::shared().unset("data_dir");
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(sys::dataDir(), std::filesystem::path("/tmp/xdg-test/tobrin"));
    // Restores the caller's XDG_DATA_HOME, or removes it if none was set.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

// A program's keys go where it asks in the list `--help` prints, take their defaults below every
// other layer, and outlive reset(); the platform's own keys are there from the start.
TEST_F(SettingsTest, DefinedKeysAreListedWhereAskedAndDefaultBelowEveryLayer) {
    auto& s = sys::Settings::shared();
    auto names = knownNames();
    for (const char* platformKey : {"data_dir", "config", "network", "log_level"})
        EXPECT_NE(std::find(names.begin(), names.end(), platformKey), names.end()) << platformKey;

    // The third argument names the key to insert before. An unknown name puts the keys at the end,
    // and redefining a known key neither moves nor duplicates it.
    s.define({{"zz_first", "one"}, {"zz_second", "two", true}}, {{"zz_first", "built-in"}}, "network");
    s.define({{"zz_last", "three"}}, {{"zz_last", 7}}, "no_such_key");
    s.define({{"zz_first", "again"}}, {}, "");  // known already: stays where it is
    names = knownNames();
    auto at = [&](const std::string& key) { return std::find(names.begin(), names.end(), key) - names.begin(); };
    // Expected order: zz_first, zz_second, then network, with zz_last at the very end.
    EXPECT_EQ(at("zz_first") + 1, at("zz_second"));
    EXPECT_EQ(at("zz_second") + 1, at("network"));
    EXPECT_EQ(at("zz_last") + 1, static_cast<long>(names.size()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "zz_first"), 1);
    EXPECT_TRUE(sys::Settings::isSecret("zz_second"));
    EXPECT_FALSE(sys::Settings::isSecret("zz_first"));

    EXPECT_EQ(s.getString("zz_first"), "built-in");
    EXPECT_EQ(s.getInt("zz_last"), 7);
    writeConfig(R"({"zz_first": "file"})");
    s.load({"tobrin", "--data-dir=" + dir.string()});
    EXPECT_EQ(s.getString("zz_first"), "file");
    // reset() drops the file's value but keeps both the defined defaults and the order of the
    // list.
    s.reset();
    EXPECT_EQ(s.getString("zz_first"), "built-in") << "reset keeps what was defined";
    EXPECT_EQ(knownNames(), names) << "and the list";
}

TEST(SettingsNames, EnvironmentNameAndSecrets) {
    defineProgramKeys();
    // The environment name is the key in upper case after the program's prefix.
    EXPECT_EQ(sys::Settings::envName("base_url"), "TOBRIN_BASE_URL");
    EXPECT_TRUE(sys::Settings::isSecret("o2omobi_app_secret"));
    EXPECT_TRUE(sys::Settings::isSecret("pay_sign_key"));
    EXPECT_FALSE(sys::Settings::isSecret("base_url"));
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sys/paths.h"
#include "sys/settings.h"
#include "test_env.h"

namespace {

class SettingsTest : public testenv::SysTest {
protected:
    void TearDown() override {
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
    s.load({"tobrin", "--config=" + third.string()});
    EXPECT_EQ(s.getString("pay_sign_key"), "k2");
}

TEST_F(SettingsTest, MalformedConfigFileIsReportedAndIgnored) {
    writeConfig("{not json");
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
    for (auto& c : cases) {
        s.set("k", c.value);
        EXPECT_EQ(s.getInt("k", -1), c.asInt) << c.value;
        EXPECT_EQ(s.getDouble("k", -1), c.asDouble) << c.value;
        EXPECT_EQ(s.getBool("k", true), c.asBool) << c.value;
    }
    EXPECT_EQ(s.getString("absent", "def"), "def");
}

TEST_F(SettingsTest, DataDirFollowsTheSettingThenXdg) {
    EXPECT_EQ(sys::dataDir(), dir);
    sys::Settings::shared().unset("data_dir");
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(sys::dataDir(), std::filesystem::path("/tmp/xdg-test/tobrin"));
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST(SettingsNames, EnvironmentNameAndSecrets) {
    EXPECT_EQ(sys::Settings::envName("base_url"), "TOBRIN_BASE_URL");
    EXPECT_TRUE(sys::Settings::isSecret("o2omobi_app_secret"));
    EXPECT_TRUE(sys::Settings::isSecret("pay_sign_key"));
    EXPECT_FALSE(sys::Settings::isSecret("base_url"));
}

}  // namespace

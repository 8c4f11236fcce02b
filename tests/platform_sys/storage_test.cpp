/*
 * Tests the JSON-file stores and the atomic file writer. UserDefaults writes each change straight
 * to disk and reads values with loose conversions between types. Keychain keeps items in a
 * mode-0600 file, with their data stored as base64 so it never appears in the clear, and an item
 * whose data is not whole base64 is dropped on load. writeFileAtomic replaces a file whole with
 * the requested mode. The helpers modeOf (permission bits, 0 when stat fails) and filesIn (entry
 * count) check that no temporary file is left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "sys/keychain.h"
#include "sys/paths.h"
#include "sys/user_defaults.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

class StorageTest : public testenv::SysTest {
protected:
    static unsigned modeOf(const fs::path& p) {
        struct stat st{};
        if (::stat(p.c_str(), &st) != 0) return 0;
        return st.st_mode & 0777;
    }
    static size_t filesIn(const fs::path& d) {
        return static_cast<size_t>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
    }
};

TEST_F(StorageTest, UserDefaultsSurviveAReloadWithTheirTypes) {
    auto& ud = sys::UserDefaults::standard();
    ud.reload();
    // The shared instance's file lives in the fixture's directory.
    ASSERT_EQ(ud.filePath(), dir / "user_defaults.json");
    EXPECT_FALSE(ud.boolForKey("everLaunched"));
    EXPECT_FALSE(ud.stringForKey("UD101").has_value());

    ud.setBool("everLaunched", true);
    ud.setString("UD101", "13800138000");
    ud.setInteger("n", 7);
    ud.setDouble("d", 1.5);
    // Keys given as b then a; the dump() below expects that order kept.
    ud.setObject("obj", {{"b", 1}, {"a", 2}});
    ud.setBool("gone", true);
    ud.removeObjectForKey("gone");

    // Written at once, no synchronize(): a second instance on the file sees everything.
    sys::UserDefaults fresh(dir / "user_defaults.json");
    EXPECT_TRUE(fresh.boolForKey("everLaunched"));
    EXPECT_EQ(fresh.stringForKey("UD101"), "13800138000");
    EXPECT_EQ(fresh.integerForKey("n"), 7);
    EXPECT_EQ(fresh.doubleForKey("d"), 1.5);
    // An integer stored under n still reads back as the string "7".
    EXPECT_EQ(fresh.stringForKey("n"), "7");
    EXPECT_EQ(fresh.objectForKey("obj")->dump(), R"({"b":1,"a":2})");
    EXPECT_FALSE(fresh.objectForKey("gone").has_value());
    EXPECT_TRUE(fresh.synchronize());
    // No temporary file is left beside it.
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST_F(StorageTest, UserDefaultsReadValuesThePlatformWay) {
    sys::UserDefaults ud(dir / "ud.json");
    ud.setString("yes", "YES");
    // "12abc" reads as 12 from its leading digits. An array gives 0 as an integer and no value as
    // a string.
    ud.setString("num", "12abc");
    ud.setObject("arr", nlohmann::ordered_json::array({1}));
    EXPECT_TRUE(ud.boolForKey("yes"));
    EXPECT_EQ(ud.integerForKey("num"), 12);
    EXPECT_EQ(ud.integerForKey("arr"), 0);
    EXPECT_FALSE(ud.stringForKey("arr").has_value());
}

TEST_F(StorageTest, CorruptUserDefaultsFileStartsEmptyAndIsReplacedWhole) {
    // A truncated JSON file: the store starts empty, and the next write replaces the file whole.
    std::ofstream(dir / "ud.json") << "{\"half";
    sys::UserDefaults ud(dir / "ud.json");
    EXPECT_FALSE(ud.objectForKey("half").has_value());
    ud.setBool("k", true);
    EXPECT_TRUE(sys::UserDefaults(dir / "ud.json").boolForKey("k"));
}

TEST_F(StorageTest, KeychainRoundTripInAPrivateFile) {
    auto& kc = sys::Keychain::shared();
    kc.reload();
    ASSERT_EQ(kc.filePath(), dir / "keychain.json");
    // Built with an explicit length of 6, so the embedded NUL, the 0xff byte and the quote are all
    // kept.
    const std::string binary("p\0w\xff\"d", 6);
    ASSERT_TRUE(kc.set("tobrin", "13800138000", binary));
    // The extra arguments are an access group and a label. The group is part of the item's
    // identity, as the lookup without it shows.
    ASSERT_TRUE(kc.set("uuid", "device", "A-UUID", "group.x", "UUID"));
    EXPECT_EQ(modeOf(dir / "keychain.json"), 0600u);

    sys::Keychain fresh(dir / "keychain.json");
    EXPECT_EQ(fresh.get("tobrin", "13800138000"), binary);
    EXPECT_EQ(fresh.get("uuid", "device", "group.x"), "A-UUID");
    EXPECT_EQ(fresh.label("uuid", "device", "group.x"), "UUID");
    EXPECT_FALSE(fresh.get("uuid", "device").has_value());  // another access group is another item

    EXPECT_TRUE(fresh.set("tobrin", "13800138000", "new"));
    EXPECT_EQ(fresh.get("tobrin", "13800138000"), "new");
    EXPECT_TRUE(fresh.remove("tobrin", "13800138000"));
    // A second remove of the same item returns false.
    EXPECT_FALSE(fresh.remove("tobrin", "13800138000"));
    // Only the uuid item remains in the file.
    EXPECT_EQ(sys::Keychain(dir / "keychain.json").count(), 1u);
    EXPECT_EQ(modeOf(dir / "keychain.json"), 0600u);
}

// A file written before (standard base64, padded) reads back byte for byte; an item whose data is
// not whole base64 is dropped, the others kept.
TEST_F(StorageTest, KeychainReadsStoredBase64AndDropsDamagedItems) {
    struct Case {
        const char* data;
        std::optional<std::string> value;
    };
    // Padded, unpadded-but-whole and empty data read back exactly. The last four rows are not
    // whole base64 and come back as nullopt, while the other items in the same file survive.
    const Case cases[] = {
        {"cGFzcw==", "pass"}, {"cGFzczE=", "pass1"}, {"cGFzczEy", "pass12"}, {"", ""},
        {"AP8iZA==", std::string("\0\xff\"d", 4)}, {"cGFzcw", std::nullopt}, {"cGF*cw==", std::nullopt},
        {"cG=zcw==", std::nullopt}, {"c===", std::nullopt},
    };
    auto items = nlohmann::json::array();
    for (size_t i = 0; i < std::size(cases); ++i)
        items.push_back({{"service", "s"}, {"account", std::to_string(i)}, {"data", cases[i].data}});
    // Written directly, bypassing Keychain, to stand for a file stored earlier.
    ASSERT_TRUE(sys::writeFileAtomic(dir / "old.json", nlohmann::json{{"items", items}}.dump(), 0600));
    sys::Keychain kc(dir / "old.json");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(kc.get("s", std::to_string(i)), cases[i].value) << "data \"" << cases[i].data << "\"";
}

TEST_F(StorageTest, KeychainFileIsNeverWrittenInTheClear) {
    sys::Keychain kc(dir / "kc.json");
    ASSERT_TRUE(kc.set("svc", "acct", "hunter2-secret"));
    auto text = sys::readFile(dir / "kc.json");
    ASSERT_TRUE(text);
    // The stored text must not contain the plaintext value.
    EXPECT_EQ(text->find("hunter2-secret"), std::string::npos);
}

TEST_F(StorageTest, AtomicWriteReplacesAndSetsMode) {
    auto p = dir / "sub" / "f.txt";
    ASSERT_TRUE(sys::writeFileAtomic(p, "one", 0600));
    ASSERT_TRUE(sys::writeFileAtomic(p, "two", 0640));
    EXPECT_EQ(sys::readFile(p), "two");
    EXPECT_EQ(modeOf(p), 0640u);
    // Only f.txt remains after two writes, so no temporary file is left behind.
    EXPECT_EQ(filesIn(dir / "sub"), 1u);
    // A path under a missing /proc directory cannot be written, so the call returns false.
    EXPECT_FALSE(sys::writeFileAtomic("/proc/nonexistent/x", "y"));
}

}  // namespace

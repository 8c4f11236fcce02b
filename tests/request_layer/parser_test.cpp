/*
 * Checks the JSON reader and the reply helpers built on it. JSONParser takes raw reply bytes and
 * must hand back an object or an array, or a null Json for anything else, without throwing; with
 * true it returns the whole document, with false only the entry under the given key. The reply
 * helpers read the status and info envelope of a parsed reply, and the values helpers read one
 * field as an integer, a double or a text. Each test walks a table of named cases, so a failing
 * check names its row.
 */
#include <gtest/gtest.h>

#include <string>

#include "code/utility/JSON/JSONParser.h"
#include "code/utility/net/Reply.h"

namespace {

using Json = nlohmann::ordered_json;

struct ParseCase {
    const char* name;
    std::string bytes;
    Json expected;  // null: no value
};

// Every malformed, partial or non-container input must come back as null rather than throw. For
// example, the 100000 opening and closing brackets are a well-formed array that still fails the
// nesting-depth rule.
TEST(JSONParser, ReadsObjectsAndArraysAndNothingElse) {
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    const ParseCase cases[] = {
        {"object keeps key order", R"({"b":1,"a":"x","c":[1,{"d":null}]})",
         Json::parse(R"({"b":1,"a":"x","c":[1,{"d":null}]})")},
        {"top-level array", "[1,\"二\",{}]", Json::parse("[1,\"二\",{}]")},
        {"chinese text", R"({"info":"签到成功"})", Json{{"info", "签到成功"}}},
        {"decimal number", R"({"coin":1234567.25})", Json{{"coin", 1234567.25}}},
        {"empty", "", nullptr},
        {"white space only", "  \n", nullptr},
        {"html", "<html><body>Error</body></html>", nullptr},
        {"truncated", R"({"status":1,"info":)", nullptr},
        {"bare number", "700", nullptr},
        {"bare text", "\"ok\"", nullptr},
        {"null literal", "null", nullptr},
        {"invalid utf-8 in a text", std::string("{\"info\":\"\xC3\x28\"}"), nullptr},
        {"surrogate pair escape", R"({"a":"\ud83d\ude00"})", Json{{"a", "\xF0\x9F\x98\x80"}}},
        {"lone surrogate escape", R"({"a":"\ud83d"})", nullptr},
        {"overlong encoding", std::string("{\"a\":\"\xC0\xAF\"}"), nullptr},
        {"latin-1 bytes", std::string("{\"a\":\"caf\xE9\"}"), nullptr},
        {"nesting too deep", deep, nullptr},
        {"trailing garbage", R"({"a":1} x)", nullptr},
    };
    for (const auto& c : cases) {
        Json got;
        ASSERT_NO_THROW(got = JSONParser::parserData_isAllValues_valueForKey(c.bytes, true)) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
        // dump writes keys in the order they are stored, so comparing the dumps fails if the
        // parser reordered keys even where the values match.
        if (c.expected.is_object()) {
            // Key order is what the form-post client relies on.
            EXPECT_EQ(got.dump(), c.expected.dump()) << c.name;
        }
    }
}

// Only an object can yield an entry: a missing key, a top-level array and an empty input all give
// null.
TEST(JSONParser, EntryUnderKeyWhenNotAllValues) {
    EXPECT_EQ(JSONParser::parserData_isAllValues_valueForKey(R"({"data":{"id":7}})", false, "data"), Json({{"id", 7}}));
    EXPECT_TRUE(JSONParser::parserData_isAllValues_valueForKey(R"({"data":1})", false, "info").is_null());
    EXPECT_TRUE(JSONParser::parserData_isAllValues_valueForKey("[1,2]", false, "data").is_null());
    EXPECT_TRUE(JSONParser::parserData_isAllValues_valueForKey("", false, "data").is_null());
}

struct EnvelopeCase {
    const char* name;
    const char* reply;  // nullptr: no reply at all
    long long status;
    std::string info;
    bool noSession;
};

// Status accepts a number, a numeric text or a float such as 700.0, and falls back to 0.
// isNoSession is true exactly in the rows whose status reads as 700, and a numeric info such as 12
// is read back as the text "12".
TEST(ReplyEnvelope, StatusAsNumberOrNumericTextAbsentAsZero) {
    const EnvelopeCase cases[] = {
        {"number", R"({"status":1,"info":"好"})", 1, "好", false},
        {"numeric text", R"({"status":"1"})", 1, "", false},
        {"700 number", R"({"status":700,"info":"请登录"})", 700, "请登录", true},
        {"700 text", R"({"status":"700"})", 700, "", true},
        {"absent", R"({"info":"x"})", 0, "x", false},
        {"null", R"({"status":null})", 0, "", false},
        {"not numeric", R"({"status":"abc"})", 0, "", false},
        {"float", R"({"status":700.0})", 700, "", true},
        {"info as number", R"({"status":0,"info":12})", 0, "12", false},
        {"array is never an envelope", R"([{"status":700}])", 0, "", false},
        {"no reply", nullptr, 0, "", false},
    };
    for (const auto& c : cases) {
        Json r = c.reply ? Json::parse(c.reply) : Json();
        EXPECT_EQ(reply::status(r), c.status) << c.name;
        EXPECT_EQ(reply::info(r), c.info) << c.name;
        EXPECT_EQ(reply::isNoSession(r), c.noSession) << c.name;
        // Success needs both status 1 and an object reply, so the "no reply" row, read as status
        // 0, never counts as success.
        EXPECT_EQ(reply::succeeded(r), c.status == 1 && r.is_object()) << c.name;
    }
}

// A reply's values read as an integer, a number and a text, the way every screen reads them.
TEST(ReplyValues, NumbersAndTextsReadBackExactly) {
    struct Case {
        const char* name;
        const char* value;  // JSON
        long long asInt;
        double asDouble;
        std::string asText;
    };
    // The integer reading truncates toward zero (-0.5 gives 0) and saturates at INT64_MAX past 64
    // bits. The double reading rounds 9007199254740993 to 9007199254740992 because a double cannot
    // hold that integer, while the text keeps the exact digits. Texts never carry an exponent:
    // 1.5e+20 is written out in full as 150000000000000000000.
    const Case cases[] = {
        {"decimal", "1234567.25", 1234567, 1234567.25, "1234567.25"},
        {"negative decimal", "-0.5", 0, -0.5, "-0.5"},
        {"integer", "120", 120, 120, "120"},
        {"large integer", "9007199254740993", 9007199254740993LL, 9007199254740992.0, "9007199254740993"},
        {"decimal as text", "\"1234567.25\"", 1234567, 1234567.25, "1234567.25"},
        {"numeric text with a tail", "\"12abc\"", 12, 12, "12abc"},
        {"text", "\"abc\"", 0, 0, "abc"},
        {"true", "true", 1, 1, "1"},
        {"null", "null", 0, 0, ""},
        // No JSON syntax and no exponent reaches an alert or a label.
        {"object", R"({"a":[1,2]})", 0, 0, ""},
        {"array", "[1,2]", 0, 0, ""},
        {"largest exponent", "1e+308", INT64_MAX, 1e308, "1" + std::string(308, '0')},
        {"large decimal", "1.5e+20", INT64_MAX, 1.5e20, "150000000000000000000"},
        {"integer past 64 bits", "123456789012345678901", INT64_MAX, 123456789012345678901.0, "123456789012345680000"},
        {"negative exponent", "-2.5E-7", 0, -2.5e-7, "-0.00000025"},
        {"many decimals", "0.1234567890123456", 0, 0.1234567890123456, "0.1234567890123456"},
        {"fraction of an integer", "100.0", 100, 100, "100"},
        {"negative zero", "-0.0", 0, 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each value is wrapped as field v of an object, so the helpers are tested the way screens
        // call them, by key.
        Json r = Json::parse(std::string(R"({"v":)") + c.value + "}");
        EXPECT_EQ(values::intField(r, "v"), c.asInt);
        EXPECT_EQ(values::asDouble(values::field(r, "v")), c.asDouble);
        EXPECT_EQ(values::textField(r, "v"), c.asText);
    }
}

}  // namespace

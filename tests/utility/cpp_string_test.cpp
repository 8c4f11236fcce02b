// Texts to and from the standard narrow (UTF-8) and wide (UTF-32, one code point a wchar_t)
// strings, in all four directions.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "code/utility/UExtend/CPPString.h"

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string text;  // the text (UTF-8 bytes, possibly broken)
    std::optional<std::string> narrowTo, narrowFrom;  // getCppString(text), stringWithCppString(text)
    std::optional<std::wstring> wideTo;               // getCppWString(text)
};

TEST(CPPString, TextToAndFromStrings) {
    const Case cases[] = {
        {"empty", "", "", "", L""},
        {"ASCII", "Tobrin 42", "Tobrin 42", "Tobrin 42", L"Tobrin 42"},
        {"Chinese", "登录", "登录", "登录", L"\u767B\u5F55"},
        {"an emoji: one wide character, four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80",
         std::wstring(1, wchar_t(0x1F600))},
        {"a zero byte ends the narrow forms, not the wide one", "ab\0cd"s, "ab", "ab", L"ab\0cd"s},
        {"invalid UTF-8", "ok\xFF", std::nullopt, std::nullopt, std::nullopt},
        {"a sequence cut short", "\xE7\x99", std::nullopt, std::nullopt, std::nullopt},
        {"an over-long zero", "\xC0\x80", std::nullopt, std::nullopt, std::nullopt},
        {"a lone surrogate written as UTF-8", "a\xED\xA0\x80", std::nullopt, std::nullopt, std::nullopt},
        {"broken bytes after a zero byte are not read by the narrow forms", "fine\0\xFF"s, "fine", "fine",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getCppString(c.text), c.narrowTo);
        EXPECT_EQ(stringWithCppString(c.text), c.narrowFrom);
        EXPECT_EQ(getCppWString(c.text), c.wideTo);
        // What converts to wide converts back whole.
        if (c.wideTo) {
            EXPECT_EQ(stringWithCppWString(*c.wideTo), c.text);
        }
    }
}

TEST(CPPString, WideCharactersThatAreNoUnicodeScalar) {
    const std::wstring cases[] = {
        std::wstring(1, wchar_t(0xD800)),                   // a lone high surrogate
        L"ok"s + wchar_t(0xDC00),                           // a lone low surrogate after good text
        std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},     // a UTF-16 pair is two surrogates here
        L"x"s + wchar_t(0x110000),                          // past the last code point
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(testing::PrintToString(w.size()));
        EXPECT_EQ(stringWithCppWString(w), std::nullopt);
    }
    // The last code point and the zero character are fine.
    EXPECT_EQ(stringWithCppWString(std::wstring(1, wchar_t(0x10FFFF))), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(stringWithCppWString(L"a\0b"s), "a\0b"s);
}

}  // namespace

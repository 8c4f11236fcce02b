#pragma once
// The string category that converts texts to and from the standard library's strings: the narrow
// string holds UTF-8 bytes, the wide string one UTF-32 code point a wchar_t in the host's byte
// order. Input that is not valid in the target form gives nothing, never part of a result.
#include <optional>
#include <string>

// A text from the narrow string's bytes up to its first zero byte; nothing when they are not UTF-8.
std::optional<std::string> stringWithCppString(const std::string& cppString);
// A text from every character of the wide string (a zero character included); nothing when one of
// them is no Unicode scalar value (a surrogate, or past U+10FFFF).
std::optional<std::string> stringWithCppWString(const std::wstring& cppWString);
// The text's UTF-8 bytes up to its first zero byte as a narrow string; nothing when it is not UTF-8.
std::optional<std::string> getCppString(const std::string& text);
// The text's characters as a wide string; nothing when it is not UTF-8.
std::optional<std::wstring> getCppWString(const std::string& text);

#include "code/utility/UExtend/CPPString.h"

#include <bit>
#include <cstring>

#include "sys/text_encoding.h"

namespace {

static_assert(sizeof(wchar_t) == 4, "a wide character holds one UTF-32 code unit");

// UTF-32 in the order the host keeps a wchar_t in memory.
const char* const kEncoding_wchar_t = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// Texts are UTF-8; the platform's text ends at its first zero byte when handed over as C text.
std::optional<std::string> utf8UpToZero(const std::string& bytes) {
    return sys::transcode(std::string_view(bytes.c_str()), "UTF-8", "UTF-8");
}

}  // namespace

std::optional<std::string> stringWithCppString(const std::string& cppString) { return utf8UpToZero(cppString); }

std::optional<std::string> stringWithCppWString(const std::wstring& cppWString) {
    std::string_view bytes(reinterpret_cast<const char*>(cppWString.data()), cppWString.size() * sizeof(wchar_t));
    return sys::transcode(bytes, kEncoding_wchar_t, "UTF-8");
}

std::optional<std::string> getCppString(const std::string& text) { return utf8UpToZero(text); }

std::optional<std::wstring> getCppWString(const std::string& text) {
    auto bytes = sys::transcode(text, "UTF-8", kEncoding_wchar_t);
    if (!bytes) return std::nullopt;
    std::wstring wide(bytes->size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), bytes->data(), wide.size() * sizeof(wchar_t));
    return wide;
}

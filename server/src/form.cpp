/*
 * Decodes form-encoded bodies into a key-to-value map and checks each field as it goes in. `parse`
 * splits on '&' and decodes both sides of each '='. It then rejects oversized keys or values,
 * invalid UTF-8 and control characters. The accessors enforce presence, length in characters and
 * integer ranges. Every failure is a BadRequest whose message is shown to the user.
 */
#include "form.h"

namespace tobrin::server {
namespace {

// The -1 for a non-hex digit is what makes `decode` reject the escape.
int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "a+b%41" decodes to "a bA"; '+' always becomes a space.
std::string decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow '%': "%4" at the end (i=0, size 2, 2>=2) is refused.
            if (i + 2 >= s.size()) throw BadRequest("参数格式错误");
            int hi = hexval(s[i + 1]);
            int lo = hexval(s[i + 2]);
            if (hi < 0 || lo < 0) throw BadRequest("参数格式错误");
            // Any byte value can result, including NUL or a lone high byte; `parse` checks the
            // decoded text afterwards.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The lead byte sets how many continuation bytes follow. A stray continuation byte (0x80–0xBF) as
// lead, or 0xF8 and above, fails at once.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence must fit: for "\xE4\xB8" (size 2, i=0, n=2), 2>=2 means it is cut short.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Counts bytes that are not continuation bytes, so on valid UTF-8 this is the code-point count:
// "积分" is 6 bytes and 2 characters.
std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// An empty body gives an empty form. Empty pairs from "&&" or a trailing '&' are skipped, and a
// key without '=' gets an empty value.
Form Form::parse(std::string_view body) {
    Form f;
    std::size_t pos = 0;
    while (pos <= body.size()) {
        auto amp = body.find('&', pos);
        if (amp == std::string_view::npos) amp = body.size();
        auto pair = body.substr(pos, amp - pos);
        pos = amp + 1;
        if (pair.empty()) {
            if (amp == body.size()) break;
            continue;
        }
        auto eq = pair.find('=');
        std::string key = decode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
        // The limits apply to the decoded key, 1 to 64 bytes.
        if (key.empty() || key.size() > 64) throw BadRequest("参数格式错误");
        if (value.size() > kMaxValueBytes) throw BadRequest("参数过长");
        if (!valid_utf8(key) || !valid_utf8(value)) throw BadRequest("参数不是有效的UTF-8文本");
        // Tab, newline and DEL are refused in both key and value; bytes from 0x80 up pass, having
        // been checked as UTF-8.
        for (char c : key + value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) throw BadRequest("参数含有非法字符");
        // A repeated key overwrites the earlier value.
        f.fields_[key] = std::move(value);
        if (amp == body.size()) break;
    }
    return f;
}

std::optional<std::string> Form::get(const std::string& key) const {
    auto it = fields_.find(key);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
}

std::string Form::text(const std::string& key, std::size_t max_chars) const {
    auto v = get(key);
    if (!v) throw BadRequest("缺少参数：" + key);
    // The limit is in characters, not bytes.
    if (utf8_length(*v) > max_chars) throw BadRequest("参数过长：" + key);
    return *v;
}

std::string Form::optional_text(const std::string& key, std::size_t max_chars) const {
    auto v = get(key);
    if (!v) return {};
    if (utf8_length(*v) > max_chars) throw BadRequest("参数过长：" + key);
    return *v;
}

// An optional sign, then 1 to 12 digits, so n stays under 10^12 and cannot overflow. "+5" gives 5;
// "", "-" and "1e3" are refused. The range is checked after the sign is applied.
std::int64_t Form::integer(const std::string& key, std::int64_t lo, std::int64_t hi) const {
    auto v = get(key);
    if (!v) throw BadRequest("缺少参数：" + key);
    const std::string& s = *v;
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (i == s.size() || s.size() - i > 12) throw BadRequest("参数格式错误：" + key);
    std::int64_t n = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') throw BadRequest("参数格式错误：" + key);
        n = n * 10 + (s[i] - '0');
    }
    if (neg) n = -n;
    if (n < lo || n > hi) throw BadRequest("参数超出范围：" + key);
    return n;
}

}  // namespace tobrin::server

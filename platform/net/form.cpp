/*
 * Builds and reads URL-encoded form text. formEscape percent-escapes bytes, formBody joins escaped
 * pairs, and makeFormPost wraps that body in a POST HttpRequest. decodeBodyText picks a charset
 * from the Content-Type and transcodes the reply to UTF-8. percentDecode undoes escapes, then
 * checks the bytes are UTF-8 with the same transcoder.
 */
#include "net/form.h"

#include <algorithm>
#include <cctype>

#include "sys/text_encoding.h"

namespace net {

std::string formEscape(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        // The c < 0x80 test keeps UTF-8 lead and continuation bytes escaped even where the
        // locale's isalnum accepts them, so "é" (C3 A9) becomes "%C3%A9".
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first, then low: a space (0x20) becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string formBody(const FormFields& fields) {
    std::string body;
    for (auto& [name, value] : fields) {
        // '&' goes only between pairs, so an empty field list gives an empty body.
        if (!body.empty()) body += '&';
        body += formEscape(name);
        body += '=';
        body += formEscape(value);
    }
    return body;
}

HttpRequest makeFormPost(const std::string& url, const FormFields& fields, double timeoutSeconds) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
    r.body = formBody(fields);
    r.timeoutSeconds = timeoutSeconds;
    return r;
}

namespace {
std::string lowerTrim(std::string s) {
    auto b = s.find_first_not_of(" \t\"");
    auto e = s.find_last_not_of(" \t\"");
    // Quotes are stripped too, so charset="UTF-8" reads as utf-8.
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::optional<std::string> decodeBodyText(const std::string& body, const std::string& contentType) {
    std::string type = lowerTrim(contentType.substr(0, contentType.find(';')));
    std::string charset;
    std::string::size_type pos = 0;
    // Each ';' opens a parameter, and a later charset overrides an earlier one. "text/html;
    // charset=UTF-8" gives type text/html and charset utf-8.
    while ((pos = contentType.find(';', pos)) != std::string::npos) {
        ++pos;
        auto end = contentType.find(';', pos);
        std::string param = contentType.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        auto eq = param.find('=');
        if (eq != std::string::npos && lowerTrim(param.substr(0, eq)) == "charset") charset = lowerTrim(param.substr(eq + 1));
    }
    if (charset.empty()) {
        bool json = type == "application/json" || type.ends_with("+json") || type == "text/json";
        // An empty or missing Content-Type falls to ISO-8859-1.
        charset = json ? "utf-8" : "iso-8859-1";
    }
    return sys::transcode(body, charset.c_str(), "UTF-8");
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // A '%' needs two hex digits after it, so a trailing "%4" or "%G1" fails the whole decode.
        if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) return std::nullopt;
        // "%2F" gives 2*16+15 = 47, which is '/'.
        bytes += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
    }
    // UTF-8 to UTF-8 refuses what is not UTF-8.
    return sys::transcode(bytes, "UTF-8", "UTF-8");
}

}  // namespace net

#pragma once
// Form bodies: the one percent-escaping rule, field lists, and decoding a reply's text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http.h"

namespace net {

// Every byte of the UTF-8 form other than an ASCII letter, a digit, '-', '.' or '_' becomes '%'
// and two upper-case hex digits.
std::string formEscape(std::string_view value);

using FormFields = std::vector<std::pair<std::string, std::string>>;
// name=value pairs joined by '&', names and values escaped, in the given order.
std::string formBody(const FormFields& fields);

// The form-post client's request: POST, the form content type with the UTF-8 charset, the body.
HttpRequest makeFormPost(const std::string& url, const FormFields& fields, double timeoutSeconds);

// A reply body as UTF-8 text, in the charset its Content-Type declares. JSON without a charset is
// UTF-8; any other type without one is ISO-8859-1. Nothing when the charset is unknown or the
// bytes do not decode.
std::optional<std::string> decodeBodyText(const std::string& body, const std::string& contentType);

// Undoes percent escapes ("%2F" becomes "/"; '+' stays as it is) and reads the bytes as UTF-8.
// Nothing when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace net

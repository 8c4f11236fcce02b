#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tobrin::server {

// A request the server refuses: the message goes to the user as the reply's `info`.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool valid_utf8(std::string_view s);
std::size_t utf8_length(std::string_view s);

// The fields of a form-encoded body (the client may send it with any content type).
// Percent escapes and "+" are decoded; a repeated key keeps its last value.
class Form {
public:
    static constexpr std::size_t kMaxValueBytes = 1024;

    // Throws BadRequest on a malformed body, text that is not UTF-8, a control character
    // or a value over kMaxValueBytes.
    static Form parse(std::string_view body);

    bool has(const std::string& key) const { return fields_.count(key) != 0; }
    std::optional<std::string> get(const std::string& key) const;

    // Required text of at most max_chars characters.
    std::string text(const std::string& key, std::size_t max_chars) const;
    // Optional text: empty when absent.
    std::string optional_text(const std::string& key, std::size_t max_chars) const;
    // Required decimal integer within [lo, hi].
    std::int64_t integer(const std::string& key, std::int64_t lo, std::int64_t hi) const;

private:
    std::map<std::string, std::string> fields_;
};

}  // namespace tobrin::server

#include "net/json_reader.h"

#include <cstdint>

namespace net {

namespace {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects outside strings; stops counting past limit.
int nestingDepth(std::string_view s, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : s) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A reply's usual shape read in one pass without copies of the input: objects, arrays, literals,
// whole numbers of up to 18 digits, strings of valid UTF-8 without \u escapes. Anything else, valid
// or not, makes read() answer false and the general parser decides; so what this reads is exactly
// what the general parser would (non-negative numbers unsigned, negative ones signed, a repeated
// key keeping its first place and its last value).
class ShortPathReader {
public:
    ShortPathReader(std::string_view s, int maxDepth) : p_(s.data()), end_(s.data() + s.size()), depthLeft_(maxDepth) {}

    bool read(Json& out) {
        skipSpace();
        if (!value(out)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool value(Json& out) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(out);
        case '[': return array(out);
        case '"': {
            std::string s;
            if (!string(s)) return false;
            out = std::move(s);
            return true;
        }
        case 't':
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = nullptr;
            return literal("null");
        default: return number(out);
        }
    }

    bool number(Json& out) {
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        const char* first = p_;
        std::uint64_t n = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') n = n * 10 + static_cast<std::uint64_t>(*p_++ - '0');
        const auto digits = p_ - first;
        if (digits == 0 || digits > 18 || (*first == '0' && digits > 1)) return false;
        if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        if (negative)
            out = -static_cast<std::int64_t>(n);
        else
            out = n;
        return true;
    }

    // One UTF-8 sequence starting at a byte >= 0x80, as the general parser accepts them.
    bool utf8Sequence() {
        auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        auto cont = [&](ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(i) >= lo && byte(i) <= hi; };
        const unsigned c = byte(0);
        const ptrdiff_t left = end_ - p_;
        int length;
        bool ok;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            ok = left >= 2 && cont(1);
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            ok = left >= 3 && cont(1, lo, hi) && cont(2);
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            ok = left >= 4 && cont(1, lo, hi) && cont(2) && cont(3);
        } else {
            return false;
        }
        if (ok) p_ += length;
        return ok;
    }

    bool string(std::string& out) {
        ++p_;  // the opening quote
        const char* run = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8Sequence()) return false;
                continue;
            }
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: return false;  // \u and anything else: the general parser's
            }
            run = ++p_;
        }
        return false;
    }

    bool array(Json& out) {
        if (--depthLeft_ < 0) return false;
        ++p_;
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            ++depthLeft_;
            return true;
        }
        for (;;) {
            skipSpace();
            items.emplace_back();
            if (!value(items.back())) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') break;
            if (*p_++ != ',') return false;
        }
        ++p_;
        ++depthLeft_;
        return true;
    }

    bool object(Json& out) {
        if (--depthLeft_ < 0) return false;
        ++p_;
        out = Json::object();
        auto& fields = out.get_ref<Json::object_t&>();
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            ++depthLeft_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_++ != ':') return false;
            skipSpace();
            if (!value(fields[std::move(key)])) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') break;
            if (*p_++ != ',') return false;
        }
        ++p_;
        ++depthLeft_;
        return true;
    }

    const char* p_;
    const char* end_;
    int depthLeft_;
};

}  // namespace

std::optional<Json> readJson(std::string_view bytes, bool allowFragments, int maxDepth) {
    if (bytes.empty()) return std::nullopt;
    Json v;
    if (!ShortPathReader(bytes, maxDepth).read(v)) {
        if (nestingDepth(bytes, maxDepth) > maxDepth) return std::nullopt;
        // The parser checks UTF-8 inside strings; outside them any non-ASCII byte is an error anyway.
        v = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (v.is_discarded()) return std::nullopt;
    }
    if (!allowFragments && !v.is_object() && !v.is_array()) return std::nullopt;
    return v;
}

}  // namespace net

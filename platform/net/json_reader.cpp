#include "net/json_reader.h"

namespace net {

namespace {
using Json = nlohmann::ordered_json;

// The parser's own tree builder, refusing arrays and objects nested deeper than a limit: the
// depth is checked as the parser goes, instead of in a scan of its own before it.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    DepthLimitedBuilder(Json& result, int maxDepth) : Base(result, false), maxDepth_(maxDepth) {}
    bool start_object(std::size_t n) { return ++depth_ <= maxDepth_ && Base::start_object(n); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t n) { return ++depth_ <= maxDepth_ && Base::start_array(n); }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

private:
    int depth_ = 0;
    const int maxDepth_;
};
}  // namespace

std::optional<nlohmann::ordered_json> readJson(std::string_view bytes, bool allowFragments, int maxDepth) {
    if (bytes.empty()) return std::nullopt;
    // The parser checks UTF-8 inside strings; outside them any non-ASCII byte is an error anyway.
    Json v;
    DepthLimitedBuilder builder(v, maxDepth);
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder) || builder.is_errored()) return std::nullopt;
    if (!allowFragments && !v.is_object() && !v.is_array()) return std::nullopt;
    return v;
}

}  // namespace net

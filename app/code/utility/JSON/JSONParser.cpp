/*
 * Turns raw bytes, or the content read from a file or an http(s) address, into a JSON value,
 * optionally narrowed to one key's entry. Both functions parse with the network layer's reader and
 * pick the key through values::field.
 */
#include "code/utility/JSON/JSONParser.h"

#include "code/utility/JSON/Values.h"
#include "net/http.h"
#include "net/json_reader.h"
#include "sys/paths.h"

JSONParser::Json JSONParser::parserData_isAllValues_valueForKey(std::string_view data, bool isAllValues,
                                                                const std::string& key) {
    auto value = net::readJson(data);
    if (!value) return nullptr;
    if (isAllValues) return std::move(*value);
    return values::field(*value, key);
}

JSONParser::Json JSONParser::parserUrlData_isAllValues_valueForKey(const std::string& url, bool isAllValues,
                                                                   const std::string& key) {
    std::optional<std::string> content;
    // rfind at position 0 is a starts-with test; every other address is read as a local path.
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        net::HttpRequest request;
        request.url = url;
        auto response = net::perform(request);
        if (response.ok) content = std::move(response.body);
    } else {
        content = sys::readFile(url.rfind("file://", 0) == 0 ? url.substr(7) : url);
    }
    // A failed request, an unreadable file or an empty body gives an empty array, while text that
    // does not parse gives null.
    if (!content || content->empty()) return Json::array();
    auto value = net::readJson(*content);
    if (!value) return nullptr;
    if (!isAllValues) return values::field(*value, key);
    if (!value->is_object()) return nullptr;
    Json list = Json::array();
    // Keys are dropped and values kept in the object's own order, which the ordered JSON type
    // preserves.
    for (auto& [k, v] : value->items()) list.push_back(v);
    return list;
}

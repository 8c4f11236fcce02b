#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Reply bytes to a JSON value. Nothing that is not JSON, or not UTF-8, ever throws out of here:
// it reads as no value (null). Only an object or an array counts as a reply; a bare scalar at the
// top level reads as no value, like the text "null".
class JSONParser {
public:
    using Json = nlohmann::ordered_json;

    // isAllValues true: the value of the bytes. false: that value's entry under key (null when
    // the value is not an object or lacks it).
    static Json parserData_isAllValues_valueForKey(std::string_view data, bool isAllValues,
                                                   const std::string& key = {});

    // Reads the whole content of a local file or http(s) address synchronously. Empty content
    // gives an empty array; isAllValues true gives the list of the values of the JSON object,
    // false its entry under key.
    static Json parserUrlData_isAllValues_valueForKey(const std::string& url, bool isAllValues,
                                                      const std::string& key = {});
};

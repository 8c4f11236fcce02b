#pragma once
// What the web view shows of a page: its title and, in document order, its headings, text blocks
// and links (an element with an onclick handler is a link too); a list item's first line begins
// with its number or bullet. Built from HTML by a real parser (gumbo); styles and the head are
// left out, and scripts are kept apart for the engine.
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct WebPageItem {
    enum class Kind { Heading, Text, Link };
    Kind kind = Kind::Text;
    std::string text;  // whitespace collapsed; "<br>" kept as a line feed
    std::string href;  // links: the absolute address (resolved against the page); "" for an
                       // element that has only an onclick handler
    int level = 0;     // headings: 1 to 6
    std::string onclick;  // links: the source of the element's onclick handler, "" for none
    bool operator==(const WebPageItem&) const = default;
};

struct WebPage {
    std::string url;    // the address the page was loaded from
    std::string title;  // the <title>, whitespace collapsed
    std::vector<WebPageItem> items;
    // Sources of the page's inline <script> elements, in document order.
    std::vector<std::string> scripts;

    // Parses UTF-8 HTML; relative links resolve against baseURL (or the page's <base href>).
    static WebPage parse(std::string_view html, const std::string& baseURL);
    // The items' texts, one a line (for tests).
    std::string plainText() const;
};

// Resolves ref against base as a browser does ("../a", "/b", "?q", "#f", "//host/x", absolute).
// Gives ref unchanged when base is not an absolute address; "" when the result is not a valid URL.
std::string resolveURL(const std::string& base, const std::string& ref);
// The scheme of an address in lower case ("http", "qovad"), or "" when it has none.
std::string urlScheme(const std::string& url);

}  // namespace ui

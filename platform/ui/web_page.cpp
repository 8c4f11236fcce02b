#include "ui/web_page.h"

#include <curl/curl.h>
#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace ui {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Trims each line and drops empty ones; line feeds come only from <br>.
std::string tidy(const std::string& s) {
    std::string out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        size_t a = start, b = end;
        while (a < b && s[a] == ' ') ++a;
        while (b > a && s[b - 1] == ' ') --b;
        if (b > a) {
            if (!out.empty()) out += '\n';
            out.append(s, a, b - a);
        }
        start = end + 1;
    }
    return out;
}

// Appends text with every run of white space collapsed to one blank.
void appendCollapsed(std::string& to, std::string_view text) {
    for (char c : text) {
        if (isSpace(c)) {
            if (!to.empty() && to.back() != ' ' && to.back() != '\n') to += ' ';
        } else {
            to += c;
        }
    }
}

bool isBlock(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_LI: case GUMBO_TAG_UL:
    case GUMBO_TAG_OL: case GUMBO_TAG_TABLE: case GUMBO_TAG_TR: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
    case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_NAV: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE: case GUMBO_TAG_DL:
    case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_FORM: case GUMBO_TAG_HR: case GUMBO_TAG_BODY:
    case GUMBO_TAG_CENTER: case GUMBO_TAG_MAIN: case GUMBO_TAG_ASIDE: case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_CAPTION:
        return true;
    default:
        return false;
    }
}

bool isSkipped(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_HEAD: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_IFRAME: case GUMBO_TAG_SVG: case GUMBO_TAG_MATH:
    case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_OBJECT:
        return true;
    default:
        return false;
    }
}

int headingLevel(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_H1: return 1;
    case GUMBO_TAG_H2: return 2;
    case GUMBO_TAG_H3: return 3;
    case GUMBO_TAG_H4: return 4;
    case GUMBO_TAG_H5: return 5;
    case GUMBO_TAG_H6: return 6;
    default: return 0;
    }
}

// All the text below a node, as a browser would render it inline.
void collectText(const GumboNode* n, std::string& out) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA || n->type == GUMBO_NODE_WHITESPACE) {
        appendCollapsed(out, n->v.text.text);
        return;
    }
    if (n->type != GUMBO_NODE_ELEMENT) return;
    GumboTag t = n->v.element.tag;
    if (isSkipped(t)) return;
    if (t == GUMBO_TAG_BR) {
        out += '\n';
        return;
    }
    if (t == GUMBO_TAG_IMG) {
        if (const GumboAttribute* alt = gumbo_get_attribute(&n->v.element.attributes, "alt")) appendCollapsed(out, alt->value);
        return;
    }
    bool block = isBlock(t);
    if (block && !out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    const GumboVector& kids = n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) collectText(static_cast<const GumboNode*>(kids.data[i]), out);
    if (block && !out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
}

const GumboNode* findFirst(const GumboNode* n, GumboTag tag) {
    if (n->type != GUMBO_NODE_ELEMENT) return nullptr;
    if (n->v.element.tag == tag) return n;
    const GumboVector& kids = n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i)
        if (auto f = findFirst(static_cast<const GumboNode*>(kids.data[i]), tag)) return f;
    return nullptr;
}

void collectScripts(const GumboNode* n, std::vector<std::string>& out) {
    if (n->type != GUMBO_NODE_ELEMENT) return;
    if (n->v.element.tag == GUMBO_TAG_SCRIPT) {
        std::string text;
        const GumboVector& kids = n->v.element.children;
        for (unsigned i = 0; i < kids.length; ++i) {
            auto k = static_cast<const GumboNode*>(kids.data[i]);
            if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_CDATA || k->type == GUMBO_NODE_WHITESPACE)
                text += k->v.text.text;
        }
        if (!text.empty()) out.push_back(std::move(text));
        return;
    }
    const GumboVector& kids = n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) collectScripts(static_cast<const GumboNode*>(kids.data[i]), out);
}

// Walks the body in document order, cutting it into headings, text blocks and links.
class Flow {
public:
    Flow(WebPage& page, std::string base) : page_(page), base_(std::move(base)) {}

    void visit(const GumboNode* n) {
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA || n->type == GUMBO_NODE_WHITESPACE) {
            appendCollapsed(text_, n->v.text.text);
            return;
        }
        if (n->type != GUMBO_NODE_ELEMENT) return;
        GumboTag t = n->v.element.tag;
        if (isSkipped(t)) return;
        if (t == GUMBO_TAG_BR) {
            text_ += '\n';
            return;
        }
        if (t == GUMBO_TAG_IMG) {
            if (const GumboAttribute* alt = gumbo_get_attribute(&n->v.element.attributes, "alt")) appendCollapsed(text_, alt->value);
            return;
        }
        const GumboAttribute* href =
            t == GUMBO_TAG_A ? gumbo_get_attribute(&n->v.element.attributes, "href") : nullptr;
        const GumboAttribute* onclick = gumbo_get_attribute(&n->v.element.attributes, "onclick");
        if (href || onclick) {
            flush();
            std::string label;
            collectText(n, label);
            // A button made of an <input> shows its value.
            if (const GumboAttribute* value = gumbo_get_attribute(&n->v.element.attributes, "value");
                value && t == GUMBO_TAG_INPUT)
                appendCollapsed(label, value->value);
            WebPageItem item;
            item.kind = WebPageItem::Kind::Link;
            if (href) item.href = resolveURL(base_, href->value);
            if (onclick) item.onclick = onclick->value;
            item.text = tidy(label);
            if (item.text.empty()) item.text = item.href;
            // Nothing to show is nothing to tap.
            if (!item.text.empty()) add(std::move(item));
            return;
        }
        int level = headingLevel(t);
        bool block = isBlock(t);
        if (block) flush();
        if (t == GUMBO_TAG_OL || t == GUMBO_TAG_UL) lists_.push_back(startOf(n));
        if (t == GUMBO_TAG_LI) marker_ = markerOf(n);
        const GumboVector& kids = n->v.element.children;
        for (unsigned i = 0; i < kids.length; ++i) visit(static_cast<const GumboNode*>(kids.data[i]));
        if (block) flush(level);
        if (t == GUMBO_TAG_OL || t == GUMBO_TAG_UL) lists_.pop_back();
        if (t == GUMBO_TAG_LI) marker_.clear();
    }

    void flush(int headingLevel = 0) {
        std::string t = tidy(text_);
        text_.clear();
        if (t.empty()) return;
        WebPageItem item;
        item.kind = headingLevel ? WebPageItem::Kind::Heading : WebPageItem::Kind::Text;
        item.level = headingLevel;
        item.text = std::move(t);
        add(std::move(item));
    }

private:
    // A list being walked: the number of its next item, or none for a list with bullets.
    struct List {
        bool numbered = false;
        long next = 1;
    };

    // A number the page gives, held to the range a browser keeps (a page may write any digits).
    static long numberAttribute(const GumboNode* n, const char* name, long otherwise) {
        const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name);
        if (!a) return otherwise;
        char* end = nullptr;
        long v = std::strtol(a->value, &end, 10);
        if (end == a->value) return otherwise;
        return std::clamp(v, -kLargestNumber, kLargestNumber);
    }
    static constexpr long kLargestNumber = 2147483647;

    static List startOf(const GumboNode* list) {
        if (list->v.element.tag != GUMBO_TAG_OL) return {};
        return {true, numberAttribute(list, "start", 1)};
    }

    // What a list item shows before its first line: its number in a numbered list ("value" sets
    // it and the count goes on from there), else a bullet.
    std::string markerOf(const GumboNode* item) {
        if (lists_.empty() || !lists_.back().numbered) return "\u2022 ";
        List& list = lists_.back();
        long n = numberAttribute(item, "value", list.next);
        list.next = n + 1;
        return std::to_string(n) + ". ";
    }

    // The first line a list item shows carries its marker.
    void add(WebPageItem item) {
        if (!marker_.empty()) {
            item.text = marker_ + item.text;
            marker_.clear();
        }
        page_.items.push_back(std::move(item));
    }

    WebPage& page_;
    std::string base_;
    std::string text_;
    std::vector<List> lists_;
    std::string marker_;  // of the list item whose first line is still to come
};

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

std::string urlScheme(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    std::string s = url.substr(0, colon);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string resolveURL(const std::string& base, const std::string& ref) {
    std::string r = ref;
    // Attribute values may carry surrounding blanks; browsers ignore them.
    while (!r.empty() && isSpace(r.front())) r.erase(r.begin());
    while (!r.empty() && isSpace(r.back())) r.pop_back();
    std::string scheme = urlScheme(r);
    // Addresses of schemes without a host part (the application's own, "javascript:", "mailto:")
    // pass as written: there is nothing to resolve.
    if (!scheme.empty() && scheme != "http" && scheme != "https") return r;
    if (!r.empty() && r[0] == '#' && !urlScheme(base).empty()) return base.substr(0, base.find('#')) + r;
    std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
    if (!u) return {};
    if (curl_url_set(u.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return r;
    if (curl_url_set(u.get(), CURLUPART_URL, r.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK) return {};
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || !out) return {};
    std::string result(out);
    curl_free(out);
    return result;
}

WebPage WebPage::parse(std::string_view html, const std::string& baseURL) {
    WebPage page;
    page.url = baseURL;
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    if (!out) return page;
    const GumboNode* root = out->root;
    std::string base = baseURL;
    if (const GumboNode* b = findFirst(root, GUMBO_TAG_BASE)) {
        if (const GumboAttribute* href = gumbo_get_attribute(&b->v.element.attributes, "href")) {
            std::string resolved = resolveURL(baseURL, href->value);
            if (!resolved.empty()) base = resolved;
        }
    }
    if (const GumboNode* t = findFirst(root, GUMBO_TAG_TITLE)) {
        std::string title;
        const GumboVector& kids = t->v.element.children;
        for (unsigned i = 0; i < kids.length; ++i) {
            auto k = static_cast<const GumboNode*>(kids.data[i]);
            if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_WHITESPACE) appendCollapsed(title, k->v.text.text);
        }
        page.title = tidy(title);
    }
    collectScripts(root, page.scripts);
    Flow flow(page, base);
    if (const GumboNode* body = findFirst(root, GUMBO_TAG_BODY)) flow.visit(body);
    flow.flush();
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return page;
}

std::string WebPage::plainText() const {
    std::string s;
    for (auto& it : items) {
        if (!s.empty()) s += '\n';
        s += it.text;
    }
    return s;
}

}  // namespace ui

#include "ui/web_page.h"

#include <curl/curl.h>
#include <gumbo.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "sys/log.h"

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

// Elements nested deeper than this in the markup are laid side by side at this depth, as browsers
// cap their trees: a page of endlessly nested elements would otherwise cost the parser time in
// proportion to its depth at every tag.
constexpr std::size_t kMaxNesting = 200;
// The layout's own bound on the tree the parser built, which can nest a little deeper than the
// markup (implied and reopened elements): below it, elements show only their text.
constexpr std::size_t kMaxLayoutDepth = 256;

bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isVoid(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_IMAGE: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK:
    case GUMBO_TAG_META: case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
    case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND: case GUMBO_TAG_FRAME: case GUMBO_TAG_KEYGEN:
    // The document's own elements are made once, whatever the markup repeats.
    case GUMBO_TAG_HTML: case GUMBO_TAG_HEAD: case GUMBO_TAG_BODY:
        return true;
    default:
        return false;
    }
}

// Elements whose content is text up to their end tag.
bool isRawText(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TITLE:
        return true;
    default:
        return false;
    }
}

// Where the search for an element to close ends, as the parser's scopes end.
bool isScopeEdge(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_APPLET: case GUMBO_TAG_CAPTION: case GUMBO_TAG_TABLE: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
    case GUMBO_TAG_MARQUEE: case GUMBO_TAG_OBJECT: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_SVG: case GUMBO_TAG_MATH:
        return true;
    default:
        return false;
    }
}

// A copy of the page's markup whose elements nest at most kMaxNesting deep, as browsers lay out
// deeper elements beside the deepest one: an element that would go deeper ends the deepest open
// element first, and the end tags of the elements ended that way are dropped when they come. It
// follows the parser's rules only as far as nesting needs (implied ends of paragraphs, list items,
// table parts and options; raw text; comments; quoted attributes). Where it guesses shallower than
// the parser builds, the parse's own budget still holds.
class NestingCap {
public:
    explicit NestingCap(std::string_view html) : in_(html) { out_.reserve(html.size()); }

    std::string run() {
        size_t i = 0;
        const size_t n = in_.size();
        while (i < n) {
            size_t lt = in_.find('<', i);
            if (lt == std::string_view::npos) lt = n;
            out_.append(in_.substr(i, lt - i));
            i = lt;
            if (i == n) break;
            if (in_.compare(i, 4, "<!--") == 0) {
                // "<!-->" and "<!--->" end at once, as the tokenizer has it.
                size_t end = in_.find("-->", i + 2);
                i = copyTo(end == std::string_view::npos ? n : end + 3, i);
                continue;
            }
            char c = i + 1 < n ? in_[i + 1] : '\0';
            if (c == '!' || c == '?' || (c == '/' && !(i + 2 < n && isAsciiAlpha(in_[i + 2])))) {
                // A doctype, a processing instruction or a broken end tag: up to the next '>'.
                size_t end = in_.find('>', i);
                i = copyTo(end == std::string_view::npos ? n : end + 1, i);
                continue;
            }
            if (!isAsciiAlpha(c) && c != '/') {
                out_ += '<';
                ++i;
                continue;
            }
            bool endTag = c == '/';
            Tag tag = readTag(i + (endTag ? 2 : 1));
            if (!tag.complete) {
                // The parser drops a tag the page ends inside.
                out_.append(in_.substr(i));
                break;
            }
            if (endTag) {
                closing(tag, i);
                i = tag.end;
            } else {
                i = opening(tag, i);
            }
        }
        return std::move(out_);
    }

private:
    struct Tag {
        std::string name;  // lower case
        GumboTag id = GUMBO_TAG_UNKNOWN;
        bool selfClosing = false;
        bool complete = false;
        size_t end = 0;  // just after the '>'
    };
    // An element open in the markup. The first kShallow are open in the copy too; of the deeper
    // ones only the last may be (the one beside the deepest), the others have been ended.
    struct Element {
        GumboTag id;
        bool shown;
    };
    static constexpr size_t kShallow = kMaxNesting - 1;
    // How far down the open elements a tag looks for the one it closes.
    static constexpr size_t kSearch = kMaxNesting;

    size_t copyTo(size_t end, size_t from) {
        out_.append(in_.substr(from, end - from));
        return end;
    }

    // The tag's name and where it ends; attribute values in quotes may hold a '>'.
    Tag readTag(size_t p) {
        Tag tag;
        const size_t n = in_.size();
        while (p < n && !isHtmlSpace(in_[p]) && in_[p] != '/' && in_[p] != '>')
            tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(in_[p++])));
        tag.id = gumbo_tagn_enum(tag.name.data(), static_cast<unsigned>(tag.name.size()));
        while (p < n) {
            char c = in_[p];
            if (isHtmlSpace(c)) {
                ++p;
            } else if (c == '>') {
                tag.complete = true;
                tag.end = p + 1;
                return tag;
            } else if (c == '/') {
                tag.selfClosing = p + 1 < n && in_[p + 1] == '>';
                ++p;
            } else {
                // An attribute: its name, then perhaps '=' and a value.
                ++p;
                while (p < n && !isHtmlSpace(in_[p]) && in_[p] != '/' && in_[p] != '>' && in_[p] != '=') ++p;
                while (p < n && isHtmlSpace(in_[p])) ++p;
                if (p < n && in_[p] == '=') {
                    ++p;
                    while (p < n && isHtmlSpace(in_[p])) ++p;
                    if (p < n && (in_[p] == '"' || in_[p] == '\'')) {
                        size_t close = in_.find(in_[p], p + 1);
                        p = close == std::string_view::npos ? n : close + 1;
                    } else {
                        while (p < n && !isHtmlSpace(in_[p]) && in_[p] != '>') ++p;
                    }
                }
            }
        }
        return tag;
    }

    bool isOpen(GumboTag t) const { return counts_[t] > 0; }
    bool inForeignContent() const { return isOpen(GUMBO_TAG_SVG) || isOpen(GUMBO_TAG_MATH); }

    // Pops down to size elements; a shown element beside the deepest that the copy's parser would
    // not close by itself is ended here.
    void popTo(size_t size, bool endShownDeepest) {
        if (size >= open_.size()) return;
        if (endShownDeepest && open_.size() > kShallow && open_.back().shown) out_ += "</" + deepestName_ + ">";
        while (open_.size() > size) {
            --counts_[open_.back().id];
            open_.pop_back();
        }
    }
    // Index of the nearest open element that wanted takes, searching down from the deepest one
    // until an element that ends the search; -1 when none.
    template <typename Wanted, typename Edge>
    long find(Wanted wanted, Edge edge) const {
        size_t stop = open_.size() > kSearch ? open_.size() - kSearch : 0;
        for (size_t k = open_.size(); k-- > stop;) {
            if (wanted(open_[k].id)) return static_cast<long>(k);
            if (edge(open_[k].id)) return -1;
        }
        return -1;
    }
    void closeNearest(std::initializer_list<GumboTag> tags, std::initializer_list<GumboTag> edges) {
        auto among = [](GumboTag t, std::initializer_list<GumboTag> set) {
            return std::find(set.begin(), set.end(), t) != set.end();
        };
        if (std::none_of(tags.begin(), tags.end(), [this](GumboTag t) { return isOpen(t); })) return;
        long k = find([&](GumboTag t) { return among(t, tags); },
                      [&](GumboTag t) { return isScopeEdge(t) || among(t, edges); });
        if (k >= 0) popTo(static_cast<size_t>(k), false);
    }

    // The elements a start tag closes before it opens.
    void implicitlyClosed(GumboTag t) {
        if (t == GUMBO_TAG_LI) closeNearest({GUMBO_TAG_LI}, {GUMBO_TAG_UL, GUMBO_TAG_OL});
        if (t == GUMBO_TAG_DD || t == GUMBO_TAG_DT) closeNearest({GUMBO_TAG_DD, GUMBO_TAG_DT}, {GUMBO_TAG_DL});
        if (t == GUMBO_TAG_TD || t == GUMBO_TAG_TH) closeNearest({GUMBO_TAG_TD, GUMBO_TAG_TH}, {GUMBO_TAG_TR});
        if (t == GUMBO_TAG_TR) closeNearest({GUMBO_TAG_TR}, {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});
        if (t == GUMBO_TAG_TBODY || t == GUMBO_TAG_THEAD || t == GUMBO_TAG_TFOOT)
            closeNearest({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT}, {});
        if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) closeNearest({GUMBO_TAG_OPTION}, {GUMBO_TAG_SELECT});
        if (t == GUMBO_TAG_OPTGROUP) closeNearest({GUMBO_TAG_OPTGROUP}, {GUMBO_TAG_SELECT});
        if (t == GUMBO_TAG_A) closeNearest({GUMBO_TAG_A}, {});
        if (t == GUMBO_TAG_BUTTON) closeNearest({GUMBO_TAG_BUTTON}, {});
        if (headingLevel(t) && !open_.empty() && headingLevel(open_.back().id)) popTo(open_.size() - 1, false);
        if ((isBlock(t) && t != GUMBO_TAG_TD && t != GUMBO_TAG_TH && t != GUMBO_TAG_TR && t != GUMBO_TAG_CAPTION) ||
            t == GUMBO_TAG_MENU || t == GUMBO_TAG_LISTING || t == GUMBO_TAG_PLAINTEXT || t == GUMBO_TAG_XMP)
            closeNearest({GUMBO_TAG_P}, {});
    }

    // A start tag; returns where the markup goes on.
    size_t opening(const Tag& tag, size_t from) {
        // In SVG and MathML a tag may close itself; HTML's own elements stay open.
        bool closesItself = tag.selfClosing && inForeignContent() && tag.id == GUMBO_TAG_UNKNOWN;
        if (isVoid(tag.id) || closesItself) return copyTo(tag.end, from);
        implicitlyClosed(tag.id);
        if (open_.size() >= kShallow) {
            // Too deep: the deepest element shown ends here and this one is laid beside it. One
            // that holds nothing yet goes altogether, so endless empty nesting leaves no trace.
            if (open_.size() > kShallow && open_.back().shown) {
                if (out_.size() == deepestEnd_)
                    out_.resize(deepestStart_);
                else
                    out_ += "</" + deepestName_ + ">";
                open_.back().shown = false;
            }
            deepestName_ = tag.name;
            deepestStart_ = out_.size();
            deepestEnd_ = deepestStart_ + (tag.end - from);
        }
        open_.push_back({tag.id, true});
        ++counts_[tag.id];
        size_t at = copyTo(tag.end, from);
        if (tag.id == GUMBO_TAG_PLAINTEXT) return copyTo(in_.size(), at);
        if (!isRawText(tag.id)) return at;
        // Raw text runs up to its own end tag, which the loop then meets.
        for (size_t p = at;; ++p) {
            p = in_.find("</", p);
            if (p == std::string_view::npos) return copyTo(in_.size(), at);
            size_t after = p + 2 + tag.name.size();
            if (after <= in_.size() &&
                std::equal(tag.name.begin(), tag.name.end(), in_.begin() + static_cast<long>(p) + 2,
                           [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }) &&
                (after == in_.size() || isHtmlSpace(in_[after]) || in_[after] == '/' || in_[after] == '>'))
                return copyTo(p, at);
        }
    }

    void closing(const Tag& tag, size_t from) {
        auto emit = [&] { out_.append(in_.substr(from, tag.end - from)); };
        // The document's own elements stay open whatever the markup says.
        if (tag.id == GUMBO_TAG_HTML || tag.id == GUMBO_TAG_BODY || tag.id == GUMBO_TAG_HEAD) return emit();
        if (tag.id != GUMBO_TAG_UNKNOWN && !isOpen(tag.id)) return emit();
        bool inlineTag = !isBlock(tag.id) && !isScopeEdge(tag.id) && tag.id != GUMBO_TAG_UNKNOWN;
        long k = find([&](GumboTag t) { return t == tag.id; },
                      [&](GumboTag t) { return isScopeEdge(t) || (inlineTag && isBlock(t)); });
        if (k < 0) return emit();
        if (open_[static_cast<size_t>(k)].shown) {
            emit();
            popTo(static_cast<size_t>(k), false);
        } else {
            // An element already ended beside the deepest: its end tag has nothing left to end.
            popTo(static_cast<size_t>(k), true);
        }
    }

    std::string_view in_;
    std::string out_;
    std::vector<Element> open_;
    std::vector<unsigned> counts_ = std::vector<unsigned>(GUMBO_TAG_LAST + 1, 0);
    // The element laid beside the deepest, shown while the last open one is: its name, and where
    // its start tag begins and ends in the copy.
    std::string deepestName_;
    size_t deepestStart_ = 0;
    size_t deepestEnd_ = 0;
};

bool isTextNode(const GumboNode* n) {
    return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA || n->type == GUMBO_NODE_WHITESPACE;
}

const GumboNode* childAt(const GumboNode* n, unsigned i) {
    return static_cast<const GumboNode*>(n->v.element.children.data[i]);
}

unsigned childCount(const GumboNode* n) { return n->type == GUMBO_NODE_ELEMENT ? n->v.element.children.length : 0; }

// Visits the elements below root (root included) in document order without recursion: a page may
// nest as deep as it likes. enter(element) returns whether to go on into its children, or stops the
// walk by returning Walk::Stop.
enum class Walk { Into, Over, Stop };
template <typename Enter>
void walkElements(const GumboNode* root, Enter enter) {
    std::vector<std::pair<const GumboNode*, unsigned>> stack;
    auto visit = [&](const GumboNode* n) {
        if (n->type != GUMBO_NODE_ELEMENT) return true;
        Walk w = enter(n);
        if (w == Walk::Into) stack.emplace_back(n, 0);
        return w != Walk::Stop;
    };
    if (!visit(root)) return;
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == childCount(node)) {
            stack.pop_back();
            continue;
        }
        if (!visit(childAt(node, next++))) return;
    }
}

// All the text below a node, as a browser would render it inline.
void collectText(const GumboNode* root, std::string& out) {
    auto spaceOut = [&out] {
        if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    };
    // A block's children are followed by a blank: the stack holds the blocks still open.
    struct Open {
        const GumboNode* node;
        unsigned next;
        bool block;
    };
    std::vector<Open> stack;
    auto visit = [&](const GumboNode* n) {
        if (isTextNode(n)) {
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
        if (block) spaceOut();
        stack.push_back({n, 0, block});
    };
    visit(root);
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.next < childCount(top.node)) {
            visit(childAt(top.node, top.next++));
            continue;
        }
        if (top.block) spaceOut();
        stack.pop_back();
    }
}

const GumboNode* findFirst(const GumboNode* root, GumboTag tag) {
    const GumboNode* found = nullptr;
    walkElements(root, [&](const GumboNode* n) {
        if (n->v.element.tag != tag) return Walk::Into;
        found = n;
        return Walk::Stop;
    });
    return found;
}

void collectScripts(const GumboNode* root, std::vector<std::string>& out) {
    walkElements(root, [&](const GumboNode* n) {
        if (n->v.element.tag != GUMBO_TAG_SCRIPT) return Walk::Into;
        std::string text;
        for (unsigned i = 0; i < childCount(n); ++i)
            if (auto k = childAt(n, i); isTextNode(k)) text += k->v.text.text;
        if (!text.empty()) out.push_back(std::move(text));
        return Walk::Over;
    });
}

// Walks the body in document order, cutting it into headings, text blocks and links.
class Flow {
public:
    Flow(WebPage& page, std::string base) : page_(page), base_(std::move(base)) {}

    // Lays out the body. The walk keeps its own stack, and elements nested deeper than a browser
    // would keep apart show only their text, joined to the text around them.
    void walk(const GumboNode* body) {
        std::vector<Open> open;
        enter(body, open);
        while (!open.empty()) {
            Open& top = open.back();
            if (top.next < childCount(top.node)) {
                const GumboNode* child = childAt(top.node, top.next++);
                if (open.size() < kMaxLayoutDepth)
                    enter(child, open);
                else
                    collectText(child, text_);
                continue;
            }
            leave(top);
            open.pop_back();
        }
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
    // An element whose children are being walked.
    struct Open {
        const GumboNode* node;
        unsigned next;
    };

    // A node met in document order: text and leaves are taken at once, an element to walk into is
    // pushed.
    void enter(const GumboNode* n, std::vector<Open>& open) {
        if (isTextNode(n)) {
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
        if (isBlock(t)) flush();
        if (t == GUMBO_TAG_OL || t == GUMBO_TAG_UL) lists_.push_back(startOf(n));
        if (t == GUMBO_TAG_LI) marker_ = markerOf(n);
        open.push_back({n, 0});
    }

    // The end of an element walked into.
    void leave(const Open& o) {
        GumboTag t = o.node->v.element.tag;
        if (isBlock(t)) flush(headingLevel(t));
        if (t == GUMBO_TAG_OL || t == GUMBO_TAG_UL) lists_.pop_back();
        if (t == GUMBO_TAG_LI) marker_.clear();
    }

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

// The parse is timed by the processor time of the thread it runs on: what the page costs, whatever
// else the machine is busy with.
std::int64_t threadNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// What one parse may take. The parser's work per tag grows with the depth and the formatting
// elements it keeps open, so a small page can still ask for a great deal; past either bound the
// page shows nothing.
constexpr double kParseSeconds = 0.5;
constexpr std::size_t kParseBytes = 32u << 20;

// The parser's memory for one parse. The parser cannot be stopped from outside, so its allocator
// keeps the budget: past it, it jumps back to parseWithin() and the arena frees every block.
struct ParseArena {
    struct Block {
        Block* prev;
        Block* next;
        std::size_t size;  // its cost
    };
    static constexpr std::size_t kHeader = (sizeof(Block) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                           alignof(std::max_align_t);

    Block blocks{&blocks, &blocks, 0};
    std::size_t used = 0;
    std::size_t limit = kParseBytes;
    std::int64_t deadline = 0;
    unsigned allocations = 0;
    std::jmp_buf overBudget;

    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena() {
        for (Block* b = blocks.next; b != &blocks;) {
            Block* next = b->next;
            std::free(b);
            b = next;
        }
    }

    // What a block takes of the process: the parser asks for many small ones, and each costs its
    // header and the allocator's own bookkeeping too.
    static std::size_t cost(std::size_t size) { return kHeader + size + 2 * sizeof(void*); }

    static void* allocate(void* self, size_t size) {
        auto* a = static_cast<ParseArena*>(self);
        // No C++ object lives between here and the setjmp: the jump skips only the parser's C frames.
        // The clock is read every few blocks: the parser asks for one every few bytes of markup.
        if (cost(size) > a->limit - a->used || (++a->allocations % 16 == 0 && threadNanoseconds() > a->deadline))
            std::longjmp(a->overBudget, 1);
        auto* b = static_cast<Block*>(std::malloc(kHeader + size));
        if (!b) std::longjmp(a->overBudget, 1);
        b->size = cost(size);
        b->prev = &a->blocks;
        b->next = a->blocks.next;
        a->blocks.next->prev = b;
        a->blocks.next = b;
        a->used += b->size;
        return reinterpret_cast<char*>(b) + kHeader;
    }

    static void release(void* self, void* ptr) {
        if (!ptr) return;
        auto* a = static_cast<ParseArena*>(self);
        auto* b = reinterpret_cast<Block*>(static_cast<char*>(ptr) - kHeader);
        b->prev->next = b->next;
        b->next->prev = b->prev;
        a->used -= b->size;
        std::free(b);
    }
};

// The parse tree, or nullptr when the parse went past its budget. The tree lives in the arena.
[[gnu::noinline]] GumboOutput* parseWithin(ParseArena& arena, const std::string& html) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::release;
    options.userdata = &arena;
    arena.deadline = threadNanoseconds() + static_cast<std::int64_t>(kParseSeconds * 1e9);
    if (setjmp(arena.overBudget) != 0) return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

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
    const std::string markup = NestingCap(html).run();
    ParseArena arena;
    GumboOutput* out = parseWithin(arena, markup);
    if (!out) {
        sys::warningLogf("web page: %zu bytes of markup took more than the parser may spend; the page shows nothing",
                       html.size());
        return page;
    }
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
        for (unsigned i = 0; i < childCount(t); ++i) {
            auto k = childAt(t, i);
            if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_WHITESPACE) appendCollapsed(title, k->v.text.text);
        }
        page.title = tidy(title);
    }
    collectScripts(root, page.scripts);
    Flow flow(page, base);
    if (const GumboNode* body = findFirst(root, GUMBO_TAG_BODY)) flow.walk(body);
    flow.flush();
    // The arena frees the tree at once; the parser's own release walks it node by node.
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

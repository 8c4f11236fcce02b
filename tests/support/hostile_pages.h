#pragma once
// Small generators of hostile web pages: each one crashed or froze the web view once. Shared by
// the web view's tests, the promotion page's tests and the hostile-page benchmark.
#include <string>

namespace test::hostile {

// depth elements of tag, each inside the one before, around inner; the end tags are left out when
// closed is false (the parser closes them at the end of the page).
inline std::string nested(const std::string& tag, int depth, const std::string& inner, bool closed = true) {
    std::string html;
    html.reserve(static_cast<size_t>(depth) * (2 * tag.size() + 5) + inner.size());
    for (int i = 0; i < depth; ++i) html += "<" + tag + ">";
    html += inner;
    if (closed)
        for (int i = 0; i < depth; ++i) html += "</" + tag + ">";
    return html;
}

// 30,000 nested spans (180 KB) and 200,000 nested divs (1 MB), with a text at the bottom.
inline std::string deepSpans() { return nested("span", 30000, "最深处", false); }
inline std::string deepDivs() { return nested("div", 200000, "最深处", false); }

// Distinct bold elements left open in a paragraph are reopened by the parser in every later
// paragraph: 120 of them and 20,000 short paragraphs ask it for 2.4 million elements (170 KB).
inline std::string reopenedFormatting() {
    std::string html = "<p>";
    for (int i = 0; i < 120; ++i) html += "<b id=" + std::to_string(i) + ">";
    html += "</p>";
    for (int i = 0; i < 20000; ++i) html += "<p>x</p>";
    return html;
}

// A script statement that keeps the engine busy for ms milliseconds of real time.
inline std::string busyFor(int ms) {
    return "var t0 = Date.now(); while (Date.now() - t0 < " + std::to_string(ms) + ") {}";
}

// Scripts whose text the engine is asked for: a result and a thrown value whose toString never ends.
inline const char* const kLoopingResult = "({ toString: function () { for (;;) {} } })";
inline const char* const kLoopingThrow = "throw { toString: function () { for (;;) {} } }";
// An object whose finalizer never ends, kept until the page goes away.
inline const char* const kLoopingFinalizer = "var kept = {}; Duktape.fin(kept, function () { for (;;) {} });";

// count inline scripts of ms milliseconds each.
inline std::string manyScripts(int count, int ms) {
    std::string html = "<p>多个脚本</p>";
    for (int i = 0; i < count; ++i) html += "<script>" + busyFor(ms) + "</script>";
    return html;
}

// A page whose window.myjs has a setter of ms milliseconds: every install of the promotion page's
// bridge runs it. The link leads to the application's own scheme.
inline std::string slowSetter(int ms) {
    return "<p>设置器</p><script>Object.defineProperty(window, 'myjs', { set: function (v) { " + busyFor(ms) +
           " }, get: function () { return {}; } });</script><a href='qovad://service/?sharePath=x'>分享给好友</a>";
}

// A page that sets location.href for as long as its scripts may run.
inline const char* const kNavigationFlood =
    "<p>导航</p><script>var n = 0; for (;;) location.href = 'qovad://service/?sharePath=' + n++;</script>";

}  // namespace test::hostile

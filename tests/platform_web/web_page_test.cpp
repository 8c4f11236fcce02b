#include <gtest/gtest.h>

#include <algorithm>

#include "support/hostile_pages.h"
#include "ui/web_page.h"

using ui::WebPage;
using ui::WebPageItem;
using Kind = ui::WebPageItem::Kind;

TEST(WebPageParse, TitleBlocksAndLinksInDocumentOrder) {
    const char* html = R"(<!doctype html><html><head><title>  服务
        条款 </title><style>p{color:red}</style><script>var x = "<p>not text</p>";</script></head>
        <body><h1>Tobrin  用户协议</h1>
        <p>第一条：  用户须
           遵守<b>本协议</b>。<br>第二条：积分&amp;兑换</p>
        <div>see <a href="/index.php/Page/about">关于 <i>我们</i></a> and <a href="next.html"></a></div>
        <noscript>enable scripts</noscript>
        <ul><li>one</li><li>two</li></ul>
        trailing text</body></html>)";
    WebPage page = WebPage::parse(html, "http://127.0.0.1:8080/index.php/Page/agreement");
    EXPECT_EQ(page.title, "服务 条款");
    std::vector<WebPageItem> want = {
        {Kind::Heading, "Tobrin 用户协议", "", 1, ""},
        {Kind::Text, "第一条： 用户须 遵守本协议。\n第二条：积分&兑换", "", 0, ""},
        {Kind::Text, "see", "", 0, ""},
        {Kind::Link, "关于 我们", "http://127.0.0.1:8080/index.php/Page/about", 0, ""},
        {Kind::Text, "and", "", 0, ""},
        // A link without text shows its address.
        {Kind::Link, "http://127.0.0.1:8080/index.php/Page/next.html", "http://127.0.0.1:8080/index.php/Page/next.html", 0, ""},
        {Kind::Text, "\u2022 one", "", 0, ""},
        {Kind::Text, "\u2022 two", "", 0, ""},
        {Kind::Text, "trailing text", "", 0, ""},
    };
    EXPECT_EQ(page.items, want);
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_EQ(page.scripts[0], "var x = \"<p>not text</p>\";");
}

// A list item's first line carries its number or bullet, as a browser draws them.
TEST(WebPageParse, ListItemsShowTheirNumbersAndBullets) {
    struct Case {
        const char* html;
        std::vector<std::string> lines;
    } cases[] = {
        {"<ol><li>注册</li><li>签到</li><li>兑换</li></ol>", {"1. 注册", "2. 签到", "3. 兑换"}},
        {"<ol start='4'><li>a</li><li value='9'>b</li><li>c</li></ol>", {"4. a", "9. b", "10. c"}},
        {"<ol start='x'><li>a</li></ol><ol><li>b</li></ol>", {"1. a", "1. b"}},
        {"<ol start='-2'><li>a</li><li value='99999999999999999999999'>b</li><li>c</li></ol>",
         {"-2. a", "2147483647. b", "2147483648. c"}},
        // The bullet goes on the heading that opens the item, not on a line of its own.
        {"<ul><li><h2>忘记密码？</h2>点击“忘记密码”。</li></ul>", {"\u2022 忘记密码？", "点击“忘记密码”。"}},
        {"<ol><li>one<ul><li>inner</li></ul>after</li><li>two</li></ol>",
         {"1. one", "\u2022 inner", "after", "2. two"}},
        {"<ul><li><a href='/p'>关于</a> more</li><li></li><li>last</li></ul>",
         {"\u2022 关于", "more", "\u2022 last"}},
        {"<li>stray</li><p>after</p>", {"\u2022 stray", "after"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        std::vector<std::string> lines;
        for (const auto& item : WebPage::parse(c.html, "http://h/").items) lines.push_back(item.text);
        EXPECT_EQ(lines, c.lines);
    }
    auto heading = WebPage::parse("<ul><li><h2>T</h2></li></ul>", "http://h/").items.at(0);
    EXPECT_EQ(heading.kind, Kind::Heading);
    EXPECT_EQ(heading.level, 2);
}

TEST(WebPageParse, BrokenMarkupStillYieldsText) {
    WebPage page = WebPage::parse("<p>open <a href='x'>link <p>after", "http://h/a/b");
    ASSERT_GE(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].text, "open");
    EXPECT_EQ(page.items[1].kind, Kind::Link);
    EXPECT_EQ(page.items[1].href, "http://h/a/x");
    EXPECT_NE(page.plainText().find("after"), std::string::npos);
    EXPECT_TRUE(WebPage::parse("", "http://h/").items.empty());
}

// Elements nested deeper than a browser keeps apart are laid beside the deepest one: the page parses
// at once, nothing of it is lost, and its links and scripts still work.
TEST(WebPageParse, DeepNestingIsLaidSideBySide) {
    namespace hostile = test::hostile;
    auto texts = [](const WebPage& page) {
        std::vector<std::string> out;
        for (auto& item : page.items) out.push_back(item.text);
        return out;
    };
    for (const std::string& html : {hostile::deepSpans(), hostile::deepDivs()}) {
        WebPage page = WebPage::parse(html, "http://h/");
        EXPECT_EQ(texts(page), std::vector<std::string>{"最深处"}) << html.size() << " bytes";
    }

    // Each level's own text before its child: every level shows, in order, each as its own block.
    std::string levels;
    std::vector<std::string> want;
    for (int i = 1; i <= 300; ++i) {
        levels += "<div>第" + std::to_string(i) + "层";
        want.push_back("第" + std::to_string(i) + "层");
    }
    EXPECT_EQ(texts(WebPage::parse(levels, "http://h/")), want);

    WebPage deepLink = WebPage::parse(hostile::nested("div", 250, "<p>之前</p><a href='x'>深处链接</a>"), "http://h/d/");
    EXPECT_EQ(deepLink.items, (std::vector<WebPageItem>{{Kind::Text, "之前", "", 0, ""},
                                                        {Kind::Link, "深处链接", "http://h/d/x", 0, ""}}));
    WebPage deepScript = WebPage::parse(hostile::nested("span", 300, "<script>deep('</span>')</script>后"), "http://h/");
    EXPECT_EQ(deepScript.scripts, std::vector<std::string>{"deep('</span>')"});
    EXPECT_EQ(texts(deepScript), std::vector<std::string>{"后"});

    // Reopened formatting elements nest the parser's tree deeper than the markup: what lies below
    // the deepest level laid out still shows, as text.
    std::string reopened;
    for (int i = 0; i < 400; ++i) reopened += "<div><b></div>x";
    std::string shown = WebPage::parse(reopened, "http://h/").plainText();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 'x'), 400);
}

// A small page can ask the parser for millions of elements; past the parser's budget the page
// shows nothing instead of taking the memory and the time.
TEST(WebPageParse, APageThatAsksTooMuchOfTheParserShowsNothing) {
    WebPage page = WebPage::parse(test::hostile::reopenedFormatting() + "<script>never()</script>", "http://h/");
    EXPECT_TRUE(page.items.empty()) << page.items.size() << " items";
    EXPECT_TRUE(page.scripts.empty());
    // The same bold elements closed make an ordinary page.
    std::string closed = "<p>";
    for (int i = 0; i < 120; ++i) closed += "<b id=" + std::to_string(i) + ">";
    closed += std::string(120, ' ');
    for (int i = 0; i < 120; ++i) closed += "</b>";
    closed += "</p>";
    for (int i = 0; i < 2000; ++i) closed += "<p>x</p>";
    EXPECT_EQ(WebPage::parse(closed, "http://h/").items.size(), 2000u);
}

TEST(WebPageParse, ElementsWithOnclickHandlersAreLinks) {
    WebPage page = WebPage::parse(
        "<a href='x' onclick='return false'>带处理</a><button onclick=\"share('a')\">分享</button>"
        "<div onclick='go()'><p>整块</p></div><input type='button' value='按钮' onclick='b()'>"
        "<a onclick='nothing()'></a><a>not a link</a><script>one()</script><p><script>two()</script></p>",
        "http://h/p/");
    std::vector<WebPageItem> want = {
        {Kind::Link, "带处理", "http://h/p/x", 0, "return false"},
        {Kind::Link, "分享", "", 0, "share('a')"},
        {Kind::Link, "整块", "", 0, "go()"},
        {Kind::Link, "按钮", "", 0, "b()"},
        {Kind::Text, "not a link", "", 0, ""},
    };
    EXPECT_EQ(page.items, want);
    EXPECT_EQ(page.scripts, (std::vector<std::string>{"one()", "two()"}));
}

TEST(WebPageParse, BaseElementChangesResolution) {
    WebPage page = WebPage::parse("<head><base href='http://other/dir/'></head><a href='p'>p</a>", "http://h/x");
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].href, "http://other/dir/p");
}

TEST(ResolveURL, Cases) {
    struct Case { const char* base; const char* ref; const char* want; };
    const Case cases[] = {
        {"http://h:81/a/b/c?q=1", "d", "http://h:81/a/b/d"},
        {"http://h:81/a/b/c", "../d", "http://h:81/a/d"},
        {"http://h:81/a/b/c", "/root", "http://h:81/root"},
        {"http://h:81/a/b/c", "?p=2", "http://h:81/a/b/c?p=2"},
        {"http://h:81/a/b/c", "#top", "http://h:81/a/b/c#top"},
        {"http://h:81/a/b/c", "//other/x", "http://other/x"},
        {"http://h:81/a/b/c", "https://s/y", "https://s/y"},
        {"http://h:81/a/b/c", " /spaced ", "http://h:81/spaced"},
        {"http://h/", "a b", "http://h/a%20b"},
        {"http://h/", "p%20q", "http://h/p%20q"},
        // Schemes without hosts are the page's business (the bridge's "qovad:" included).
        {"http://h/", "qovad://service/?sharePath=a%20b", "qovad://service/?sharePath=a%20b"},
        {"http://h/", "javascript:void(0)", "javascript:void(0)"},
        {"not a url", "x", "x"},
    };
    for (auto& c : cases) EXPECT_EQ(ui::resolveURL(c.base, c.ref), c.want) << c.base << " + " << c.ref;
    EXPECT_EQ(ui::urlScheme("QOVAD://x"), "qovad");
    EXPECT_EQ(ui::urlScheme("/a:b"), "");
    EXPECT_EQ(ui::urlScheme("noscheme"), "");
}

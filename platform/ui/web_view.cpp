/*
 * Shows a web page as labels in a scroll view: addresses load through net::performAsync, and HTML
 * can also be given in place. Each navigation goes through start(). It asks the delegate, abandons
 * the load under way, records the pending target and a new serial, then posts begin() to the run
 * loop. begin() reports the start and either shows the inline HTML or starts the transfer.
 * finished() and failed() ignore any answer whose serial is no longer loading_. finished() then
 * updates the history, and show() replaces the page, makes a fresh script engine, lays out and
 * runs the inline scripts. Tapped links and script navigations come back in through navigate().
 */
#include "ui/web_view.h"

#include <algorithm>
#include <cctype>

#include "sys/log.h"
#include "sys/runloop.h"
#include "ui/gesture.h"
#include "net/form.h"
#include "net/http.h"

namespace ui {

namespace {

// kMargin is the inset on the left, right and top; kBlockGap separates laid-out blocks. With a
// 320-wide frame each label is 300 wide.
constexpr double kMargin = 10;
constexpr double kBlockGap = 8;
// The platform's default time-out of a plain page request.
constexpr double kTimeoutSeconds = 60;

// A link as laid out: a blue label that takes taps.
class WebLinkLabel : public Label {
public:
    // Interaction is switched on so the tap recognizer added in layoutPage() fires. linkViews()
    // tells links from plain labels by this type.
    WebLinkLabel(Rect frame, std::string text, std::string href) : Label(frame, std::move(text)), href_(std::move(href)) {
        setUserInteractionEnabled(true);
    }
    const std::string& href() const { return href_; }

private:
    std::string href_;
};

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A page of another kind of text (plain text, JSON) shows as one block; anything else as nothing.
WebPage pageFor(const std::string& url, const std::string& contentType, const std::string& body) {
    // The media type is the part before ';', lower-cased, with trailing spaces trimmed:
    // "Text/HTML; charset=utf-8" becomes "text/html". A missing type is parsed as HTML.
    std::string type = lower(contentType.substr(0, contentType.find(';')));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml") return WebPage::parse(body, url);
    WebPage page;
    page.url = url;
    // This is a prefix test, so any text/ type ("text/plain", "text/css") shows raw and
    // uncollapsed as one Text item. "image/png" gives a page with only its url and no items. An
    // empty body adds no item.
    if (type.rfind("text/", 0) == 0 || type == "application/json") {
        WebPageItem block;
        block.text = body;
        if (!body.empty()) page.items.push_back(std::move(block));
    }
    return page;
}

}  // namespace

// The scroll view is made here but attached later by ensureParts().
WebView::WebView(Rect frame) : View(frame) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
    scroll_ = std::make_shared<ScrollView>(Rect{0, 0, frame.width, frame.height});
    scroll_->setAlwaysBounceVertical(true);
}

// The check for an existing superview makes this idempotent. It runs from didMoveToWindow(), loads
// and layoutPage().
void WebView::ensureParts() {
    // A child can be attached only once this view is owned by a shared_ptr, so not in the constructor.
    if (scroll_ && scroll_->superview().get() != this && !weak_from_this().expired()) addSubview(scroll_);
}

void WebView::didMoveToWindow() { ensureParts(); }

// A transfer still in flight is cancelled. Its callback only holds a weak pointer to this view.
WebView::~WebView() {
    if (transfer_) net::cancel(transfer_);
}

// Label heights depend on the width, so every frame change lays the page out again.
void WebView::setFrame(Rect f) {
    View::setFrame(f);
    if (scroll_) {
        scroll_->setFrame({0, 0, f.width, f.height});
        layoutPage();
    }
}

void WebView::loadRequest(const std::string& url) {
    ensureParts();
    start(url, Kind::New, -1, WebViewNavigationType::Other);
}

// The delegate is not asked here. pendingInline_ is set after stopLoading() because that call
// clears it. The HTML is moved out in begin() and not kept, so a later reload() requests baseURL
// over the network.
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    ensureParts();
    stopLoading();
    pendingInline_ = true;
    pendingHtml_ = html;
    pendingKind_ = Kind::New;
    pendingIndex_ = -1;
    pendingUrl_ = baseURL;
    lastRequested_ = baseURL;
    std::uint64_t serial = ++serial_;
    loading_ = serial;
    std::weak_ptr<View> weak = weak_from_this();
    sys::RunLoop::current().post([weak, serial] {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->begin(serial);
    });
}

// With a shown page, Kind::Reload keeps the history position. Before any page has loaded, it falls
// back to lastRequested_ as a new load, which adds a history entry on success.
void WebView::reload() {
    if (index_ >= 0) {
        start(history_[index_], Kind::Reload, index_, WebViewNavigationType::Reload);
    } else if (!lastRequested_.empty()) {
        start(lastRequested_, Kind::New, -1, WebViewNavigationType::Reload);
    }
}

// index_ moves only when the load finishes, so a refused or failed back leaves the position
// unchanged.
void WebView::goBack() {
    if (canGoBack()) start(history_[index_ - 1], Kind::Back, index_ - 1, WebViewNavigationType::BackForward);
}

void WebView::goForward() {
    if (canGoForward()) start(history_[index_ + 1], Kind::Forward, index_ + 1, WebViewNavigationType::BackForward);
}

// Before a page is shown the address is used unresolved. resolveURL() returning "" drops the
// navigation.
void WebView::navigate(const std::string& url, WebViewNavigationType type) {
    std::string target = page_.url.empty() ? url : resolveURL(page_.url, url);
    if (target.empty()) return;
    if (urlScheme(target) == "javascript") {
        // The address is percent-decoded before it runs, as browsers do.
        std::string code = target.substr(target.find(':') + 1);
        // The code is everything after the first colon. When percent-decoding fails, the raw text
        // runs. This path neither asks the delegate nor loads.
        stringByEvaluatingJavaScriptFromString(net::percentDecode(code).value_or(code));
        return;
    }
    size_t hash = target.find('#');
    if (hash != std::string::npos && !page_.url.empty() && !loading_ &&
        target.compare(0, hash, page_.url, 0, page_.url.find('#')) == 0) {
        // A jump inside the shown page ("#top"): the delegate is asked, nothing loads.
        if (auto d = delegate()) d->webView_shouldStartLoadWithRequest_navigationType(*this, target, type);
        return;
    }
    start(target, Kind::New, -1, type);
}

// Zeroing loading_ makes a posted begin() and any late transfer answer drop out. Clearing
// pendingInline_ keeps abandoned inline HTML from being shown.
void WebView::stopLoading() {
    if (transfer_) net::cancel(transfer_);
    transfer_ = 0;
    loading_ = 0;
    pendingInline_ = false;
}

// The delegate is asked before anything is stopped, so a refused navigation leaves the current
// load running.
void WebView::start(const std::string& url, Kind kind, int targetIndex, WebViewNavigationType type) {
    if (auto d = delegate()) {
        if (!d->webView_shouldStartLoadWithRequest_navigationType(*this, url, type)) return;
    }
    stopLoading();
    pendingKind_ = kind;
    pendingIndex_ = targetIndex;
    pendingUrl_ = url;
    if (kind == Kind::New) lastRequested_ = url;
    std::uint64_t serial = ++serial_;
    loading_ = serial;
    // The start is reported from the run loop, after the caller has finished setting up.
    std::weak_ptr<View> weak = weak_from_this();
    sys::RunLoop::current().post([weak, serial] {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->begin(serial);
    });
}

// The serial is checked both before and after webViewDidStartLoad, since the delegate may stop the
// load or start another one from inside it.
void WebView::begin(std::uint64_t serial) {
    if (serial != loading_) return;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    if (serial != loading_) return;  // the delegate stopped or replaced it
    if (pendingInline_) {
        pendingInline_ = false;
        std::string html = std::move(pendingHtml_);
        // Inline HTML is reported as status 200 and text/html, so it takes the same path as a
        // fetched page.
        finished(serial, pendingUrl_, 200, "text/html", html);
        return;
    }
    std::string scheme = urlScheme(pendingUrl_);
    // Any other scheme ("file", "qovad") fails without a transfer.
    if (scheme != "http" && scheme != "https") {
        failed(serial, "unsupported URL: " + pendingUrl_);
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    net::HttpRequest request;
    request.url = pendingUrl_;
    request.timeoutSeconds = kTimeoutSeconds;
    transfer_ = net::performAsync(request, [weak, serial](net::HttpResponse r) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        // transfer_ is cleared first, so stopLoading() or the destructor won't cancel a transfer
        // that has already ended.
        self->transfer_ = 0;
        if (r.ok)
            self->finished(serial, r.effectiveUrl, r.status, r.header("Content-Type"), r.body);
        else
            self->failed(serial, r.error.empty() ? std::string("the page could not be loaded") : r.error);
    });
}

void WebView::finished(std::uint64_t serial, const std::string& url, int httpStatus, const std::string& contentType,
                       const std::string& body) {
    // url is the address after redirects; it falls back to pendingUrl_ when empty.
    if (serial != loading_) return;
    loading_ = 0;
    // The page keeps the address it was asked for in the history; links resolve against the
    // address it came from after redirects.
    WebPage page = pageFor(url.empty() ? pendingUrl_ : url, contentType, body);
    switch (pendingKind_) {
    case Kind::New:
        // A new load drops the entries after the current one, then appends. For example, history
        // [A,B,C] at index 0 plus new D gives [A,D] at index 1.
        if (index_ >= 0) history_.resize(static_cast<size_t>(index_) + 1);
        else history_.clear();
        history_.push_back(pendingUrl_);
        index_ = static_cast<int>(history_.size()) - 1;
        break;
    case Kind::Reload:
    case Kind::Back:
    case Kind::Forward:
        // Back, forward and reload only move the index, and only if the target is still within the
        // history.
        if (pendingIndex_ >= 0 && static_cast<size_t>(pendingIndex_) < history_.size()) index_ = pendingIndex_;
        break;
    }
    // The page is shown, and its scripts run, before the finish is reported.
    show(std::move(page));
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

// On failure the shown page, history and index are left as they were.
void WebView::failed(std::uint64_t serial, const std::string& error) {
    if (serial != loading_) return;
    loading_ = 0;
    sys::warningLog("web view: load failed: " + error);
    if (auto d = delegate()) d->webView_didFailLoadWithError(*this, error);
}

// Dropping script_, clearing scriptNavigation_ and bumping pageSerial_ make requests from the
// previous page's scripts inert.
void WebView::show(WebPage page) {
    page_ = std::move(page);
    script_.reset();
    scriptNavigation_.reset();
    ++pageSerial_;
    layoutPage();
    scroll_->setContentOffset({0, 0});
    // Inline scripts run once the page is there, in document order, before the finish is reported.
    std::vector<std::string> scripts = page_.scripts;
    // The sources are copied, so the loop does not depend on page_ staying unchanged while they
    // run. The engine is made lazily on the first call.
    for (auto& source : scripts) pageScript().evaluate(source);
}

// The engine is bound to page_.url and to the pageSerial_ current when it is made.
PageScript& WebView::pageScript() {
    if (!script_) {
        std::weak_ptr<View> weak = weak_from_this();
        std::uint64_t serial = pageSerial_;
        script_ = std::make_unique<PageScript>(page_.url, [weak, serial](const std::string& url) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || self->pageSerial_ != serial) return;
            // Not inline: the script finishes first, and the approval runs outside it. Only the
            // latest address a page asks for is kept, as a browser follows only the last one.
            bool posted = self->scriptNavigation_.has_value();
            self->scriptNavigation_ = url;
            if (posted) return;
            sys::RunLoop::current().post([weak, serial] {
                auto self = std::static_pointer_cast<WebView>(weak.lock());
                // The posted task checks again, since show() may have replaced the page or reset
                // the request in between.
                if (!self || self->pageSerial_ != serial || !self->scriptNavigation_) return;
                std::string target = std::move(*self->scriptNavigation_);
                self->scriptNavigation_.reset();
                // This goes through navigate() with type Other, so the delegate approves it like
                // any load.
                self->navigate(target, WebViewNavigationType::Other);
            });
        });
    }
    return *script_;
}

void WebView::followLink(const std::string& href, const std::string& onclick) {
    // A false result from the handler cancels the address. A link that has only an onclick runs
    // just the handler.
    if (!onclick.empty() && !pageScript().runHandler(onclick)) return;
    if (!href.empty()) navigate(href);
}

void WebView::layoutPage() {
    if (!scroll_) return;
    ensureParts();
    // The subview list is copied because removeFromSuperview() changes it.
    for (auto v : std::vector<std::shared_ptr<View>>(scroll_->subviews())) v->removeFromSuperview();
    double width = std::max(0.0, frame().width - 2 * kMargin);
    double y = kMargin;
    // Each block takes the full width and its fitted height, and y moves down by that height plus
    // kBlockGap.
    auto place = [&](std::shared_ptr<Label> label, Font font) {
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        Size s = label->sizeThatFits({width, 0});
        label->setFrame({kMargin, y, width, s.height});
        scroll_->addSubview(label);
        y += s.height + kBlockGap;
    };
    // The page's <title> names the page (title()); like a browser, the body does not repeat it.
    std::weak_ptr<View> weak = weak_from_this();
    for (auto& item : page_.items) {
        switch (item.kind) {
        case WebPageItem::Kind::Heading:
            // Level 1 gives 20pt and level 6 gives 15pt; the floor of 14 binds only for levels
            // above 7.
            place(std::make_shared<Label>(Rect{}, item.text), Font::boldSystem(std::max(14, 21 - item.level)));
            break;
        case WebPageItem::Kind::Text:
            place(std::make_shared<Label>(Rect{}, item.text), Font::system(14));
            break;
        case WebPageItem::Kind::Link: {
            auto link = std::make_shared<WebLinkLabel>(Rect{}, item.text, item.href);
            link->setTextColor(Color::blue());
            std::string href = item.href, onclick = item.onclick;
            // The recognizer keeps copies of href and onclick and only a weak pointer to the view,
            // so it neither keeps the view alive nor reads a replaced page_.
            link->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, href, onclick](GestureRecognizer&) {
                if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->followLink(href, onclick);
            }));
            place(link, Font::system(14));
            break;
        }
        }
    }
    // The height ends with the last block's trailing gap.
    scroll_->setContentSize({frame().width, y});
    markDisplayChanged();
}

std::vector<std::shared_ptr<Label>> WebView::linkViews() const {
    std::vector<std::shared_ptr<Label>> out;
    // The order follows the items, since layoutPage() adds labels in document order.
    for (auto& v : scroll_->subviews())
        if (auto l = std::dynamic_pointer_cast<WebLinkLabel>(v)) out.push_back(l);
    return out;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // With no page shown yet, this creates an engine for the blank page.
    return pageScript().evaluate(script);
}

}  // namespace ui

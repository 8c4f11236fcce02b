#pragma once
// The web view: loads a page through the network layer's transport (so the session cookie goes
// with it), parses the HTML and lays out its title, headings, text blocks and links as views in a
// scroll view. A tap on a link asks the delegate's approval before anything loads. Loads are
// asynchronous: the start, the finish and a failure reach the delegate on the run loop.
//
// Each page's scripts run in its own PageScript (ui/page_script.h): its inline <script> elements
// once it is laid out, before the finish is reported; onclick handlers and "javascript:" links when
// tapped; and what stringByEvaluatingJavaScriptFromString() is given, all on one time budget per
// page shown. A script's navigation goes through the delegate's approval like a tap on a link,
// posted to the run loop; of the addresses a page asks for meanwhile only the latest is followed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/label.h"
#include "ui/page_script.h"
#include "ui/scroll_view.h"
#include "ui/web_page.h"

namespace ui {

class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load (the first request, a link, back/forward, a reload, a script's
    // navigation); false: nothing loads and the page stays as it is.
    virtual bool webView_shouldStartLoadWithRequest_navigationType(WebView& webView, const std::string& url,
                                                                   WebViewNavigationType type) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView& webView) {}
    virtual void webViewDidFinishLoad(WebView& webView) {}
    virtual void webView_didFailLoadWithError(WebView& webView, const std::string& error) {}
};

class WebView : public View {
public:
    explicit WebView(Rect frame = {});
    ~WebView() override;

    void setDelegate(const std::weak_ptr<WebViewDelegate>& d) { delegate_ = d; }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    // Starts loading an address (navigation type Other). Returns at once.
    void loadRequest(const std::string& url);
    // Shows HTML given in place, as if loaded from baseURL (no transfer; start and finish still reported).
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // Loads the current page again (or the last requested address when none has loaded yet).
    void reload();
    // Abandons the load under way; no finish or failure is reported for it.
    void stopLoading();
    bool isLoading() const { return loading_ != 0; }

    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ >= 0 && static_cast<size_t>(index_) + 1 < history_.size(); }
    void goBack();
    void goForward();

    // The shown page's address ("" before the first load has finished) and what it holds.
    std::string currentURL() const { return page_.url; }
    const WebPage& page() const { return page_; }
    std::string title() const { return page_.title; }
    // The addresses of the session history, oldest first, and the position of the shown one.
    const std::vector<std::string>& history() const { return history_; }
    int historyIndex() const { return index_; }

    // What a tap on a link does: the address goes through the delegate's approval, then loads.
    // A "javascript:" address runs in the page instead; a jump to a fragment of the shown page is
    // approved but loads nothing.
    void navigate(const std::string& url, WebViewNavigationType type = WebViewNavigationType::LinkClicked);

    // Runs a script in the shown page; its completion value as text ("" for none or an error).
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The latest uncaught error of the page's scripts, as a browser's console shows it ("" none).
    std::string lastScriptError() const { return script_ ? script_->lastError() : std::string(); }

    // The views the page is laid out in (the scroll view's content), and the link views in order.
    std::shared_ptr<ScrollView> scrollView() const { return scroll_; }
    std::vector<std::shared_ptr<Label>> linkViews() const;

    void setFrame(Rect f) override;
    void didMoveToWindow() override;

private:
    enum class Kind { New, Reload, Back, Forward };
    void start(const std::string& url, Kind kind, int targetIndex, WebViewNavigationType type);
    void begin(std::uint64_t serial);
    void finished(std::uint64_t serial, const std::string& url, int httpStatus, const std::string& contentType,
                  const std::string& body);
    void failed(std::uint64_t serial, const std::string& error);
    void show(WebPage page);
    // The shown page's scripts (made for the blank page when nothing has loaded yet).
    PageScript& pageScript();
    // A tap on a link: its onclick handler, then (unless that returned false) its address.
    void followLink(const std::string& href, const std::string& onclick);
    void layoutPage();
    void ensureParts();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scroll_;
    WebPage page_;
    std::vector<std::string> history_;
    int index_ = -1;
    std::string lastRequested_;

    // The load under way (0: none); each load gets a new serial so a late answer of an abandoned
    // load is dropped.
    std::uint64_t loading_ = 0;
    std::uint64_t serial_ = 0;
    Kind pendingKind_ = Kind::New;
    int pendingIndex_ = -1;
    std::string pendingUrl_;
    std::string pendingHtml_;
    bool pendingInline_ = false;
    std::uint64_t transfer_ = 0;

    std::unique_ptr<PageScript> script_;
    // Bumped with every page shown: a navigation a script asked for is dropped once its page is gone.
    std::uint64_t pageSerial_ = 0;
    // The address the shown page's scripts asked for last, while its navigation waits on the run loop.
    std::optional<std::string> scriptNavigation_;
};

using WebViewPtr = std::shared_ptr<WebView>;

}  // namespace ui

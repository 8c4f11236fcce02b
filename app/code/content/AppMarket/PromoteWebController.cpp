/*
 * Runs the promotion page's bridge. After every finished load and on every navigation request, the
 * bridge script is injected again. A request whose scheme is kScheme is not loaded: its sharePath
 * query value is kept and an analytics event is sent for the current user.
 */
#include "code/content/AppMarket/PromoteWebController.h"

#include "code/utility/account/AccountController.h"
#include "net/form.h"
#include "services/analytics.h"
#include "ui/web_page.h"

PromoteWebController::~PromoteWebController() { _sharePath.reset(); }

void PromoteWebController::viewDidLoad() {
    setTitle("推广有奖");
    _sharePath.reset();
    QVWebViewController::viewDidLoad();
}

void PromoteWebController::webViewDidFinishLoad(ui::WebView& webView) {
    QVWebViewController::webViewDidFinishLoad(webView);
    // Injected after each load, because a newly loaded page starts without window.myjs.
    webView.stringByEvaluatingJavaScriptFromString(kBridgeScript);
}

bool PromoteWebController::webView_shouldStartLoadWithRequest_navigationType(ui::WebView& webView,
                                                                              const std::string& url,
                                                                              ui::WebViewNavigationType) {
    webView.stringByEvaluatingJavaScriptFromString(kBridgeScript);
    // Any other scheme loads normally. A caught address replaces the earlier path, even with
    // nothing when sharePathOf finds no path.
    if (ui::urlScheme(url) != kScheme) return true;
    _sharePath = sharePathOf(url);
    services::Analytics::shared().event("createPackage", AccountController::currentUserIdText());
    return false;
}

std::optional<std::string> PromoteWebController::sharePathOf(const std::string& url) {
    size_t mark = url.find('?');
    if (mark == std::string::npos) return std::nullopt;
    // Without a '#', find gives npos and the length wraps to a huge value, so substr takes the
    // rest of the address.
    std::string query = url.substr(mark + 1, url.find('#', mark) - mark - 1);
    static const std::string kKey = "sharePath=";
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        // Matches only at the start of a pair: in "a=1&sharePath=x%2Fy" the second pair matches
        // and gives "x/y".
        if (query.compare(start, kKey.size(), kKey) == 0 && end - start >= kKey.size())
            return net::percentDecode(std::string_view(query).substr(start + kKey.size(), end - start - kKey.size()));
        start = end + 1;
    }
    return std::nullopt;
}

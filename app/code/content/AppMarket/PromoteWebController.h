#pragma once
#include <optional>
#include <string>

#include "code/utility/webview/QVWebViewController.h"

// The promotion page "推广有奖": the in-app browser with a "分享" button and a bridge through which
// the page hands over a share path. The bridge script gives every page window.myjs, whose
// runOnAndroidJavaScript(str) navigates to "qovad://service/?sharePath=<str encoded>"; the screen
// catches every address of the "qovad" scheme, keeps the path and loads nothing.
class PromoteWebController : public QVWebViewController {
public:
    static constexpr const char* kBridgeScript =
        "window.myjs={};myjs.runOnAndroidJavaScript=function(str){window.location.href='qovad://service/"
        "?sharePath='+encodeURIComponent(str)};";
    static constexpr const char* kScheme = "qovad";

    PromoteWebController() = default;
    ~PromoteWebController() override;

    // The share path the page reported last; nothing until it reports one, or when the address it
    // gave holds no readable path.
    const std::optional<std::string>& sharePath() const { return _sharePath; }
    void setSharePath(std::optional<std::string> path) { _sharePath = std::move(path); }

    // The value of the "sharePath" key in an address's query, percent escapes undone as UTF-8.
    // Nothing without the key, or when an escape is malformed or the bytes are not UTF-8.
    static std::optional<std::string> sharePathOf(const std::string& url);

    void viewDidLoad() override;
    void rightNavBtnClicked() override { toShare(); }
    // Sharing is not offered yet; sharePath is kept for it.
    void toShare() {}

    // ui::WebViewDelegate
    void webViewDidFinishLoad(ui::WebView& webView) override;
    bool webView_shouldStartLoadWithRequest_navigationType(ui::WebView& webView, const std::string& url,
                                                           ui::WebViewNavigationType type) override;

protected:
    std::string rightNavTitle() const override { return "分享"; }

private:
    std::optional<std::string> _sharePath;
};

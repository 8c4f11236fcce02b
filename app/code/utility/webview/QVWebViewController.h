#pragma once
#include <memory>
#include <string>

#include "code/ZEZController.h"
#include "ui/control.h"
#include "ui/web_view.h"

// One server page inside the application: the pusher sets the title and the address, then pushes.
// A web view above a black bar with back, forward and refresh buttons.
class QVWebViewController : public ZEZController, public ui::WebViewDelegate {
public:
    QVWebViewController() = default;
    ~QVWebViewController() override;

    // The absolute address of the page; set before the view is loaded (it is requested once, then).
    const std::string& urlStr() const { return _urlStr; }
    void setUrlStr(std::string url) { _urlStr = std::move(url); }

    void viewDidLoad() override;
    void leftNavBtnClicked() override;
    void rightNavBtnClicked() override;
    void preBtnClicked(ui::Button& sender);
    void nextBtnClicked(ui::Button& sender);
    void refreshBtnClicked(ui::Button& sender);

    // ui::WebViewDelegate
    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webView_didFailLoadWithError(ui::WebView& webView, const std::string& error) override;

    const std::shared_ptr<ui::WebView>& webView() const { return _webView; }
    const std::shared_ptr<ui::Button>& preBtn() const { return _preBtn; }
    const std::shared_ptr<ui::Button>& nextBtn() const { return _nextBtn; }
    const std::shared_ptr<ui::Button>& refreshBtn() const { return _refreshBtn; }

protected:
    // The title of the right bar button, whose action is rightNavBtnClicked.
    virtual std::string rightNavTitle() const { return "刷新"; }

private:
    void loadEnded(ui::WebView& webView);

    std::shared_ptr<ui::WebView> _webView;
    std::shared_ptr<ui::Button> _preBtn;
    std::shared_ptr<ui::Button> _nextBtn;
    std::shared_ptr<ui::Button> _refreshBtn;
    std::string _urlStr;
};

/*
 * Shows one page in a web view with back, forward and refresh buttons beneath it, and keeps those
 * buttons and the network activity indicator in step with the view's loads. viewDidLoad builds the
 * bar buttons, the web view and the button bar, and requests _urlStr once. The web view then
 * reports to the delegate methods: a start disables refresh and turns the indicator on, and a
 * finish or a failure goes through loadEnded to undo both and set back and forward from the page
 * history.
 */
#include "code/utility/webview/QVWebViewController.h"

#include "AppDelegate.h"
#include "code/utility/app/AppUtility.h"
#include "ui/navigation_controller.h"

QVWebViewController::~QVWebViewController() {
    // A page still loading when the screen goes never reports its end: switch the indicator off.
    if (_webView && _webView->isLoading()) AppUtility::showNetworkActivityIndicator(false);
    _urlStr.clear();
    _webView.reset();
    _preBtn.reset();
    _nextBtn.reset();
    _refreshBtn.reset();
}

void QVWebViewController::viewDidLoad() {
    ZEZController::viewDidLoad();

    auto weak = weakSelf(this);
    // Wraps a member function in a callback that holds only a weak reference, so the bar buttons
    // never keep the controller alive and a tap after it is gone does nothing.
    auto call = [weak](void (QVWebViewController::*op)()) {
        return [weak, op] {
            if (auto self = weak.lock()) ((*self).*op)();
        };
    };
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        call(&QVWebViewController::leftNavBtnClicked), std::string("返回")));
    navigationItem().setRightBarButtonItem(AppUtility::getNavBtnItemRightWith_andTitle_andTarget(
        call(&QVWebViewController::rightNavBtnClicked), rightNavTitle()));

    // The bottom bar stays hidden while this screen shows; leftNavBtnClicked shows it again on the
    // way back.
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();

    const double w = AppUtility::screenWidth();
    const double h = AppUtility::screenHeight();

    // The web view takes the screen height less 80 points, and the 40-point bar sits directly
    // under it: with h 568 the web view spans 0 to 488 and the bar 488 to 528.
    _webView = std::make_shared<ui::WebView>(ui::Rect{0, 0, w, h - 80});
    _webView->setDelegate(weak);
    _webView->setBackgroundColor(ui::Color::white());
    _webView->loadRequest(_urlStr);
    view()->addSubview(_webView);

    auto bar = std::make_shared<ui::View>(ui::Rect{0, h - 80, w, 40});
    bar->setBackgroundColor(ui::Color::black());
    // Each button is a 25-point square placed 7 points down in the bar, with normal and pressed
    // images, and its target is the weak controller.
    auto makeButton = [&](double x, const char* normal, const char* pressed, bool enabled,
                          void (QVWebViewController::*action)(ui::Button&)) {
        auto button = ui::Button::make(ui::Button::Type::Custom, {x, 7, 25, 25});
        button->setImage(AppUtility::getLocalImage(normal), ui::Normal);
        button->setImage(AppUtility::getLocalImage(pressed), ui::Highlighted);
        button->setEnabled(enabled);
        button->addTarget(weak, action, ui::TouchUpInside);
        bar->addSubview(button);
        return button;
    };
    // Back and forward start disabled until the first load ends and the history enables them;
    // refresh starts enabled.
    _preBtn = makeButton(20, "ie_arrow_normal", "ie_arrow_press", false, &QVWebViewController::preBtnClicked);
    _nextBtn = makeButton(140, "ie_arrow1_normal", "ie_arrow1_press", false, &QVWebViewController::nextBtnClicked);
    _refreshBtn = makeButton(260, "ie_refreash_normal", "ie_refreash_press", true,
                             &QVWebViewController::refreshBtnClicked);
    view()->addSubview(bar);
}

void QVWebViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
    // The bottom bar is shown again even when there is no navigation controller to pop.
    if (auto app = AppDelegate::shared()) app->showBottomView();
}

void QVWebViewController::rightNavBtnClicked() {
    if (_webView) _webView->reload();
}

void QVWebViewController::refreshBtnClicked(ui::Button&) {
    if (_webView) _webView->reload();
}

void QVWebViewController::preBtnClicked(ui::Button&) {
    if (_webView) _webView->goBack();
}

void QVWebViewController::nextBtnClicked(ui::Button&) {
    if (_webView) _webView->goForward();
}

void QVWebViewController::webViewDidStartLoad(ui::WebView&) {
    // Refresh stays disabled until loadEnded; the right bar button still reloads meanwhile.
    if (_refreshBtn) _refreshBtn->setEnabled(false);
    AppUtility::showNetworkActivityIndicator(true);
}

void QVWebViewController::webViewDidFinishLoad(ui::WebView& webView) { loadEnded(webView); }

// A failed load ends like a finished one, so the refresh button and the indicator never stay stuck.
void QVWebViewController::webView_didFailLoadWithError(ui::WebView& webView, const std::string&) {
    loadEnded(webView);
}

void QVWebViewController::loadEnded(ui::WebView& webView) {
    if (_refreshBtn) _refreshBtn->setEnabled(true);
    AppUtility::showNetworkActivityIndicator(false);
    // Back and forward follow the history of the web view that reported the load.
    if (_preBtn) _preBtn->setEnabled(webView.canGoBack());
    if (_nextBtn) _nextBtn->setEnabled(webView.canGoForward());
}

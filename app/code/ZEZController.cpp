/*
 * Base for the screen controllers. runTemplate calls the overridable hooks in a fixed loading
 * order, and beginInitViews keeps initViews from building its views twice. Two free helpers lazily
 * build the spinner and the no-data panel into fields the screen owns and show or hide them.
 */
#include "code/ZEZController.h"

#include "code/utility/app/AppUtility.h"
#include "sys/log.h"
#include "ui/navigation_controller.h"

ZEZController::~ZEZController() = default;

void ZEZController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (AppUtility::isIOS7()) {
        // Both the layout flag and the title look are set only when AppUtility::isIOS7() holds.
        _edgesForExtendedLayoutNone = true;
        // Shared by every bar of the application; each screen sets it again as it loads.
        auto& attrs = ui::NavigationBar::appearance().titleTextAttributes;
        attrs.textColor = ui::Color::white();
        attrs.shadowColor = ui::Color::black();
        attrs.shadowOffset = {-1, 0};
    }
}

void ZEZController::viewDidUnload() {
    ui::ViewController::viewDidUnload();
    // Dropping both lets the next load make them afresh in the new view.
    _nullView.reset();
    _indicatorView.reset();
}

void ZEZController::initViews() { _viewInitDone = true; }

std::shared_ptr<ui::View> ZEZController::navigationView() const {
    auto nav = navigationController();
    return nav ? nav->view() : nullptr;
}

void ZEZController::leftNavBtnClicked() { sys::debugLogf("%s leftNavBtnClicked", className().c_str()); }
void ZEZController::rightNavBtnClicked() { sys::debugLogf("%s rightNavBtnClicked", className().c_str()); }
void ZEZController::titleNavBtnClicked() { sys::debugLogf("%s titleNavBtnClicked", className().c_str()); }

void ZEZController::runTemplate(const std::string& title, const std::function<void()>& beforeData) {
    // The qualified call runs this class's viewDidLoad, not the subclass override that called
    // runTemplate, which would recurse.
    ZEZController::viewDidLoad();
    setTitle(title);
    view()->setBackgroundColor(AppUtility::getViewBGColor());
    if (beforeData) beforeData();
    initData();
    initNavBtns();
    // The flag is cleared right before initViews, so a screen's beginInitViews guard passes on
    // every template run.
    _viewInitDone = false;
    initViews();
    showIndicator(false);
}

std::function<void()> ZEZController::navAction(void (ZEZController::*hook)()) {
    auto weak = weakSelf(this);
    // The weak capture keeps the button from holding the screen alive; a call through a member
    // pointer dispatches virtually, so the screen's own override runs.
    return [weak, hook] {
        if (auto self = weak.lock()) ((*self).*hook)();
    };
}

bool ZEZController::beginInitViews() {
    if (_viewInitDone) return false;
    _viewInitDone = true;
    return true;
}

void ZEZController::templateShowIndicator(bool show) { showTemplateIndicator(view(), _indicatorView, show); }

void ZEZController::templateShowNullView(bool show) { showTemplateNullView(view(), _nullView, show); }

void ZEZController::templateHaveNoData() {
    showNullView(true);
    showIndicator(false);
}

// The spinner is created once and kept in the caller's field; each later show adds that same view
// again.
void showTemplateIndicator(const ui::ViewPtr& view, std::shared_ptr<ui::ActivityIndicatorView>& indicator, bool show) {
    if (show) {
        if (!indicator) {
            indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
            indicator->setFrame({150, 190, 20, 20});
            indicator->startAnimating();
        }
        view->addSubview(indicator);
    } else if (indicator) {
        indicator->removeFromSuperview();
    }
}

void showTemplateNullView(const ui::ViewPtr& view, std::shared_ptr<NoDataView>& nullView, bool show) {
    // The panel is made and added on the first call even when show is false; in that case it is
    // then only hidden.
    if (!nullView) {
        nullView = NoDataView::initWithFrame_text({0, 0, 320, 416}, "暂无数据");
        view->addSubview(nullView);
    }
    nullView->setHidden(!show);
    view->bringSubviewToFront(nullView);
}

#pragma once
#include <functional>
#include <memory>
#include <string>

#include "code/utility/view/NoDataView.h"
#include "ui/activity_indicator.h"
#include "ui/view_controller.h"

// Declares nothing; kept so screens can name a delegate of their own kind.
class ZEZDelegate {
public:
    virtual ~ZEZDelegate() = default;
};

enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskLandscapeLeft = 1u << 4,
    InterfaceOrientationMaskLandscapeRight = 1u << 3,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
};

// The base of every screen controller: portrait only, the bars' title look from system 7 on, and
// the template hooks the screens override (data, bar buttons, views built once, a spinner).
//
// A screen following the template writes
//     void viewDidLoad() override { runTemplate("标题"); }
// and overrides the hooks; its initViews starts with `if (!beginInitViews()) return;`, and its
// showIndicator / showNullView / haveNoData call the template forms below.
class ZEZController : public ui::ViewController {
public:
    ZEZController() = default;
    ~ZEZController() override;

    void viewDidLoad() override;
    // Drops the spinner and the no-data panel when the platform unloads the view.
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override { ui::ViewController::viewWillAppear(animated); }
    void viewWillDisappear(bool animated) override { ui::ViewController::viewWillDisappear(animated); }
    void viewDidAppear(bool animated) override { ui::ViewController::viewDidAppear(animated); }
    void viewDidDisappear(bool animated) override { ui::ViewController::viewDidDisappear(animated); }

    // Template hooks. The base's do nothing, except initViews (marks the views built) and the
    // three button hooks (a debug line with the class and the operation).
    virtual void initNavBtns() {}
    virtual void initViews();
    virtual void showNullView(bool show) {}
    virtual void showIndicator(bool show) {}
    virtual void haveNoData() {}
    virtual void leftNavBtnClicked();
    virtual void rightNavBtnClicked();
    virtual void titleNavBtnClicked();
    virtual void initData() {}
    virtual void cleanData() {}

    // Every screen stays upright.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
        return o == InterfaceOrientation::Portrait;
    }
    bool shouldAutorotate() const { return false; }
    unsigned supportedInterfaceOrientations() const { return InterfaceOrientationMaskPortrait; }

    // Set from system 7 on: the view extends under no bar.
    bool edgesForExtendedLayoutNone() const { return _edgesForExtendedLayoutNone; }

    std::shared_ptr<ZEZDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<ZEZDelegate> d) { _delegate = std::move(d); }

    // The view of this screen's navigation controller, which the progress overlay of a user action
    // covers; nullptr off a navigation stack.
    std::shared_ptr<ui::View> navigationView() const;

    bool viewInitDone() const { return _viewInitDone; }
    const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return _indicatorView; }
    const std::shared_ptr<NoDataView>& nullView() const { return _nullView; }

protected:
    // The template's viewDidLoad: the base's, the title, the background colour, then
    // `beforeData` (a screen's own load, when it has one), initData, initNavBtns, the views-built
    // flag cleared, initViews, showIndicator(false).
    void runTemplate(const std::string& title, const std::function<void()>& beforeData = {});
    // The action of a navigation-bar button: the hook (leftNavBtnClicked, rightNavBtnClicked) on
    // this screen, which the button holds weakly.
    std::function<void()> navAction(void (ZEZController::*hook)());
    // initViews' guard: false when the views are built already; otherwise marks them built.
    bool beginInitViews();
    // The template's spinner: made once at (150, 190, 20, 20), gray, started; YES adds it to the
    // view, NO takes it off.
    void templateShowIndicator(bool show);
    // The template's no-data panel: made once at (0, 0, 320, 416); hidden or shown, then brought
    // to the front.
    void templateShowNullView(bool show);
    // showNullView(true), then showIndicator(false).
    void templateHaveNoData();

    bool _viewInitDone = false;
    std::shared_ptr<NoDataView> _nullView;
    std::shared_ptr<ui::ActivityIndicatorView> _indicatorView;

private:
    std::weak_ptr<ZEZDelegate> _delegate;
    bool _edgesForExtendedLayoutNone = false;
};

// The template's spinner and no-data panel on a screen's view, shared with the screens that keep a
// template of their own. The spinner is made once at (150, 190, 20, 20), gray and started; YES adds
// it to the view, NO takes it off. The panel is made once over (0, 0, 320, 416) with "暂无数据",
// hidden or shown, then brought to the front.
void showTemplateIndicator(const ui::ViewPtr& view, std::shared_ptr<ui::ActivityIndicatorView>& indicator, bool show);
void showTemplateNullView(const ui::ViewPtr& view, std::shared_ptr<NoDataView>& nullView, bool show);

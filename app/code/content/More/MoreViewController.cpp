/*
 * Builds the More tab's menu: initData names five rows and initViews adds the table. A selected
 * row opens a ranking, the announcements page or the wheel, or runs the version check. The update
 * alert's first button opens the stored download address. The bottom bar is shown each time the
 * tab appears, undoing the ranking and wheel screens that hide it.
 */
#include "code/content/More/MoreViewController.h"

#include "AppDelegate.h"
#include "code/content/More/ChouJiangViewController.h"
#include "code/content/More/HeroViewController.h"
#include "code/content/More/RichListViewController.h"
#include "code/content/More/VersionCheck.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "code/utility/webview/QVWebViewController.h"
#include "services/analytics.h"
#include "ui/navigation_controller.h"

void MoreViewController::viewDidLoad() { runTemplate("精彩更多"); }

void MoreViewController::viewDidAppear(bool animated) {
    ZEZController::viewDidAppear(animated);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}

void MoreViewController::initData() {
    // Two rows for section 0 and three for section 1, matching the row counts and the cases in
    // tableView_didSelectRowAtIndexPath.
    _tableDict = menu::rowDescriptions({{"00", "more_icon_richList", "上周财富榜"},
                                        {"01", "more_icon_heroList", "上周英雄榜"},
                                        {"10", "more_icon_tzgg", "通知公告"},
                                        {"11", "more_icon_xycj", "幸运抽奖"},
                                        {"12", "more_icon_updata", "版本更新"}});
}

void MoreViewController::initViews() {
    if (!beginInitViews()) return;
    const double w = AppUtility::screenWidth(), h = AppUtility::screenHeight();
    // When isIOS7 holds, the table is inset 10 points on each side and is 88 points shorter, e.g.
    // 300x480 on a 320x568 screen; otherwise it spans the full width and is 50 points shorter.
    addMenuTable(AppUtility::isIOS7() ? ui::Rect{10, 0, w - 20, h - 88} : ui::Rect{0, 0, w, h - 50});
    if (AppUtility::isIOS7()) {
        myTableView->setShowsHorizontalScrollIndicator(false);
        myTableView->setShowsVerticalScrollIndicator(false);
    }
}

void MoreViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    if (ip.section == 0) {
        if (ip.row == 0) initCaiFuBang();
        if (ip.row == 1) initYingXiongBang();
    } else if (ip.section == 1) {
        switch (ip.row) {
        case 0: {
            services::Analytics::shared().event("announce", AccountController::currentUserIdText());
            auto web = std::make_shared<QVWebViewController>();
            web->setTitle("通知公告");
            // The page is kURLBase() plus "Content/lists/pid/1", shown in the shared in-app
            // browser.
            web->setUrlStr(kURLBase() + "Content/lists/pid/1");
            if (auto nav = navigationController()) nav->pushViewController(web, true);
            break;
        }
        case 1: initChouJiang(); break;
        case 2: updateVersion(); break;
        default: break;
        }
    }
    // Runs for every selection, including rows with no action.
    menu::deselectLater(myTableView);
}

void MoreViewController::initChouJiang() {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<ChouJiangViewController>(), true);
}

void MoreViewController::initCaiFuBang() {
    services::Analytics::shared().event("banksSort", AccountController::currentUserIdText());
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<RichListViewController>(), true);
}

void MoreViewController::initYingXiongBang() {
    services::Analytics::shared().event("herosSort", AccountController::currentUserIdText());
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<HeroViewController>(), true);
}

void MoreViewController::updateVersion() {
    auto keep = keepAlive();
    auto nav = navigationController();
    // The request body is versionField() plus "&os=ios". The alert's message is the reply's info,
    // and its delegate is this controller.
    auto reply = versioncheck::check(versioncheck::versionField() + "&os=ios", reply::info, nav ? nav->view() : nullptr,
                                     weakSelf(this));
    // A reply comes back only for status 1; otherwise _verURL keeps its earlier value.
    if (reply) _verURL = versioncheck::downloadAddress(*reply);
}

void MoreViewController::alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Only the update alert's index 0, "立即更新", downloads; "暂不更新" does nothing.
    if (alert.tag() != versioncheck::kUpdateAlertTag || buttonIndex != 0) return;
    services::Analytics::shared().event("updateVersion", AccountController::currentUserIdText());
    // openDownload refuses addresses without a scheme and those with the javascript:, data: or
    // file: schemes.
    versioncheck::openDownload(_verURL);
}

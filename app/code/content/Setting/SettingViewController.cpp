/*
 * Builds an eight-row, three-section menu and routes each tap by row + 3 × section. Five rows open
 * server pages in QVWebViewController, one calls the empty toShare, one runs the version check and
 * one logs out. updateVersion stores the reply's download address, which
 * alertView_clickedButtonAtIndex opens when the update alert's first button is tapped; any button
 * of the logout alert pushes the login screen.
 */
#include "code/content/Setting/SettingViewController.h"

#include "code/content/More/VersionCheck.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/Logout.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "code/utility/webview/QVWebViewController.h"
#include "ui/navigation_controller.h"

void SettingViewController::viewDidLoad() { runTemplate("精彩更多"); }

void SettingViewController::initData() {
    // Keys are section then row, matching the 3, 3, 2 layout of tableView_numberOfRowsInSection.
    _tableDict = menu::rowDescriptions({{"00", "t_ico_announce", "通知公告"},
                                        {"01", "t_ico_invitetech", "推广教程"},
                                        {"02", "t_ico_problem", "常见问题"},
                                        {"10", "t_ico_about", "关于程序"},
                                        {"11", "t_ico_share", "分享到..."},
                                        {"12", "t_ico_connect", "联系客服"},
                                        {"20", "t_ico_update", "版本更新"},
                                        {"21", "t_ico_logout", "注销帐号"}});
}

// The same frame on every system version.
void SettingViewController::initViews() {
    if (!beginInitViews()) return;
    addMenuTable({0, 0, AppUtility::screenWidth(), AppUtility::screenHeight() - 70});
}

void SettingViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    // Section 1 row 2 gives 5 and section 2 row 1 gives 7, so indices run from 0 to 7.
    sendToWebNumber(ip.row + 3 * ip.section);
    menu::deselectLater(myTableView);
}

void SettingViewController::sendToWebNumber(int index) {
    switch (index) {
    case 4: toShare(); return;
    case 6: updateVersion(); return;
    case 7: logout(); return;
    default: break;
    }
    static const char* const kPaths[] = {"Content/lists/pid/1", "Content/lists/pid/2", "Content/lists/pid/3",
                                         "Page/about", "Page/connect"};
    static const char* const kTitles[] = {"通知公告", "推广教程", "常见问题", "关于程序", "联系客服"};
    // Rows 0 to 3 take their own position; row 5 ("联系客服") the fifth.
    const int position = index == 5 ? 4 : index;
    // Indices 4, 6 and 7 have already returned, so only 0 to 3 and 5 get this far; for example,
    // index 5 opens kURLBase() + "Page/connect" titled "联系客服".
    if (position < 0 || position > 4) return;
    auto web = std::make_shared<QVWebViewController>();
    web->setTitle(kTitles[position]);
    web->setUrlStr(kURLBase() + kPaths[position]);
    if (auto nav = navigationController()) nav->pushViewController(web, true);
}

void SettingViewController::updateVersion() {
    auto keep = keepAlive();
    auto nav = navigationController();
    // The lambda extracts the "con" text from the reply's data for the check; a missing reply
    // leaves _verURL as it was.
    auto reply = versioncheck::check(
        versioncheck::versionField(), [](const nlohmann::ordered_json& r) { return values::textField(reply::data(r), "con"); },
        nav ? nav->view() : nullptr, weakSelf(this));
    // The reply's download address, for "立即更新".
    if (reply) _verURL = versioncheck::downloadAddress(*reply);
}

void SettingViewController::logout() {
    auto keep = keepAlive();
    auto nav = navigationController();
    // The alert tagged kLogoutAlertTag comes back through alertView_clickedButtonAtIndex, where
    // any button pushes the login screen.
    logOutOnServer(nav ? nav->view() : nullptr, kLogoutAlertTag, weakSelf(this));
}

void SettingViewController::alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() == versioncheck::kUpdateAlertTag) {
        // Only button 0 of the update alert opens the address saved by updateVersion.
        if (buttonIndex == 0) versioncheck::openDownload(_verURL);
    } else if (alert.tag() == kLogoutAlertTag) {
        if (auto nav = navigationController()) nav->pushViewController(std::make_shared<LoginViewController>(), true);
    }
}

/*
 * Runs the personal settings menu. Four rows take their names from _tableDict: rows 0 to 2 push
 * the profile editor and the two password screens, and row 3 asks to have the withdrawal password
 * sent by SMS. That request depends on the SMS window in sms. The confirmation first checks that
 * the window is open, findMoneyPass closes it before posting and hands this screen to
 * sms::reopenLater, and timerFired reopens it. The bottom bar stays hidden while the menu shows
 * and returns when its back button pops it.
 */
#include "code/content/PersonMsg/PersonSettingViewController.h"

#include "AppDelegate.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/ModifyMoneyPassViewController.h"
#include "code/content/PersonMsg/ModifyPersonPassViewController.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "services/analytics.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"

namespace {

// Lets a cell handed back by the table find its label again to refill it.
constexpr int kNameTag = 1002;
// Shared by cellForRow, which colours this row's text red, and didSelect, which asks for
// confirmation on this row instead of pushing a screen.
constexpr int kFindMoneyPassRow = 3;

}  // namespace

void PersonSettingViewController::viewDidLoad() { runTemplate("个人设置"); }

// Clears the row names with the view; initData writes them again.
void PersonSettingViewController::viewDidUnload() {
    myTableView.reset();
    _tableDict = nlohmann::ordered_json::object();
    ZEZController::viewDidUnload();
}

void PersonSettingViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    // Every time: a screen pushed from here comes back to a menu without the bar.
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
}

// Keys "00" to "03" are what menu::rowKey gives for rows 0 to 3 of the single section.
void PersonSettingViewController::initData() {
    _tableDict = nlohmann::ordered_json::object();
    _tableDict["00"] = {{"name", "个人资料修改"}};
    _tableDict["01"] = {{"name", "登陆密码修改"}};
    _tableDict["02"] = {{"name", "提现密码修改"}};
    _tableDict["03"] = {{"name", "找回提现密码"}};
}

void PersonSettingViewController::initNavBtns() {
    auto weak = weakSelf(this);
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = weak.lock()) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void PersonSettingViewController::initViews() {
    if (!beginInitViews()) return;
    auto self = weakSelf(this);
    // Leaves 50 points of the screen height below the table.
    myTableView = menu::makeTable({0, 0, AppUtility::screenWidth(), AppUtility::screenHeight() - 50},
                                self,
                                self);
    view()->addSubview(myTableView);
}

// Brings the bottom bar back on the way out, since viewWillAppear hid it and the screen underneath
// expects it.
void PersonSettingViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}

ui::TableViewCellPtr PersonSettingViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 ui::IndexPath ip) {
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "personSettingViewCellIdentifier");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, 150, 20});
        label->setTag(kNameTag);
        label->setFont(ui::Font::system(16));
        label->setBackgroundColor(ui::Color::clear());
        label->setHighlightedTextColor(ui::Color::white());
        cell->contentView()->addSubview(label);
    }
    // The text is set on every call, so a cell handed back for another row shows that row's name.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kNameTag))) {
        label->setText(values::textField(values::field(_tableDict, menu::rowKey(ip)), "name"));
        if (ip.row == kFindMoneyPassRow) label->setTextColor(ui::Color::red());
    }
    menu::setOrangeSelectedBackground(*cell);
    return cell;
}

// Row 3 pushes nothing, and the selection is cleared by deselectLater whichever row was tapped.
void PersonSettingViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    std::shared_ptr<ui::ViewController> next;
    switch (ip.row) {
    case 0: next = std::make_shared<BaseSettingViewController>(); break;
    case 1: next = std::make_shared<ModifyPersonPassViewController>(); break;
    case 2: next = std::make_shared<ModifyMoneyPassViewController>(); break;
    case kFindMoneyPassRow: askForMoneyPass(); break;
    default: break;
    }
    if (next)
        if (auto nav = navigationController()) nav->pushViewController(next, true);
    menu::deselectLater(myTableView);
}

// "确定" is in the cancel-button slot, so index 0 means the user confirmed;
// alertView_clickedButtonAtIndex acts only on that index.
void PersonSettingViewController::askForMoneyPass() {
    ui::AlertView::make("系统提示", "提现密码将通过短信发送到您的注册手机上，确定找回吗？",
                        weakSelf(this), "确定", {"取消"})
        ->show();
}

void PersonSettingViewController::alertView_clickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    if (buttonIndex != 0) return;
    // While the window is closed, an earlier request is still waiting or recently sent, so the
    // user gets sms::kSmsWindowClosedText instead of another SMS.
    if (!sms::windowOpen()) {
        showAlert(sms::kSmsWindowClosedText);
        return;
    }
    findMoneyPass();
}

void PersonSettingViewController::findMoneyPass() {
    auto keep = keepAlive();
    // Closed before the request goes out, so a second answer while it waits sends nothing.
    sms::closeWindow();
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "User/getpaypass", std::nullopt,
                                                                 navigationView());
    // Reopening is scheduled whether or not a reply arrived, so a failed request does not keep the
    // window shut.
    sms::reopenLater(weakSelf(this));
    // With no dictionary reply, no info is shown and no analytics event is logged.
    if (!reply.is_object()) return;
    reply::showInfo(reply);
    services::Analytics::shared().event("findMoneyPass", AccountController::currentUserIdText());
}

// Called later through the reopenLater registration and opens the window for the next request.
void PersonSettingViewController::timerFired() { sms::reopenWindow(); }

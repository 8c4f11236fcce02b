/*
 * Runs the personal centre. initViews builds a hidden login button and a hidden four-section
 * table, then shows the button and pushes the login screen when logged out, or shows the table
 * when logged in. Each appearance while logged in fetches the user record in getUserDetail, which
 * stores it in AccountController and queues updateViews on the main loop. updateViews chooses
 * between button and table and reloads the rows, which read their values from that record. Login,
 * profile edits and alerts report back through the delegate methods, and switching accounts goes
 * through logOutOnServer.
 */
#include "code/content/PersonMsg/PersonMsgViewController.h"

#include "AppDelegate.h"
#include "code/content/PersonMsg/Logout.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "code/utility/net/Reply.h"
#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"
#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "services/analytics.h"
#include "sys/runloop.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"

namespace {

// The views of a row, found again by tag when the table hands back a cell it already shows.
constexpr int kRowIconTag = 101;
constexpr int kRowNameTag = 102;
constexpr int kRowTitleTag = 103;
constexpr int kAccountTag = 104;
constexpr int kValueTag = 105;

// The record's value under key, as the text it holds ("" when there is no record or no such key).
std::string recordText(const char* key) {
    // Reads the stored record afresh on every call, so each reload shows whatever getUserDetail
    // last stored.
    const auto* record = AccountController::getAccountInfo();
    return record ? values::textField(*record, key) : std::string();
}

// Null when the cell has no view with that tag or the view is of another type, so every caller
// checks the result.
template <class T>
std::shared_ptr<T> tagged(const ui::TableViewCellPtr& cell, int tag) {
    return std::dynamic_pointer_cast<T>(cell->contentView()->viewWithTag(tag));
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, int tag) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::system(16));
    label->setBackgroundColor(ui::Color::clear());
    label->setTag(tag);
    return label;
}

}  // namespace

void PersonMsgViewController::viewDidLoad() { runTemplate("我的信息"); }

// Drops the button and table with the view. _tableDict stays, since it holds only fixed row texts.
void PersonMsgViewController::viewDidUnload() {
    _loginBtn.reset();
    myTableView.reset();
    ZEZController::viewDidUnload();
}

// Keys pair a section digit with a row digit. For example, "21" is section 2 row 1 (兑换记录), which
// didSelect opens as MoneyRecordViewController. Section 0 has no entry because its cell does not
// read a description.
void PersonMsgViewController::initData() {
    _tableDict = menu::rowDescriptions({{"10", "person_icon_zjf", "总积分"},
                                        {"11", "person_icon_ydhjf", "已兑积分"},
                                        {"12", "person_icon_wdhjf", "未兑积分"},
                                        {"20", "person_icon_jfmx", "积分明细"},
                                        {"21", "person_icon_dhjl", "兑换记录"},
                                        {"22", "person_icon_tgmx", "推广明细"},
                                        {"30", "person_icon_ghzh", "更换帐号"}});
}

void PersonMsgViewController::initViews() {
    if (!beginInitViews()) return;
    auto self = weakSelf(this);
    const double w = AppUtility::screenWidth();
    const double h = AppUtility::screenHeight();

    // The 118-point button is centred across, with x = w/2 − 59 (101 on a 320-wide screen), and
    // its centre sits 50 points above mid-height.
    _loginBtn = ui::Button::make(ui::Button::Type::Custom, {w / 2 - 59, h / 2 - 109, 118, 118});
    _loginBtn->setHidden(true);
    _loginBtn->setImage(AppUtility::getLocalImage("btn_login_normal"), ui::Normal);
    _loginBtn->setImage(AppUtility::getLocalImage("btn_login_pressed"), ui::Highlighted);
    _loginBtn->addTarget(self, &PersonMsgViewController::loginClicked, ui::TouchUpInside);
    view()->addSubview(_loginBtn);

    // The table leaves 88 points of the screen height uncovered.
    myTableView = menu::makeTable({0, 0, w, h - 88}, self,
                                self);
    myTableView->setHidden(true);
    view()->addSubview(myTableView);

    // Logged out, the login screen is pushed at once, with this screen as its delegate. Logged in,
    // the table shows behind the indicator until the first fetch answers.
    if (!AccountController::isLogin()) {
        _loginBtn->setHidden(false);
        loginClicked();
    } else {
        showIndicator(true);
        myTableView->setHidden(false);
    }
}

void PersonMsgViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}

// updateViews runs at once here, and getUserDetail queues another call after its reply, so the
// stored record shows first and is then refreshed.
void PersonMsgViewController::viewDidAppear(bool animated) {
    ZEZController::viewDidAppear(animated);
    if (AccountController::isLogin()) {
        showIndicator(true);
        getUserDetail();
    }
    updateViews();
}

// The indicator is hidden before the guard, so a call made before the views exist still clears it.
void PersonMsgViewController::updateViews() {
    showIndicator(false);
    if (!_loginBtn || !myTableView) return;
    if (AccountController::isLogin()) {
        auto weak = weakSelf(this);
        // The refresh button exists only while logged in, and its callback holds a weak reference.
        navigationItem().setRightBarButtonItem(AppUtility::getNavBtnItemRightWith_andTitle_andTarget(
            [weak] {
                if (auto self = weak.lock()) self->rightNavBtnClicked();
            },
            std::string("刷新")));
        _loginBtn->setHidden(true);
        myTableView->setHidden(false);
        myTableView->reloadData();
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
        _loginBtn->setHidden(false);
        myTableView->setHidden(true);
    }
}

void PersonMsgViewController::rightNavBtnClicked() {
    showIndicator(true);
    getUserDetail();
}

void PersonMsgViewController::getUserDetail() {
    // Held through the wait: the reply is applied to this screen whatever happens meanwhile.
    auto keep = keepAlive();
    // No view is passed, so this fetch shows no progress overlay of its own; the caller's
    // showIndicator covers it.
    auto reply = NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "User/getuserinfo", std::nullopt);
    if (reply.is_object()) {
        // Unlike the other requests here, this one takes any status except 0 as success. Null data
        // clears the stored record through nullopt.
        if (reply::status(reply) != 0) {
            const auto& data = reply::data(reply);
            AccountController::setAccountInfo(data.is_null() ? std::nullopt : std::optional(data));
        } else {
            reply::showInfo(reply);
        }
    }
    auto weak = weakSelf(this);
    // The refresh is queued on the main loop and skipped if the screen is gone by then.
    sys::performOnMain([weak] {
        if (auto s = weak.lock()) s->updateViews();
    });
}

// The login screen reports back through didLoginSuccess because this screen is set as its
// delegate.
void PersonMsgViewController::loginClicked() {
    auto login = std::make_shared<LoginViewController>();
    login->setDelegate(weakSelf(this));
    if (auto nav = navigationController()) nav->pushViewController(login, true);
}

void PersonMsgViewController::myMsgClicked(ui::Button&) {
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<PersonSettingViewController>(), true);
}

void PersonMsgViewController::showSwitchAccountAlert() {
    // With no points count in the record, the message still reads as a sentence.
    const std::string recorded = recordText("coin");
    const std::string coin = recorded.empty() ? std::string("0") : recorded;
    // Button 0 is the cancel button "取消" and button 1 is "确定"; alertView_clickedButtonAtIndex
    // relies on that order.
    auto alert = ui::AlertView::make("提示", "确定退出Tobrin？您已经有" + coin + "个积分了，只要再做两三个任务就能兑换了",
                                     weakSelf(this),
                                     "取消", {"确定"});
    alert->setTag(kSwitchAccountAlertTag);
    alert->show();
}

// The tag tells the two alerts apart. Cancelling the switch only reloads the table, while
// confirming it logs out. Answering the logout alert, which appears only after a confirmed logout,
// opens a login screen that has no delegate set.
void PersonMsgViewController::alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() == kSwitchAccountAlertTag) {
        if (buttonIndex == 0) {
            if (myTableView) myTableView->reloadData();
        } else if (buttonIndex == 1) {
            logout();
        }
    } else if (alert.tag() == kLogoutAlertTag) {
        if (auto nav = navigationController()) nav->pushViewController(std::make_shared<LoginViewController>(), true);
    }
}

void PersonMsgViewController::logout() {
    auto keep = keepAlive();
    // The overlay goes over the navigation controller's view, or no view when the screen is not in
    // one.
    auto nav = navigationController();
    logOutOnServer(nav ? nav->view() : nullptr, kLogoutAlertTag, weakSelf(this),
                   [] { services::Analytics::shared().event("loginOut", AccountController::currentUserIdText()); });
}

// Does nothing unless the login really took. An account with no record, or with pid 0, goes
// straight to BaseSettingViewController, pushed without animation and with this screen as
// delegate, so modifySuccess refreshes the rows afterwards.
void PersonMsgViewController::didLoginSuccess(const nlohmann::ordered_json&) {
    if (!AccountController::isLogin()) return;
    updateViews();
    const auto* record = AccountController::getAccountInfo();
    if (record && values::intField(*record, "pid") != 0) return;
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
    auto editor = std::make_shared<BaseSettingViewController>();
    editor->setDelegate(weakSelf(this));
    if (auto nav = navigationController()) nav->pushViewController(editor, false);
}

void PersonMsgViewController::modifySuccess() { updateViews(); }

// Section 0 has one row, sections 1 and 2 have three each, and section 3 has one, the
// switch-account row.
int PersonMsgViewController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    return (section == 1 || section == 2) ? 3 : 1;
}

// Only the header row in section 0 is 80 points high; every other row is 40.
std::optional<double> PersonMsgViewController::tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    return ip.section == 0 ? 80 : 40;
}

ui::TableViewCellPtr PersonMsgViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             ui::IndexPath ip) {
    const auto& desc = values::field(_tableDict, menu::rowKey(ip));

    // Subviews depend on the section in force when the cell is first built. The code below finds
    // them again by tag and fills them on every call.
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "MyMsgViewCellIdentifier");
        auto content = cell->contentView();
        auto icon = std::make_shared<ui::ImageView>(ui::Rect{5, 5, 30, 30});
        icon->setTag(kRowIconTag);
        content->addSubview(icon);
        auto name = makeLabel({45, 10, 80, 20}, kRowNameTag);
        name->setHighlightedTextColor(ui::Color::white());
        content->addSubview(name);
        if (ip.section == 0) {
            auto title = makeLabel({80, 10, 150, 20}, kRowTitleTag);
            title->setHighlightedTextColor(ui::Color::white());
            content->addSubview(title);
            auto account = makeLabel({80, 40, 80, 20}, kAccountTag);
            account->setTextColor(ui::Color::gray());
            content->addSubview(account);
            auto settings = ui::Button::make(ui::Button::Type::Custom, {228, 22, 72, 24});
            settings->setImage(AppUtility::getLocalImage("mine_setinfo_normal"), ui::Normal);
            settings->setImage(AppUtility::getLocalImage("mine_setinfo_press"), ui::Highlighted);
            settings->addTarget(weakSelf(this),
                                &PersonMsgViewController::myMsgClicked, ui::TouchUpInside);
            content->addSubview(settings);
        } else if (ip.section == 1 || ip.section == 2) {
            if (ip.section == 2) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
            auto value = makeLabel({120, 10, 80, 20}, kValueTag);
            value->setHighlightedTextColor(ui::Color::gray());
            content->addSubview(value);
        }
    }

    // The icon and name exist in every cell. The title, account and value labels exist only in the
    // sections that built them, so each lookup is checked.
    auto icon = tagged<ui::ImageView>(cell, kRowIconTag);
    auto name = tagged<ui::Label>(cell, kRowNameTag);
    // Indexed by row within sections 1 and 2. For example, section 1 row 2 shows the record's
    // "restcoin".
    static const char* const kPointKeys[3] = {"coin", "costcoin", "restcoin"};
    static const char* const kCountKeys[3] = {"coinnum", "banknum", "tuiguangnum"};
    switch (ip.section) {
    case 0:
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        if (icon) {
            // The header enlarges the 30-point icon built for all rows to 60 points.
            icon->setFrame({10, 10, 60, 60});
            icon->setImage(AppUtility::getLocalImage("Person_Icon_tou"));
        }
        if (auto title = tagged<ui::Label>(cell, kRowTitleTag)) title->setText("zaz粉丝");
        // Shows the record's "id", or an empty string before any record is stored.
        if (auto account = tagged<ui::Label>(cell, kAccountTag)) account->setText(recordText("id"));
        break;
    case 1:
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        if (icon) icon->setImage(AppUtility::getLocalImage(values::textField(desc, "img")));
        if (name) name->setText(values::textField(desc, "name"));
        if (auto value = tagged<ui::Label>(cell, kValueTag); value && ip.row < 3) value->setText(recordText(kPointKeys[ip.row]));
        break;
    case 2:
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        if (icon) icon->setImage(AppUtility::getLocalImage(values::textField(desc, "img")));
        if (name) name->setText(values::textField(desc, "name"));
        menu::setOrangeSelectedBackground(*cell);
        if (auto value = tagged<ui::Label>(cell, kValueTag); value && ip.row < 3) {
            value->setText(recordText(kCountKeys[ip.row]));
            value->setTextColor(ui::Color::blue());
        }
        break;
    // Section 3, the switch-account row, reads its icon and name from key "30".
    default:
        if (icon) icon->setImage(AppUtility::getLocalImage(values::textField(desc, "img")));
        if (name) name->setText(values::textField(desc, "name"));
        menu::setOrangeSelectedBackground(*cell);
        break;
    }
    return cell;
}

// Sections 0 and 1 do nothing on selection. In section 2, any row from 2 up opens
// ApplyDetailViewController.
void PersonMsgViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    if (ip.section == 2) {
        if (auto app = AppDelegate::shared()) app->hiddenBottomView();
        std::shared_ptr<ui::ViewController> list;
        switch (ip.row) {
        case 0: list = std::make_shared<ScoreDetailViewController>(); break;
        case 1: list = std::make_shared<MoneyRecordViewController>(); break;
        default: list = std::make_shared<ApplyDetailViewController>(); break;
        }
        if (auto nav = navigationController()) nav->pushViewController(list, true);
    } else if (ip.section == 3) {
        showSwitchAccountAlert();
    }
}

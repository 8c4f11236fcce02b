#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/table_view.h"

// The personal centre, root of the mine tab. Logged out: one large login button (and the login
// screen pushed at once the first time its views are built). Logged in: the account's points and
// record counts, fetched afresh each time it comes on screen, and the way to switch accounts.
class PersonMsgViewController : public ZEZController,
                                public LoginDelegate,
                                public BaseSettingDelegate,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::AlertViewDelegate {
public:
    static constexpr int kSwitchAccountAlertTag = 2999;
    static constexpr int kLogoutAlertTag = 1999;

    PersonMsgViewController() = default;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void didReceiveMemoryWarning() override { ZEZController::didReceiveMemoryWarning(); }
    void initData() override;
    void initNavBtns() override {}
    void initViews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }
    void rightNavBtnClicked() override;

    void updateViews();
    void getUserDetail();
    void loginClicked();
    void myMsgClicked(ui::Button& sender);
    void logout();

    // LoginDelegate
    void didLoginSuccess(const nlohmann::ordered_json& data) override;
    // BaseSettingDelegate
    void modifySuccess() override;
    // ui::AlertViewDelegate (the switch-account and logout alerts)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 4; }
    int tableView_numberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;

    const std::shared_ptr<ui::Button>& loginBtn() const { return _loginBtn; }
    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }
    const nlohmann::ordered_json& tableDict() const { return _tableDict; }

private:
    void showSwitchAccountAlert();

    std::shared_ptr<ui::Button> _loginBtn;
    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();
};

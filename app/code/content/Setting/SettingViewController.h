#pragma once
#include <memory>
#include <string>

#include "code/utility/app/MenuViewController.h"
#include "ui/alert_view.h"

// The older settings menu, "精彩更多": five server pages in the in-app browser, a share row, a
// version check and an immediate logout. No tab or screen opens it.
class SettingViewController : public MenuViewController, public ui::AlertViewDelegate {
public:
    static constexpr int kLogoutAlertTag = 999;

    SettingViewController() : MenuViewController("SettingViewCellIdentifier") {}

    void viewDidLoad() override;
    void initData() override;
    void initViews() override;

    // What a tap on the row of index row + 3 × section does.
    void sendToWebNumber(int index);
    // Shares nothing yet.
    void toShare() {}
    void updateVersion();
    void logout();

    // ui::AlertViewDelegate: the update alert (888) and the logout alert (999)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int tableView_numberOfRowsInSection(ui::TableView&, int section) override { return section < 2 ? 3 : 2; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

    const std::string& verURL() const { return _verURL; }

private:
    std::string _verURL;
};

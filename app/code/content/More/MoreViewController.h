#pragma once
#include <memory>
#include <string>

#include "code/utility/app/MenuViewController.h"
#include "ui/alert_view.h"

// The More tab, "精彩更多": the weekly rankings' rows, the announcements, the lucky wheel and the
// version check.
class MoreViewController : public MenuViewController, public ui::AlertViewDelegate {
public:
    MoreViewController() : MenuViewController("MoreViewCellIdentifier") {}

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void initData() override;
    void initViews() override;

    void initChouJiang();
    void updateVersion();
    // The weekly rankings, opened by their rows: the analytics event, then the ranking pushed.
    void initCaiFuBang();
    void initYingXiongBang();

    // ui::AlertViewDelegate (the update alert)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableView_numberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 2 : 3; }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

    const std::string& verURL() const { return _verURL; }

private:
    std::string _verURL;
};

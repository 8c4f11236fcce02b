#pragma once
#include <memory>
#include <string>

#include "code/utility/app/MenuViewController.h"
#include "ui/label.h"

// The redeem tab, "积分兑换": the four payout kinds, each opening the payout form for its kind,
// under a line of recent exchanges that runs from right to left without end.
class RedeemViewController : public MenuViewController {
public:
    // The scrolling line's animation key and what it shows.
    static constexpr const char* kLineKey = "doFly";
    static const std::string kLineText;
    // The line crosses the screen in this many seconds.
    static constexpr double kLineDuration = 50;

    RedeemViewController() : MenuViewController("SettingViewCellIdentifier") {}

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void initData() override;
    void initViews() override;

    // Opens the payout form for the kind of that index (0 to 3, the rows' order).
    void sendToWebNumber(int index);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 4; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 60; }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

    const std::shared_ptr<ui::Label>& line() const { return gunDLabel; }

private:
    std::shared_ptr<ui::Label> gunDLabel;
};

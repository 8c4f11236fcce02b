#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/alert_view.h"
#include "ui/table_view.h"

// The More tab, "精彩更多": the weekly rankings' rows, the announcements, the lucky wheel and the
// version check.
class MoreViewController : public ZEZController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::AlertViewDelegate {
public:
    static constexpr int kIconTag = 1001;
    static constexpr int kNameTag = 1002;

    MoreViewController() = default;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    void initData() override;
    void initViews() override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }

    void initChouJiang();
    void updateVersion();
    // The weekly rankings, with their analytics events. The ranking rows do not call them: those
    // rows only light up.
    void banksSort();
    void herosSort();

    // ui::AlertViewDelegate (the update alert)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableView_numberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 2 : 3; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }
    const std::string& verURL() const { return _verURL; }

private:
    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();
    std::string _verURL;
};

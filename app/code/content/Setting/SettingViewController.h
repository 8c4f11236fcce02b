#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/alert_view.h"
#include "ui/table_view.h"

// The older settings menu, "精彩更多": five server pages in the in-app browser, a share row, a
// version check and an immediate logout. No tab or screen opens it.
class SettingViewController : public ZEZController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::AlertViewDelegate {
public:
    static constexpr int kIconTag = 1001;
    static constexpr int kNameTag = 1002;
    static constexpr int kLogoutAlertTag = 999;

    SettingViewController() = default;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void initData() override;
    void initViews() override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }

    // What a tap on the row of index row + 3 × section does.
    void sendToWebNumber(int index);
    void deselect();
    // Shares nothing yet.
    void toShare() {}
    void updateVersion();
    void logout();

    // ui::AlertViewDelegate: the update alert (888) and the logout alert (999)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int tableView_numberOfRowsInSection(ui::TableView&, int section) override { return section < 2 ? 3 : 2; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }
    const std::string& verURL() const { return _verURL; }

private:
    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();
    std::string _verURL;
};

#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/alert_view.h"
#include "ui/table_view.h"

// The logged-in user's settings menu: the profile editor, the two password screens, and the
// withdrawal password sent again by text message (which shares the text-message window with
// registration and the login screen's password recovery). The bottom bar stays hidden while the
// menu or a screen above it is up; "返回" shows it again.
class PersonSettingViewController : public ZEZController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::AlertViewDelegate {
public:
    PersonSettingViewController() = default;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void didReceiveMemoryWarning() override { ZEZController::didReceiveMemoryWarning(); }
    void viewWillAppear(bool animated) override;
    void initData() override;
    void initNavBtns() override;
    void initViews() override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }
    void leftNavBtnClicked() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 4; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;

    // ui::AlertViewDelegate: the answer to the withdrawal-password question.
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // Reopens the text-message window 60 seconds after a request.
    void timerFired();

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }

private:
    void askForMoneyPass();
    void findMoneyPass();

    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();
};

#pragma once
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/table_view.h"

// A screen on the template whose body is a grouped menu of icon-and-name rows, described in
// _tableDict under "%d%d" keys (menu::iconRow). The screen fills the descriptions in initData,
// lays the table out in initViews with addMenuTable, and says what a row does.
class MenuViewController : public ZEZController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr int kIconTag = 1001;
    static constexpr int kNameTag = 1002;

    // Drops the table and the row descriptions with the view.
    void viewDidUnload() override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }
    // Deselects the table's selected row, animated.
    void deselect();

    // ui::TableViewDataSource / ui::TableViewDelegate
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }

protected:
    explicit MenuViewController(std::string cellIdentifier) : _cellIdentifier(std::move(cellIdentifier)) {}
    // The grouped menu table at frame, clear and without background view, this screen its data
    // source and delegate, added to the view.
    void addMenuTable(ui::Rect frame);
    const std::string& cellIdentifier() const { return _cellIdentifier; }

    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();

private:
    std::string _cellIdentifier;
};

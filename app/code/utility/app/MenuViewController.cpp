/*
 * Implements the menu screen base. addMenuTable builds the grouped table with this screen as its
 * data source and delegate, each row is drawn by menu::iconRow from _tableDict, and viewDidUnload
 * drops both before the base class unloads.
 */
#include "code/utility/app/MenuViewController.h"

#include "code/utility/app/MenuRows.h"

void MenuViewController::viewDidUnload() {
    myTableView.reset();
    _tableDict = nlohmann::ordered_json::object();
    ZEZController::viewDidUnload();
}

// Does nothing before addMenuTable has run or after viewDidUnload, since there is then no table.
void MenuViewController::deselect() {
    if (myTableView) menu::deselect(*myTableView);
}

ui::TableViewCellPtr MenuViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) {
    return menu::iconRow(tableView, ip, _tableDict, _cellIdentifier, kIconTag, kNameTag);
}

void MenuViewController::addMenuTable(ui::Rect frame) {
    auto self = weakSelf(this);
    myTableView = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Grouped);
    myTableView->setBackgroundColor(ui::Color::clear());
    myTableView->setBackgroundView(nullptr);
    myTableView->setDataSource(self);
    myTableView->setDelegate(self);
    view()->addSubview(myTableView);
}

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/utility/app/MenuViewController.h"

// A small menu that gathers a few screens under a heading: named rows in a grouped table, each
// pushing a new screen of its own, with the bottom bar left as it is; "返回" shows the bar and
// pops the hub.
class HubViewController : public MenuViewController {
public:
    void viewDidLoad() override;
    void initData() override;
    void initNavBtns() override;
    void initViews() override;
    void leftNavBtnClicked() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return _sections; }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return _rowsPerSection; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

protected:
    struct Row {
        ui::IndexPath at;
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>()> opens;
    };
    struct Shape {
        const char* title;
        const char* cellIdentifier;
        int sections, rowsPerSection;
        // White table and rows; otherwise a clear table and the platform's rows.
        bool white;
        std::vector<Row> rows;
    };
    explicit HubViewController(Shape shape);

private:
    const Row* rowAt(ui::IndexPath ip) const;

    std::string _title;
    int _sections, _rowsPerSection;
    bool _white;
    std::vector<Row> _rows;
};

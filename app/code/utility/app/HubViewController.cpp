/*
 * Builds a menu screen from a Shape that a subclass passes in. The constructor copies the title,
 * section and row counts, colour choice and rows, and viewDidLoad hands the title to the base
 * class's runTemplate. initData stores each row's name under its rowKey in _tableDict, and cell
 * building reads it back by the same key. A selection finds the Row by index path and pushes
 * whatever its opens factory returns. Row counts come only from Shape, not from _rows.
 */
#include "code/utility/app/HubViewController.h"

#include "AppDelegate.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"

HubViewController::HubViewController(Shape shape)
    : MenuViewController(shape.cellIdentifier),
      _title(shape.title),
      _sections(shape.sections),
      _rowsPerSection(shape.rowsPerSection),
      _white(shape.white),
      _rows(std::move(shape.rows)) {}

void HubViewController::viewDidLoad() { runTemplate(_title); }

void HubViewController::initData() {
    _tableDict = nlohmann::ordered_json::object();
    // The keys come from menu::rowKey, so section 0, row 3 is stored under "03".
    for (const auto& row : _rows) _tableDict[menu::rowKey(row.at)] = {{"name", row.name}};
}

void HubViewController::initNavBtns() {
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        navAction(&ZEZController::leftNavBtnClicked), std::string("返回")));
}

void HubViewController::initViews() {
    // beginInitViews gates the setup; when it returns false no table is added.
    if (!beginInitViews()) return;
    // The table spans the screen width and the screen height less 50 points.
    addMenuTable({0, 0, AppUtility::screenWidth(), AppUtility::screenHeight() - 50});
    if (_white) myTableView->setBackgroundColor(ui::Color::white());
}

void HubViewController::leftNavBtnClicked() {
    // The bottom bar is shown first, then the hub is popped with animation.
    if (auto app = AppDelegate::shared()) app->showBottomView();
    if (auto nav = navigationController()) nav->popViewController(true);
}

ui::TableViewCellPtr HubViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) {
    // A cell from the table is reused; only new cells get their subviews, so kNameTag must stay
    // unique within the content view.
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, cellIdentifier());
        cell->contentView()->addSubview(std::make_shared<ui::View>(ui::Rect{0, 0, 300, 40}));
        auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, 80, 20});
        label->setTag(kNameTag);
        label->setFont(ui::Font::system(16));
        label->setBackgroundColor(ui::Color::clear());
        label->setHighlightedTextColor(ui::Color::white());
        cell->contentView()->addSubview(label);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        if (_white) cell->setBackgroundColor(ui::Color::white());
    }
    // The name is set on every call, for reused and new cells alike.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kNameTag)))
        label->setText(values::textField(values::field(_tableDict, menu::rowKey(ip)), "name"));
    menu::setOrangeSelectedBackground(*cell);
    return cell;
}

const HubViewController::Row* HubViewController::rowAt(ui::IndexPath ip) const {
    // Linear search; the first Row whose index path matches wins.
    for (const auto& row : _rows)
        if (row.at == ip) return &row;
    return nullptr;
}

void HubViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    // A selection with no matching Row pushes nothing but is still deselected later.
    if (const Row* row = rowAt(ip))
        if (auto nav = navigationController()) nav->pushViewController(row->opens(), true);
    menu::deselectLater(myTableView);
}

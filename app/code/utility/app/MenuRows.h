#pragma once
// What the menu screens share about their table rows.
#include <memory>
#include <string>

#include "ui/table_view.h"

// The grouped table of a menu screen: at `frame`, or from system 7 on at (10, 0, W - 20, H - 88)
// without scroll indicators; clear, with no background view, filled and told by the screen. The
// caller adds it to its view.
std::shared_ptr<ui::TableView> makeMenuTable(ui::Rect frame, const std::shared_ptr<ui::TableViewDataSource>& dataSource,
                                             const std::shared_ptr<ui::TableViewDelegate>& delegate);

// A touched menu row turns orange: a new selected-background view of the cell's frame.
void setOrangeSelectedBackground(ui::TableViewCell& cell);

// The key of a row in a menu's row descriptions: section, then row, as "%d%d" ("12" for section 1,
// row 2). Sections and rows are single digits in every menu.
std::string menuRowKey(ui::IndexPath indexPath);

// A menu row that was touched stays orange for a moment, then lets go: after `delay` seconds the
// table's selected row (whichever it is then) is deselected, animated. The table is held weakly, so
// a screen that has gone meanwhile is left alone.
void deselectSelectedRowAfterDelay(const std::shared_ptr<ui::TableView>& table, double delay = 0.1);

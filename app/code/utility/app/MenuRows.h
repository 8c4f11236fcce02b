#pragma once
// What the menu screens share about their table rows.
#include <memory>
#include <string>

#include "ui/table_view.h"

// The key of a row in a menu's row descriptions: section, then row, as "%d%d" ("12" for section 1,
// row 2). Sections and rows are single digits in every menu.
std::string menuRowKey(ui::IndexPath indexPath);

// A menu row that was touched stays orange for a moment, then lets go: after `delay` seconds the
// table's selected row (whichever it is then) is deselected, animated. The table is held weakly, so
// a screen that has gone meanwhile is left alone.
void deselectSelectedRowAfterDelay(const std::shared_ptr<ui::TableView>& table, double delay = 0.1);

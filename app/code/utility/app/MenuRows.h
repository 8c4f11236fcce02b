#pragma once
// What the menu screens share: row descriptions keyed "%d%d" (section, then row), the icon-and-name
// row with its orange highlight, and the deselection of a touched row 0.1 s after the tap.
#include <initializer_list>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/table_view.h"

namespace menu {

inline constexpr double kDeselectDelay = 0.1;

// The grouped table of a menu screen: at `frame`, or from system 7 on at (10, y, W - 20, H - 88)
// without scroll indicators, y being the frame's; clear, with no background view, filled and told by the screen. The
// caller adds it to its view.
std::shared_ptr<ui::TableView> makeTable(ui::Rect frame, const std::weak_ptr<ui::TableViewDataSource>& dataSource,
                                         const std::weak_ptr<ui::TableViewDelegate>& delegate);

// The key of a row's description: "%d%d" of its section and row.
std::string rowKey(ui::IndexPath ip);

// Row descriptions: under each key, `img` (the icon's image name) and `name` (the row's text).
struct RowDescription {
    const char* key;
    const char* img;
    const char* name;
};
nlohmann::ordered_json rowDescriptions(std::initializer_list<RowDescription> rows);

// Deselects the table's selected row, animated; nothing when no row is selected.
void deselect(ui::TableView& table);
// deselect() kDeselectDelay seconds from now, on the calling thread's run loop (the main one). The
// table is held weakly: a screen that has gone by then is left alone.
void deselectLater(const std::shared_ptr<ui::TableView>& table);

// A fresh selected-background view of the cell's frame in opaque orange (255, 165, 0): a touched
// row shows orange until it is deselected.
void setOrangeSelectedBackground(ui::TableViewCell& cell);

// Where an icon-and-name row puts its icon and its name, in the cell's content view.
struct IconRowLayout {
    ui::Rect icon{5, 5, 30, 30};
    ui::Rect name{45, 10, 80, 20};
};

// The icon-and-name row of a menu. Takes the cell the table already shows at the row, or builds one
// (default style, the identifier, a disclosure indicator; an image view at layout.icon tagged
// iconTag and a label at layout.name tagged nameTag in system font 16, clear, white when
// highlighted). Every time: the image named by the row's `img` and the text of its `name`, looked
// up in tableDict under rowKey, and the orange highlight.
ui::TableViewCellPtr iconRow(ui::TableView& table, ui::IndexPath ip, const nlohmann::ordered_json& tableDict,
                             const std::string& identifier, int iconTag, int nameTag, IconRowLayout layout = {});

}  // namespace menu

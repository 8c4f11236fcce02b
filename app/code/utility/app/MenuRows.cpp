/*
 * Shared pieces for grouped menu tables: a table factory, row keys that tie cells to a JSON
 * dictionary of names and images, delayed deselection, and a reusable icon row. Callers store row
 * descriptions under rowKey, and cells read them back by the same key. Cells get their subviews
 * once and are refilled on each call by finding those subviews by tag.
 */
#include "code/utility/app/MenuRows.h"

#include <cstdio>

#include "code/utility/JSON/Values.h"
#include "code/utility/app/AppUtility.h"
#include "sys/runloop.h"
#include "ui/image_view.h"
#include "ui/label.h"

namespace menu {

std::shared_ptr<ui::TableView> makeTable(ui::Rect frame, const std::weak_ptr<ui::TableViewDataSource>& dataSource,
                                         const std::weak_ptr<ui::TableViewDelegate>& delegate) {
    const bool ios7 = AppUtility::isIOS7();
    // From iOS 7 on, the given frame is replaced except for y: inset 10 points on each side, with
    // a height of the screen less 88.
    if (ios7) frame = {10, frame.y, AppUtility::screenWidth() - 20, AppUtility::screenHeight() - 88};
    auto table = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Grouped);
    if (ios7) {
        table->setShowsHorizontalScrollIndicator(false);
        table->setShowsVerticalScrollIndicator(false);
    }
    table->setBackgroundColor(ui::Color::clear());
    table->setBackgroundView(nullptr);
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    return table;
}

std::string rowKey(ui::IndexPath ip) {
    char key[32];
    // Section and row are joined without a separator, so keys stay distinct only while both are
    // single digits; section 0, row 3 gives "03".
    std::snprintf(key, sizeof key, "%d%d", ip.section, ip.row);
    return key;
}

nlohmann::ordered_json rowDescriptions(std::initializer_list<RowDescription> rows) {
    auto dict = nlohmann::ordered_json::object();
    // A repeated key overwrites the earlier description.
    for (const auto& row : rows) dict[row.key] = {{"img", row.img}, {"name", row.name}};
    return dict;
}

void deselect(ui::TableView& table) {
    if (auto selected = table.indexPathForSelectedRow()) table.deselectRowAtIndexPath(*selected, true);
}

void deselectLater(const std::shared_ptr<ui::TableView>& table) {
    std::weak_ptr<ui::TableView> weak = table;
    // The table is held weakly, so a table released before the timer fires is skipped.
    sys::RunLoop::current().addTimer(sys::seconds(kDeselectDelay), [weak] {
        if (auto t = weak.lock()) deselect(*t);
    });
}

void setOrangeSelectedBackground(ui::TableViewCell& cell) {
    // The background takes the cell's frame at the time of the call, filled with orange (255, 165,
    // 0).
    auto background = std::make_shared<ui::View>(cell.frame());
    background->setBackgroundColor(ui::Color{1.0, 165 / 255.0, 0, 1.0});
    cell.setSelectedBackgroundView(background);
}

ui::TableViewCellPtr iconRow(ui::TableView& table, ui::IndexPath ip, const nlohmann::ordered_json& tableDict,
                             const std::string& identifier, int iconTag, int nameTag, IconRowLayout layout) {
    // Subviews are made only for new cells. The icon and name are found by tag on every call and
    // filled from the tableDict entry for rowKey(ip).
    auto cell = table.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        auto icon = std::make_shared<ui::ImageView>(layout.icon);
        icon->setTag(iconTag);
        cell->contentView()->addSubview(icon);
        auto name = std::make_shared<ui::Label>(layout.name);
        name->setTag(nameTag);
        name->setFont(ui::Font::system(16));
        name->setBackgroundColor(ui::Color::clear());
        name->setHighlightedTextColor(ui::Color::white());
        cell->contentView()->addSubview(name);
    }
    const auto& desc = values::field(tableDict, rowKey(ip));
    if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(iconTag)))
        icon->setImage(AppUtility::getLocalImage(values::textField(desc, "img")));
    if (auto name = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(nameTag)))
        name->setText(values::textField(desc, "name"));
    setOrangeSelectedBackground(*cell);
    return cell;
}

}  // namespace menu

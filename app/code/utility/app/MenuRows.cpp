#include "code/utility/app/MenuRows.h"

#include <cstdio>

#include "code/utility/app/AppUtility.h"
#include "sys/clock.h"
#include "sys/runloop.h"

std::shared_ptr<ui::TableView> makeMenuTable(ui::Rect frame, const std::shared_ptr<ui::TableViewDataSource>& dataSource,
                                             const std::shared_ptr<ui::TableViewDelegate>& delegate) {
    const bool ios7 = AppUtility::isIOS7();
    if (ios7) frame = {10, 0, AppUtility::screenWidth() - 20, AppUtility::screenHeight() - 88};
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

void setOrangeSelectedBackground(ui::TableViewCell& cell) {
    auto background = std::make_shared<ui::View>(cell.frame());
    background->setBackgroundColor(ui::Color{1.0, 165 / 255.0, 0, 1});
    cell.setSelectedBackgroundView(background);
}

std::string menuRowKey(ui::IndexPath indexPath) {
    char key[24];
    std::snprintf(key, sizeof key, "%d%d", indexPath.section, indexPath.row);
    return key;
}

void deselectSelectedRowAfterDelay(const std::shared_ptr<ui::TableView>& table, double delay) {
    std::weak_ptr<ui::TableView> weak = table;
    sys::RunLoop::main().addTimer(sys::seconds(delay), [weak] {
        auto t = weak.lock();
        if (!t) return;
        if (auto selected = t->indexPathForSelectedRow()) t->deselectRowAtIndexPath(*selected, true);
    });
}

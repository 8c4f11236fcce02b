#include "code/utility/app/MenuRows.h"

#include <cstdio>

#include "sys/clock.h"
#include "sys/runloop.h"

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

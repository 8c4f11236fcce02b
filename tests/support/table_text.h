#pragma once
// A table's rows as a person reads them: the texts each row's cell shows, joined by " | ".
#include <string>
#include <vector>

#include "ui/label.h"
#include "support/view_search.h"
#include "ui/table_view.h"

namespace test {

inline std::vector<std::string> rowTexts(ui::TableView& table) {
    std::vector<std::string> out;
    for (int s = 0; s < table.numberOfSections(); ++s) {
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            std::string line;
            if (auto cell = table.cellForRowAtIndexPath({s, r})) {
                for (auto& label : findAll<ui::Label>(cell->contentView(), true)) {
                    if (label->text().empty()) continue;
                    if (!line.empty()) line += " | ";
                    line += label->text();
                }
            }
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace test

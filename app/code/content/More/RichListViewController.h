#pragma once
#include "code/content/More/WeeklyRankViewController.h"

// A row of the points ranking: account, the week's points, place.
class RichListCell : public WeeklyRankCell {
public:
    using WeeklyRankCell::WeeklyRankCell;
    const ui::LabelPtr& JiFen_Label() const { return middleLabel(); }
};

// "上周财富榜": last week's users ranked by the points they earned.
class RichListViewController : public WeeklyRankViewController {
public:
    RichListViewController() : WeeklyRankViewController({"上周财富榜", "type=lastweekmoney", false, "周积分"}) {}
    const std::shared_ptr<ui::TableView>& Rich_tableView() const { return table(); }

protected:
    std::shared_ptr<WeeklyRankCell> newCell(const std::string& reuseIdentifier) const override {
        return WeeklyRankCell::make<RichListCell>(reuseIdentifier);
    }
};

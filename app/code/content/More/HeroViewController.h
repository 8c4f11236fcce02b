#pragma once
#include "code/content/More/WeeklyRankViewController.h"

// A row of the user-count ranking: account, the week's new users, place.
class HeroCell : public WeeklyRankCell {
public:
    using WeeklyRankCell::WeeklyRankCell;
    const ui::LabelPtr& YongHu_Label() const { return middleLabel(); }
};

// "上周英雄榜": last week's users ranked by the users they brought; its overlay covers the bar too.
class HeroViewController : public WeeklyRankViewController {
public:
    HeroViewController() : WeeklyRankViewController({"上周英雄榜", "type=lastweekhero", true, "用户数"}) {}
    const std::shared_ptr<ui::TableView>& Hero_tableView() const { return table(); }

protected:
    std::shared_ptr<WeeklyRankCell> newCell(const std::string& reuseIdentifier) const override {
        return WeeklyRankCell::make<HeroCell>(reuseIdentifier);
    }
};

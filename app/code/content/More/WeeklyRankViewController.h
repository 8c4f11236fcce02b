#pragma once
// What the two weekly rankings share: last week's list from Rank/index in a plain table of three
// columns (account, value, place) under a fixed header. The points ranking and the user-count
// ranking differ only in the texts, the request body and the view the overlay covers.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/label.h"
#include "ui/table_view.h"

// A ranking row: three labels of 100 x 20 at y 15 (account at x 10, left; value at x 110, centred;
// place at x 210, right).
class WeeklyRankCell : public ui::TableViewCell {
public:
    explicit WeeklyRankCell(std::string reuseIdentifier);

    const ui::LabelPtr& ZhangHao_Label() const { return _zhangHao; }
    const ui::LabelPtr& MingCi_Label() const { return _mingCi; }
    // The value column, named by each row class after what it holds.
    const ui::LabelPtr& middleLabel() const { return _middle; }

    void setSelected(bool selected, bool animated = false) override { ui::TableViewCell::setSelected(selected, animated); }

    // A new cell of the row class T with its labels in place.
    template <class T>
    static std::shared_ptr<T> make(const std::string& reuseIdentifier) {
        auto cell = std::make_shared<T>(reuseIdentifier);
        cell->addLabels();
        return cell;
    }

private:
    void addLabels();
    ui::LabelPtr _zhangHao, _middle, _mingCi;
};

class WeeklyRankViewController : public ZEZController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    using Json = nlohmann::ordered_json;

    void viewDidLoad() override;
    void leftNavBtnClicked() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(dataArray.size()); }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }
    ui::ViewPtr tableView_viewForHeaderInSection(ui::TableView&, int section) override;

    // The reply's rows (an empty list until a reply with rows came).
    const Json& rows() const { return dataArray; }

protected:
    struct Kind {
        const char* title;
        const char* body;
        bool overlayOverNavigation;  // the navigation controller's view, else the screen's own
        const char* middleHeader;
    };
    explicit WeeklyRankViewController(Kind kind) : _kind(kind) {}
    // A new row of the screen's own class.
    virtual std::shared_ptr<WeeklyRankCell> newCell(const std::string& reuseIdentifier) const = 0;
    // The table, once a reply with a status other than 0 made it.
    const std::shared_ptr<ui::TableView>& table() const { return _tableView; }

private:
    void loadList();

    Kind _kind;
    Json dataArray = Json::array();
    std::shared_ptr<ui::TableView> _tableView;
};

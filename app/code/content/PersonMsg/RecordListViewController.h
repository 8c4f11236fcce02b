#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/table_view.h"

// What tells the three record lists apart.
struct RecordListLayout {
    struct Column {
        const char* text;
        double x, width;
    };
    struct Field {
        const char* key;
        ui::Rect frame;
        ui::TextAlignment alignment = ui::TextAlignment::Left;
        int lines = 1;
        bool date = false;  // a Unix time shown as "yyyy-MM-dd HH:mm"
    };
    const char* title;
    const char* endpoint;  // after the base URL
    int pageSize;
    double rowHeight;
    // The back button in the look of the bar's right-hand button (the payout list's).
    bool rightLookBackButton;
    ui::TextAlignment columnAlignment;
    std::vector<Column> columns;
    std::vector<Field> fields;
    const char* cellIdentifier;
};

// Records the server keeps for the logged-in account, a page at a time: a plain table under a
// column header, with a last row that fetches the next page. The first page loads on a thread of
// its own as the view is built; the footer row "加载更多" loads the next one on the main thread.
class RecordListViewController : public ZEZController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    using Json = nlohmann::ordered_json;
    static constexpr double kHeaderHeight = 30;

    explicit RecordListViewController(const RecordListLayout& layout) : _layout(layout) {}

    void viewDidLoad() override;
    void viewDidUnload() override;
    void initData() override;
    void initNavBtns() override;
    void initViews() override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }
    void leftNavBtnClicked() override;

    // The first page, requested on a thread of its own; the rows change on the main thread.
    void getRecordDetail();
    // The next page, appended; on the main thread.
    void getMoreRecordDetail();
    // Spinner off, table reloaded.
    void updateViews();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int tableView_numberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
        return _layout.rowHeight;
    }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }
    ui::ViewPtr tableView_viewForHeaderInSection(ui::TableView&, int) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }

private:
    // "n=%d&perPage=%d" for the next page; every request moves the page on.
    std::string nextPageBody();
    std::string url() const;
    // A page's reply taken in: the rows (replacing or appended), the total and whether more remain;
    // after a failure the page just asked for is offered again.
    void takePage(const Json& reply, bool append);
    // The rows, total and more-remain of a page; false when the reply holds no page.
    bool takeRows(const Json& reply, bool append);
    size_t rowCount() const { return _tableArray ? _tableArray->size() : 0; }

    const RecordListLayout& _layout;
    std::optional<Json> _tableArray;  // a list, once a page has been loaded
    long long _totalCount = 0;
    int _pageSize = 0;
    int _curPage = 1;
    bool _tableNeedLoadMore = false;
    std::shared_ptr<ui::TableView> myTableView;
};

#pragma once
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "services/offer_walls.h"
#include "ui/alert_view.h"
#include "ui/pull_refresh.h"
#include "ui/table_view.h"

// The home tab, the earning hub: five rows, one per offer-wall channel 0 to 4, configured by the
// server's channel list (Public/adlist, paged, pull to refresh). A tap opens that network's wall for
// the current user; a channel of the kind "autosign" also offers the daily sign-in (User/sign).
class AppMarketViewController : public ZEZController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::PullRefreshDelegate,
                                public ui::AlertViewDelegate,
                                public services::DianRuDelegate {
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kRowCount = 5;
    static constexpr double kRowHeight = 70.0;
    static constexpr double kPullDelay = 2.0;

    AppMarketViewController() = default;
    ~AppMarketViewController() override;

    // The screen's life.
    void viewDidLoad() override;
    void initViews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override {}
    void viewDidUnload() override;
    void didReceiveMemoryWarning() override { ZEZController::didReceiveMemoryWarning(); }
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }

    // The channel list.
    void getRecordDetail();
    void getMoreRecordDetail();

    // Table data source and delegate.
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return kRowCount; }
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
        return kRowHeight;
    }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;

    // Pull to refresh.
    void createHeaderView();
    void setFooterView();
    void removeFooterView();
    void testFinishedLoadData();
    void finishReloadingData();
    void beginToReloadData(int position);
    void refreshView();
    void getNextPageView();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
    void refreshViewDidTriggerRefresh(ui::PullRefreshView&, int position) override { beginToReloadData(position); }
    bool refreshViewDataSourceIsLoading(ui::PullRefreshView&) override { return _reloading; }
    std::optional<double> refreshViewDataSourceLastUpdated(ui::PullRefreshView&) override;

    // The channels. A credential is the entry's `addate` as text, nothing when the entry or the
    // key is absent.
    using Credential = std::optional<std::string>;
    void deselect();
    void initBaiLing();
    // False when the credential is there but is not "id&&secret": that wall is not opened.
    bool youmiInit(const Credential& addate);
    void youmiClicked();
    void dianruInit(const Credential& addate);
    void dianRuClicked();
    void anwoInit();
    void anWoClicked(const Credential& addate);
    void loginSelector();
    void dismissSelector();
    void wanpuInit(const Credential& addate);
    void wanpuClicked();
    void onOfferClosed();

    // The DianRu client's questions.
    std::string dianruApplicationKey() override { return str_dianru; }
    std::string dianruUserId() override;
    void dianruWallClosed() override;

    // The daily sign-in.
    void autoSign();
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // State, for the shell's readers and tests.
    const std::optional<Json>& tableArray() const { return _tableArray; }
    int pageSize() const { return _pageSize; }
    int curPage() const { return _curPage; }
    long long totalCount() const { return _totalCount; }
    bool tableNeedLoadMore() const { return _tableNeedLoadMore; }
    bool tableNeedUpdata() const { return _tableNeedUpdata; }
    bool reloading() const { return _reloading; }
    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }
    const std::shared_ptr<ui::PullRefreshHeaderView>& refreshHeaderView() const { return _refreshHeaderView; }
    const std::shared_ptr<ui::PullRefreshFooterView>& refreshFooterView() const { return _refreshFooterView; }

private:
    // Entry N of the list, when the list holds it.
    const Json* entryAt(int row) const;
    // `adlist` of a reply's data as a list (an absent or non-list value gives none).
    static Json entriesOf(const Json& data);

    std::optional<Json> _tableArray;  // an array; nothing before a successful first page
    int _pageSize = 15;
    int _curPage = 1;
    long long _totalCount = 0;
    bool _tableNeedLoadMore = false;
    bool _tableNeedUpdata = false;
    bool _reloading = false;
    std::shared_ptr<ui::TableView> myTableView;
    std::shared_ptr<ui::PullRefreshHeaderView> _refreshHeaderView;
    std::shared_ptr<ui::PullRefreshFooterView> _refreshFooterView;
    std::string str_dianru;
    bool _wapsObserverRegistered = false;
};

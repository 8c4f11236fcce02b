/*
 * Drives the earning hub's list. It loads the channel list from Public/adlist in pages of 15 into
 * _tableArray and shows five fixed rows, filling a row only when its entry exists. viewDidLoad
 * fetches the first page before initViews builds the table and the pull-to-refresh header. A pull
 * on the header or footer triggers beginToReloadData, which after kPullDelay seconds reloads the
 * first page or appends the next one, then resets the pull views. _tableNeedUpdata and
 * _tableNeedLoadMore gate those fetches, and _reloading tells the pull views a load is running.
 */
#include "code/content/AppMarket/AppMarketViewController.h"

#include <algorithm>
#include <cstdio>

#include "AppDelegate.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "sys/clock.h"
#include "sys/notification_center.h"
#include "sys/runloop.h"
#include "ui/image_view.h"
#include "ui/label.h"

namespace {
// The tags let a reused cell find its icon, title and text views again.
constexpr int kIconTag = 1001;
constexpr int kTitleTag = 1002;
constexpr int kTextTag = 1003;
const char* const kCellIdentifier = "AppMarketViewCellIdentifier";
}  // namespace

// Removes the Waps close observer that wanpuClicked registers with this object.
AppMarketViewController::~AppMarketViewController() { sys::NotificationCenter::defaultCenter().removeObserver(this); }

// ---- the screen's life ----

void AppMarketViewController::viewDidLoad() {
    runTemplate("做任务赚积分", [this] {
        _pageSize = 15;
        // The table does not exist yet: the first page is loaded before the views are built.
        getRecordDetail();
    });
}

void AppMarketViewController::initViews() {
    // When beginInitViews reports false, no views are built.
    if (!beginInitViews()) return;
    double W = AppUtility::screenWidth(), H = AppUtility::screenHeight();
    // Worked example: a 568-point-high screen gives a 478-point-high table.
    myTableView = std::make_shared<ui::TableView>(ui::Rect{0, 0, W, H - 50 - 40}, ui::TableViewStyle::Plain);
    myTableView->setBackgroundColor(ui::Color::clear());
    myTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    myTableView->setSeparatorColor(ui::Color::lightGray());
    myTableView->setBackgroundView(nullptr);
    myTableView->setDelegate(weakSelf(this));
    myTableView->setDataSource(weakSelf(this));
    view()->addSubview(myTableView);
    createHeaderView();
    std::weak_ptr<AppMarketViewController> weak = weakSelf(this);
    // A zero-second timer runs testFinishedLoadData on a later run-loop turn, after the table is
    // in place; a hub already gone is skipped.
    sys::RunLoop::current().addTimer(sys::seconds(0), [weak] {
        if (auto s = weak.lock()) s->testFinishedLoadData();
    });
}

void AppMarketViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    // The Adwo handlers are registered again at each appearance.
    anwoInit();
    // The bottom bar is shown while the hub is visible and hidden again in viewWillDisappear.
    if (auto app = AppDelegate::shared()) app->showBottomView();
}

void AppMarketViewController::viewWillDisappear(bool animated) {
    ZEZController::viewWillDisappear(animated);
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
}

void AppMarketViewController::viewDidAppear(bool animated) { ZEZController::viewDidAppear(animated); }

void AppMarketViewController::viewDidUnload() { ZEZController::viewDidUnload(); }

// ---- the channel list ----

AppMarketViewController::Json AppMarketViewController::entriesOf(const Json& data) {
    const Json& list = values::field(data, "adlist");
    // A copy of the list, or an empty array when adlist is absent or not an array.
    return list.is_array() ? list : Json::array();
}

void AppMarketViewController::getRecordDetail() {
    // Cleared first, so a failed request leaves no list and the rows stay bare.
    _tableArray.reset();
    _curPage = 1;
    _tableNeedLoadMore = false;
    _tableNeedUpdata = false;
    char body[96];
    // Worked example: the first call posts "os=ios&n=1&perPage=15", and _curPage then becomes 2.
    std::snprintf(body, sizeof body, "os=%s&n=%d&perPage=%d", "ios", _curPage, _pageSize);
    ++_curPage;
    Json reply = NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "Public/adlist", std::string(body));
    if (reply.is_object()) {
        if (reply::status(reply) == 1) {
            const Json& data = reply::data(reply);
            if (data.is_object()) {
                Json list = entriesOf(data);
                _totalCount = values::intField(data, "adtotal");
                // The first page carries one entry more than the hub shows; an empty page has none to drop.
                if (!list.empty()) list.erase(list.end() - 1);
                _tableArray = std::move(list);
                // Worked example: with adtotal 40 and _curPage 2, 15 < 40, so more can load; with
                // adtotal 15 it cannot.
                if (15 * (_curPage - 1) < _totalCount) _tableNeedLoadMore = true;
            }
        } else {
            // A status other than 1 shows the reply's own info.
            reply::showInfo(reply);
        }
    }
    // Set even when the request failed, so a later header pull fetches again.
    _tableNeedUpdata = true;
}

void AppMarketViewController::getMoreRecordDetail() {
    // Cleared first, so each trigger fetches at most once; it is set again only when more entries
    // remain.
    _tableNeedLoadMore = false;
    char body[96];
    std::snprintf(body, sizeof body, "os=%s&n=%d&perPage=%d", "ios", _curPage, _pageSize);
    ++_curPage;
    Json reply = NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "Public/adlist", std::string(body));
    if (!reply.is_object()) return;
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return;
    }
    const Json& data = reply::data(reply);
    // A reply without adlist leaves the list, the total and the load-more flag as they were.
    if (!data.is_object() || !values::hasField(data, "adlist")) return;
    // The list is absent when the first page never loaded, so it starts empty here.
    if (!_tableArray) _tableArray = Json::array();
    // New entries go after the existing ones, in reply order.
    for (const auto& entry : entriesOf(data)) _tableArray->push_back(entry);
    _totalCount = values::intField(data, "adtotal");
    // Worked example: after page 2, _curPage is 3 and 30 < 40, so a third page can still load.
    if (15 * (_curPage - 1) < _totalCount) _tableNeedLoadMore = true;
}

const AppMarketViewController::Json* AppMarketViewController::entryAt(int row) const {
    // A negative row, or one past the list's end, gives null.
    if (!_tableArray || row < 0 || static_cast<size_t>(row) >= _tableArray->size()) return nullptr;
    return &(*_tableArray)[static_cast<size_t>(row)];
}

// ---- rows ----

ui::TableViewCellPtr AppMarketViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             ui::IndexPath indexPath) {
    // A cell the table gives back keeps its subviews; a new cell builds them once here.
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        // A 68-point background placed 1 point down inside the 70-point row.
        cell->setBackgroundView(
            std::make_shared<ui::ImageView>(ui::Rect{0, 1, 320, 68}, AppUtility::getLocalImage("home_list_bg")));

        auto icon = std::make_shared<ui::ImageView>(ui::Rect{5, 15, 40, 40});
        icon->setTag(kIconTag);
        cell->contentView()->addSubview(icon);

        auto title = std::make_shared<ui::Label>(ui::Rect{50, 5, 250, 20});
        title->setTag(kTitleTag);
        title->setBackgroundColor(ui::Color::clear());
        title->setFont(ui::Font::boldSystem(15));
        title->setHighlightedTextColor(ui::Color::white());
        cell->contentView()->addSubview(title);

        auto text = std::make_shared<ui::Label>(ui::Rect{50, 25, 250, 40});
        text->setTag(kTextTag);
        text->setBackgroundColor(ui::Color::clear());
        text->setFont(ui::Font::system(14));
        text->setNumberOfLines(2);
        text->setLineBreakMode(ui::LineBreakMode::WordWrap);
        text->setHighlightedTextColor(ui::Color::white());
        cell->contentView()->addSubview(text);
    }
    // A row is filled only from its own entry; a list too short for it leaves it bare.
    if (entryAt(indexPath.row)) {
        if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(kIconTag)))
            icon->setImage(AppUtility::getLocalImage("Icon@2x"));
        if (auto title = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kTitleTag)))
            title->setText("zaz－渠道" + std::to_string(indexPath.row));
        if (auto text = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kTextTag)))
            text->setText("zaz，您的小钱包");
        menu::setOrangeSelectedBackground(*cell);
    }
    return cell;
}

// ---- pull to refresh ----

void AppMarketViewController::createHeaderView() {
    // The old header is taken off first, so repeated calls do not stack headers.
    if (_refreshHeaderView && _refreshHeaderView->superview()) _refreshHeaderView->removeFromSuperview();
    double h = view()->bounds().height, w = view()->frame().width;
    // Sits a full view height above the content, so a downward pull reveals it.
    _refreshHeaderView = std::make_shared<ui::PullRefreshHeaderView>(ui::Rect{0, -h, w, h});
    _refreshHeaderView->setDelegate(weakSelf(this));
    myTableView->addSubview(_refreshHeaderView);
    _refreshHeaderView->refreshLastUpdatedDate();
}

void AppMarketViewController::setFooterView() {
    if (!myTableView) return;
    // Worked example: with a 478-point frame, 300 points of content puts the footer at 478, and
    // 700 points puts it at 700.
    double y = std::max(myTableView->contentSize().height, myTableView->frame().height);
    ui::Rect frame{0, y, myTableView->frame().width, view()->bounds().height};
    // A footer still attached is only moved; otherwise a new one is made and attached.
    if (_refreshFooterView && _refreshFooterView->superview()) {
        _refreshFooterView->setFrame(frame);
    } else {
        _refreshFooterView = std::make_shared<ui::PullRefreshFooterView>(frame);
        _refreshFooterView->setDelegate(weakSelf(this));
        myTableView->addSubview(_refreshFooterView);
    }
    _refreshFooterView->refreshLastUpdatedDate();
}

void AppMarketViewController::removeFooterView() {
    if (_refreshFooterView && _refreshFooterView->superview()) _refreshFooterView->removeFromSuperview();
    // Dropped, so the next setFooterView builds a fresh one.
    _refreshFooterView = nullptr;
}

void AppMarketViewController::testFinishedLoadData() {
    finishReloadingData();
    setFooterView();
}

void AppMarketViewController::finishReloadingData() {
    _reloading = false;
    if (_refreshHeaderView && myTableView) _refreshHeaderView->refreshScrollViewDataSourceDidFinishedLoading(*myTableView);
    if (_refreshFooterView && myTableView) {
        _refreshFooterView->refreshScrollViewDataSourceDidFinishedLoading(*myTableView);
        setFooterView();
    }
}

void AppMarketViewController::beginToReloadData(int position) {
    // Any other position is ignored and _reloading is left unchanged.
    if (position != ui::PullRefreshHeader && position != ui::PullRefreshFooter) return;
    _reloading = true;
    std::weak_ptr<AppMarketViewController> weak = weakSelf(this);
    // The fetch runs kPullDelay seconds (2.0) after the pull; a hub gone by then is skipped.
    sys::RunLoop::current().addTimer(sys::seconds(kPullDelay), [weak, position] {
        auto s = weak.lock();
        if (!s) return;
        if (position == ui::PullRefreshHeader)
            s->refreshView();
        else
            s->getNextPageView();
    });
}

void AppMarketViewController::refreshView() {
    // Fetches only when the last first-page load has finished, because getRecordDetail clears this
    // flag at its start and sets it at its end.
    if (_tableNeedUpdata) {
        getRecordDetail();
        if (myTableView) myTableView->reloadData();
    }
    testFinishedLoadData();
}

void AppMarketViewController::getNextPageView() {
    // With no more pages the table is still reloaded, but nothing is fetched.
    if (_tableNeedLoadMore) getMoreRecordDetail();
    if (myTableView) myTableView->reloadData();
    // Removed here and rebuilt by testFinishedLoadData at the new content height.
    removeFooterView();
    testFinishedLoadData();
}

void AppMarketViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Forwarded to both pull views, so each tracks its own pull.
    if (_refreshHeaderView) _refreshHeaderView->refreshScrollViewDidScroll(scrollView);
    if (_refreshFooterView) _refreshFooterView->refreshScrollViewDidScroll(scrollView);
}

void AppMarketViewController::scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool) {
    if (_refreshHeaderView) _refreshHeaderView->refreshScrollViewDidEndDragging(scrollView);
    if (_refreshFooterView) _refreshFooterView->refreshScrollViewDidEndDragging(scrollView);
}

std::optional<double> AppMarketViewController::refreshViewDataSourceLastUpdated(ui::PullRefreshView&) {
    // Reports the current time whenever it is asked.
    return sys::Clock::current().unixTime();
}

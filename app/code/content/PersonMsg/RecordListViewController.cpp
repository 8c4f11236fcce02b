#include "code/content/PersonMsg/RecordListViewController.h"

#include <string>

#include "code/utility/JSON/Values.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "sys/runloop.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"

namespace {

// The views of a cell, found again by tag when the table hands back a cell it already shows.
constexpr int kFieldTag = 101;  // the row labels take 101, 102, ...
constexpr int kFooterTag = 120;

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, double fontSize, ui::TextAlignment alignment) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::system(fontSize));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(alignment);
    return label;
}

std::shared_ptr<ui::Label> labelTagged(const ui::TableViewCellPtr& cell, int tag) {
    return std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(tag));
}

// A row's value as its label shows it: the text as it stands (a number written out); a time as
// its local date; nothing for a missing value.
std::string shownValue(const nlohmann::ordered_json& row, const RecordListLayout::Field& field) {
    const auto& v = values::field(row, field.key);
    if (v.is_null()) return {};
    return field.date ? AppUtility::dayDayWordToString(values::asDouble(v)) : values::asText(v);
}

}  // namespace

void RecordListViewController::viewDidLoad() {
    runTemplate(_layout.title);
    showIndicator(true);
    getRecordDetail();
}

void RecordListViewController::viewDidUnload() {
    myTableView.reset();
    ZEZController::viewDidUnload();
}

void RecordListViewController::initData() {
    _pageSize = _layout.pageSize;
    _curPage = 1;
}

void RecordListViewController::initNavBtns() {
    auto action = navAction(&ZEZController::leftNavBtnClicked);
    navigationItem().setLeftBarButtonItem(
        _layout.rightLookBackButton ? AppUtility::getNavBtnItemRightWith_andTitle_andTarget(action, std::string("返回"))
                                    : AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(action, std::string("返回")));
}

// Only pops: the personal centre shows the bottom bar again as it reappears.
void RecordListViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void RecordListViewController::initViews() {
    if (!beginInitViews()) return;
    auto self = weakSelf(this);
    myTableView = std::make_shared<ui::TableView>(
        ui::Rect{0, 0, AppUtility::screenWidth(), AppUtility::screenHeight() - 40}, ui::TableViewStyle::Plain);
    myTableView->setBackgroundColor(ui::Color::white());
    myTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    myTableView->setBackgroundView(nullptr);
    myTableView->setDataSource(self);
    myTableView->setDelegate(self);
    view()->addSubview(myTableView);
}

std::string RecordListViewController::url() const { return kURLBase() + _layout.endpoint; }

std::string RecordListViewController::nextPageBody() {
    return "n=" + std::to_string(_curPage++) + "&perPage=" + std::to_string(_pageSize);
}

void RecordListViewController::getRecordDetail() {
    // The state the table reads changes here, on the main thread, before the thread starts.
    _tableArray.reset();
    _curPage = 1;
    _tableNeedLoadMore = false;
    auto weak = weakSelf(this);
    sys::spawnThread([weak, url = url(), body = nextPageBody()] {
        Json reply = NetUtility::getDataWithURLStr_andPostStr(url, body);
        sys::performOnMain([weak, reply = std::move(reply)] {
            // A screen popped meanwhile is left as it is.
            auto self = weak.lock();
            if (!self || !self->navigationController()) return;
            self->takePage(reply, false);
            self->updateViews();
        });
    });
}

void RecordListViewController::getMoreRecordDetail() {
    // Held through the wait; taps on the footer meanwhile find the flag cleared.
    auto keep = keepAlive();
    _tableNeedLoadMore = false;
    Json reply = NetUtility::getDataWithURLStr_andPostStr(url(), nextPageBody());
    if (!keep.stillOnStack()) return;  // popped while it waited
    takePage(reply, true);
    auto weak = weakSelf(this);
    sys::performOnMain([weak] {
        if (auto s = weak.lock()) s->updateViews();
    });
}

void RecordListViewController::takePage(const Json& reply, bool append) {
    if (takeRows(reply, append)) return;
    // No page came (no reply, a refusal, no rows): the footer offers the same page again rather
    // than telling the user everything is loaded.
    --_curPage;
    _tableNeedLoadMore = true;
}

bool RecordListViewController::takeRows(const Json& reply, bool append) {
    if (!reply.is_object()) return false;
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return false;
    }
    // Only a dictionary holding a list of rows is a page.
    const Json& data = reply::data(reply);
    const Json& rows = values::field(data, "data");
    if (!rows.is_array()) return false;
    if (append && _tableArray) {
        _tableArray->insert(_tableArray->end(), rows.begin(), rows.end());
    } else {
        _tableArray = rows;
    }
    _totalCount = values::intField(data, "total");
    _tableNeedLoadMore = static_cast<long long>(_curPage - 1) * _pageSize < _totalCount;
    return true;
}

void RecordListViewController::updateViews() {
    showIndicator(false);
    if (myTableView) myTableView->reloadData();
}

int RecordListViewController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rowCount()) + 1;
}

ui::ViewPtr RecordListViewController::tableView_viewForHeaderInSection(ui::TableView&, int) {
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, AppUtility::screenWidth(), kHeaderHeight});
    header->setBackgroundColor(ui::Color::white());
    for (const auto& column : _layout.columns) {
        auto label = makeLabel({column.x, 5, column.width, 20}, 15, _layout.columnAlignment);
        label->setText(column.text);
        header->addSubview(label);
    }
    return header;
}

ui::TableViewCellPtr RecordListViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              ui::IndexPath ip) {
    const double h = _layout.rowHeight;
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, _layout.cellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto content = cell->contentView();
        int tag = kFieldTag;
        for (const auto& field : _layout.fields) {
            auto label = makeLabel(field.frame, 14, field.alignment);
            label->setNumberOfLines(field.lines);
            if (field.lines != 1) label->setLineBreakMode(ui::LineBreakMode::WordWrap);
            label->setTag(tag++);
            content->addSubview(label);
        }
        auto footer = makeLabel({0, 0, 320, h}, 15, ui::TextAlignment::Center);
        footer->setTag(kFooterTag);
        footer->setHidden(true);
        content->addSubview(footer);
        auto line = std::make_shared<ui::View>(ui::Rect{0, h - 1, 320, 0.5});
        line->setBackgroundColor(ui::Color::lightGray());
        content->addSubview(line);
    }

    const bool isFooter = ip.row >= static_cast<int>(rowCount());
    // A row that is not a dictionary shows blanks.
    static const Json kNoRow;
    const Json& row = isFooter ? kNoRow : (*_tableArray)[static_cast<size_t>(ip.row)];
    int tag = kFieldTag;
    for (const auto& field : _layout.fields)
        if (auto label = labelTagged(cell, tag++)) label->setText(shownValue(row, field));
    if (auto footer = labelTagged(cell, kFooterTag)) {
        footer->setHidden(!isFooter);
        footer->setText(isFooter ? (_tableNeedLoadMore ? "加载更多" : "已加载全部") : "");
    }
    return cell;
}

void RecordListViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    if (!_tableNeedLoadMore || ip.row != static_cast<int>(rowCount())) return;
    showIndicator(true);
    getMoreRecordDetail();
}

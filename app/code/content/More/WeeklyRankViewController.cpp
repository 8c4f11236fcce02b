/*
 * Shared by the weekly ranking screens. Each subclass's kind supplies the title, the Rank/index
 * post body, whether the loading overlay covers the navigation bar, and the middle column's
 * heading. viewDidLoad sets up the screen and calls loadList, which fetches the rows and only then
 * adds the table. Cells come from the subclass's newCell, and the header and cells share the
 * column positions 10, 110 and 210.
 */
#include "code/content/More/WeeklyRankViewController.h"

#include "AppDelegate.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "ui/navigation_controller.h"
#include "ui/screen.h"

namespace {

// The one reuse identifier used for dequeuing and for creating every ranking cell.
const char* const kReuseFlag = "reuseFlag";

// A 100x20 label at (x, y). Three of them at x 10, 110 and 210 fill 10 to 310 across a 320-point
// row.
ui::LabelPtr columnLabel(double x, double y, ui::TextAlignment alignment) {
    auto label = std::make_shared<ui::Label>(ui::Rect{x, y, 100, 20});
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

WeeklyRankCell::WeeklyRankCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void WeeklyRankCell::addLabels() {
    // Account on the left, the subclass's figure in the middle, place on the right; only the
    // account turns red when the row is highlighted.
    _zhangHao = columnLabel(10, 15, ui::TextAlignment::Left);
    _zhangHao->setHighlightedTextColor(ui::Color::red());
    _middle = columnLabel(110, 15, ui::TextAlignment::Center);
    _mingCi = columnLabel(210, 15, ui::TextAlignment::Right);
    for (auto& label : {_zhangHao, _middle, _mingCi}) {
        label->setBackgroundColor(ui::Color::clear());
        contentView()->addSubview(label);
    }
}

void WeeklyRankViewController::viewDidLoad() {
    ZEZController::viewDidLoad();
    setTitle(_kind.title);
    view()->setBackgroundColor(ui::Color::white());
    // Hidden here and shown again by leftNavBtnClicked before the pop.
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();

    auto weak = weakSelf(this);
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = weak.lock()) self->leftNavBtnClicked();
        },
        std::string("返回")));
    // The tab's bar stays black after the screen has gone.
    if (auto nav = navigationController()) nav->navigationBar()->setBackgroundColor(ui::Color::black());

    loadList();
}

void WeeklyRankViewController::loadList() {
    auto nav = navigationController();
    // The hero kind covers the whole navigation view; the points kind covers only this screen's
    // view.
    auto covered = _kind.overlayOverNavigation ? (nav ? nav->view() : nullptr) : view();
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "Rank/index", std::string(_kind.body),
                                                                 covered);
    // On status 0 the info is shown and no table is added.
    if (reply::status(reply) == 0) {
        reply::showInfo(reply);
        return;
    }
    // Anything but a list of rows is an empty list.
    const Json& list = values::field(reply::data(reply), "data");
    dataArray = list.is_array() ? list : Json::array();

    auto self = weakSelf(this);
    // A fixed 320 points wide and 64 points shorter than the screen.
    _tableView = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, ui::Screen::main().bounds().height - 64},
                                                 ui::TableViewStyle::Plain);
    _tableView->setDelegate(self);
    _tableView->setDataSource(self);
    view()->addSubview(_tableView);
}

void WeeklyRankViewController::leftNavBtnClicked() {
    if (auto app = AppDelegate::shared()) app->showBottomView();
    if (auto nav = navigationController()) nav->popViewController(true);
}

ui::TableViewCellPtr WeeklyRankViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<WeeklyRankCell>(tableView.dequeueReusableCellWithIdentifier(kReuseFlag));
    if (!cell) cell = newCell(kReuseFlag);
    // A row past the end of dataArray reads a null value, so it shows blanks like any other
    // non-dictionary.
    const Json& row = indexPath.row < static_cast<int>(dataArray.size()) ? dataArray[indexPath.row] : Json();
    // A row that is not a dictionary shows blanks.
    const bool usable = row.is_object();
    cell->ZhangHao_Label()->setText(usable ? values::textField(row, "uid") : "");
    cell->middleLabel()->setText(usable ? values::textField(row, "content") : "");
    // A rank of 3 reads "第3名".
    cell->MingCi_Label()->setText(usable ? "第" + values::textField(row, "rank") + "名" : "");
    return cell;
}

ui::ViewPtr WeeklyRankViewController::tableView_viewForHeaderInSection(ui::TableView&, int) {
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 40});
    const std::pair<double, std::pair<const char*, ui::TextAlignment>> columns[] = {
        {10, {"Tobrin号", ui::TextAlignment::Left}},
        {110, {_kind.middleHeader, ui::TextAlignment::Center}},
        {210, {"名次", ui::TextAlignment::Right}},
    };
    for (const auto& [x, text] : columns) {
        // Same x as the cell labels but at y 0, so each heading sits over its column.
        auto label = columnLabel(x, 0, text.second);
        label->setText(text.first);
        header->addSubview(label);
    }
    return header;
}

#include "code/utility/UExtend/ZEZActionSheet.h"

#include <algorithm>
#include <cmath>

#include "code/utility/app/AppUtility.h"
#include "sys/device.h"
#include "ui/table_view.h"

namespace {
// Filler buttons for a sheet of that height: one for each full 50 points past the first 40.
int fillerButtons(double height) {
    if (!std::isfinite(height)) return 0;
    // Bounded so a wild height cannot ask for more buttons than a screen could ever hold.
    double beyond = std::clamp(height - 40, 0.0, 100000.0);
    return static_cast<int>(beyond) / 50;
}
}  // namespace

std::shared_ptr<ZEZActionSheet> ZEZActionSheet::initWithHeight_WithSheetTitle(double height, const std::string& title) {
    auto sheet = std::make_shared<ZEZActionSheet>();
    for (int i = fillerButtons(height); i > 0; --i) sheet->addButtonWithTitle(" ");

    auto bar = std::make_shared<ui::Toolbar>(ui::Rect{0, 0, 320, kToolBarHeight});
    bar->setBarStyle(ui::BarStyle::Default);
    if (sys::Device::systemVersionNumber() >= 5.0) bar->setBackgroundImage(AppUtility::getLocalImageWithCache("nav_bg"));

    std::weak_ptr<ZEZActionSheet> weak = sheet;
    auto call = [weak](void (ZEZActionSheet::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    auto cancel = AppUtility::getToolBtnItemLeftWith_andTitle_andTarget(call(&ZEZActionSheet::docancel), kCancelTitle);
    cancel->setStyle(ui::BarButtonItemStyle::Plain);
    auto titleItem = ui::BarButtonItem::withTitle(title, {}, ui::BarButtonItemStyle::Plain);
    auto confirm = AppUtility::getToolBtnItemRightWith_andTitle_andTarget(call(&ZEZActionSheet::done), kDoneTitle);
    confirm->setStyle(ui::BarButtonItemStyle::Done);
    bar->setItems({cancel, ui::BarButtonItem::flexibleSpace(), titleItem, ui::BarButtonItem::flexibleSpace(), confirm});
    sheet->addSubview(bar);
    sheet->_toolBar = bar;
    sheet->_doneItem = confirm;
    sheet->_cancelItem = cancel;

    // A height that is no finite number of points leaves the content view empty, as it leaves
    // the sheet without fillers.
    const double contentHeight = std::isfinite(height) ? std::max(0.0, height - kToolBarHeight) : 0.0;
    auto content = std::make_shared<ui::View>(ui::Rect{0, kToolBarHeight, 320, contentHeight});
    content->setBackgroundColor(ui::TableView::groupedBackgroundColor());
    sheet->addSubview(content);
    sheet->_view = content;
    return sheet;
}

void ZEZActionSheet::done() { close(&ZEZActionSheetDelegate::didDoneBtnClicked); }

ui::ViewPtr ZEZActionSheet::doneButton() const { return _doneItem ? _doneItem->view() : nullptr; }
ui::ViewPtr ZEZActionSheet::cancelButton() const { return _cancelItem ? _cancelItem->view() : nullptr; }

void ZEZActionSheet::docancel() { close(&ZEZActionSheetDelegate::didCancelBtnClicked); }

// A sheet that is not up has nothing to close and nothing to report.
void ZEZActionSheet::close(void (ZEZActionSheetDelegate::*tell)()) {
    if (!isShown()) return;
    auto keep = shared_from_this();
    dismissWithClickedButtonIndex(0, true);
    if (auto d = zezDelegate()) ((*d).*tell)();
}

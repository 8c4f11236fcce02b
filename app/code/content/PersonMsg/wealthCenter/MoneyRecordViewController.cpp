#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"

#include "code/utility/app/AppUtility.h"
#include "ui/navigation_controller.h"

void MoneyRecordViewController::viewDidLoad() { runTemplate("兑换记录"); }

void MoneyRecordViewController::initNavBtns() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = std::static_pointer_cast<MoneyRecordViewController>(weak.lock())) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void MoneyRecordViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

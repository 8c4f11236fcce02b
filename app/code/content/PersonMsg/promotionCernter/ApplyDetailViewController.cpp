#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"

#include "code/utility/app/AppUtility.h"
#include "ui/navigation_controller.h"

void ApplyDetailViewController::viewDidLoad() { runTemplate("推广明细"); }

void ApplyDetailViewController::initNavBtns() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = std::static_pointer_cast<ApplyDetailViewController>(weak.lock())) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void ApplyDetailViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

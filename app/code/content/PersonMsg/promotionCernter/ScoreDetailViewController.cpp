#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"

#include "code/utility/app/AppUtility.h"
#include "ui/navigation_controller.h"

void ScoreDetailViewController::viewDidLoad() { runTemplate("积分明细"); }

void ScoreDetailViewController::initNavBtns() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = std::static_pointer_cast<ScoreDetailViewController>(weak.lock())) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void ScoreDetailViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
